/*
 * Slides a navigation controller up over the notebook region, lets it grow to the workspace region
 * and slides it out again. show() puts the panel's view into the root view, the bar buttons lead
 * to expand() and stop(), and a delayed call takes the view out after the closing slide. The panel
 * is held in m_panel while open; during the slide out only the delayed call's copy is left here.
 * Opening and closing both end by asking the workspace to lay out again.
 */
#include "app/RootContentsPanel.h"

#include "app/RootPanes.h"
#include "app/RootPopoverSlot.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUISummaryController.h"

#include <QCoreApplication>

namespace {

// Root coordinates are needed because the panel's view is a child of the root view, not of the
// pane it covers. A null view gives an empty rectangle.
QRectF inRoot(ui::View *view, ui::View *rootView)
{
    return view ? view->convertRectTo(view->bounds(), rootView) : QRectF();
}

} // namespace

RootContentsPanel::RootContentsPanel(RootPanes &panes, RootPopoverSlot &popovers)
    : m_panes(panes)
    , m_popovers(popovers)
{
}

RootContentsPanel::~RootContentsPanel()
{
    // The pending removal captures this object, so it must not run after destruction.
    fnd::DelayedCalls::cancelAll(this);
}

QRectF RootContentsPanel::notebookRegion() const
{
    // Without a workspace or its search pane the region is empty, and callers then set an empty
    // frame.
    CvUIRidovezuzeController *study = m_panes.workspacePane();
    if (!study || !study->fSearchViewController)
        return QRectF();
    return inRoot(study->fSearchViewController->view(), m_panes.rootViewController().view());
}

QRectF RootContentsPanel::workspaceRegion() const
{
    CvUIRidovezuzeController *study = m_panes.workspacePane();
    return study ? inRoot(study->view(), m_panes.rootViewController().view()) : QRectF();
}

void RootContentsPanel::relayoutWorkspace()
{
    if (m_panes.workspacePane())
        m_panes.workspacePane()->viewWillLayoutSubviews();
}

void RootContentsPanel::show(const std::shared_ptr<ui::NavigationController> &panel)
{
    // Asking isViewLoaded first avoids creating a view only to remove it. The old panel goes
    // without a slide and without restoring the display mode, which is left to stop().
    if (m_panel && m_panel->isViewLoaded())
        m_panel->view()->removeFromSuperview();
    m_popovers.dismiss(RootPopoverSlot::Animation::None);
    m_panel = panel;
    // A null panel therefore just clears the current one and closes the popover.
    if (!panel)
        return;

    ui::NavigationBar *bar = panel->navigationBar();
    ui::NavigationBarStyle style = bar->style();
    style.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    style.title = toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    bar->setStyle(style);
    bar->setTintColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    if (ui::ViewController *top = panel->topViewController()) {
        top->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
        // This part lives as long as the root, which lives as long as the process; the items
        // live with the panel. Close is never forced.
        top->navigationItem()->setLeftBarButtonItem(
            ui::BarButtonItem::withTitle(QCoreApplication::translate("Localizable", "Close"),
                ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { stop(false); }));
        top->navigationItem()->setRightBarButtonItem(
            ui::BarButtonItem::withImage(ui::Image::imageNamed(QStringLiteral("expand50")),
                ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { expand(); }));
    }

    const QRectF region = notebookRegion();
    ui::View *view = panel->view();
    // Starts one full height below its place: a region at y 300 with height 400 starts at y 700
    // and slides up to 300.
    view->setFrame(region.translated(0, region.height()));
    view->layer()->setShadowRadius(5);
    view->layer()->setShadowOpacity(0.5);
    // The shadow falls outside the view's bounds, so clipping would cut it off.
    view->setClipsToBounds(false);
    m_panes.rootViewController().view()->addSubview(panel->sharedView());
    ui::View::beginAnimations(); // the default duration
    view->setFrame(region);
    ui::View::commitAnimations();
    relayoutWorkspace();
}

void RootContentsPanel::expand()
{
    const std::shared_ptr<ui::NavigationController> panel = m_panel;
    if (!panel)
        return;
    const QRectF workspace = workspaceRegion();
    // Any frame other than the exact workspace region counts as not expanded. If the workspace was
    // resized since the last expand, the next click fits the panel to the new size instead of
    // shrinking it.
    panel->view()->setFrame(panel->view()->frame() == workspace ? notebookRegion() : workspace);
}

void RootContentsPanel::fitToNotebook()
{
    if (const std::shared_ptr<ui::NavigationController> panel = m_panel)
        panel->view()->setFrame(notebookRegion());
}

void RootContentsPanel::stop(bool force)
{
    const std::shared_ptr<ui::NavigationController> panel = m_panel;
    if (!panel)
        return;
    // Leaving before the workspace changes its mode: the workspace's own StopBookSummary then finds
    // no panel to stop a second time.
    m_panel.reset();
    CvUIRidovezuzeController *study = m_panes.workspacePane();
    const auto *pane = panel->viewControllers().isEmpty()
        ? nullptr
        : dynamic_cast<const CvUISummaryController *>(panel->viewControllers().first().get());
    // Only a panel whose first controller is a CvUISummaryController knows a mode to return to;
    // for others the mode stays. The comparison avoids setting a mode that is already active.
    if (study && pane && study->displayMode() != pane->startDisplayMode())
        study->setDisplayMode(pane->startDisplayMode());

    ui::View *view = panel->view();
    // Moves by the panel's own height, so an expanded panel travels further than one over the
    // notebook region.
    const QRectF out = view->frame().translated(0, view->frame().height());
    if (force) {
        ui::View::performWithoutAnimation([&] { view->setFrame(out); });
        delayClearSummary(panel);
    } else {
        ui::View::beginAnimations();
        view->setFrame(out);
        ui::View::commitAnimations();
        // m_panel is already empty, so the captured pointer keeps the panel alive until its view
        // is removed.
        fnd::DelayedCalls::perform(this, "delayClearSummary", QVariant(), kClearDelayMs,
            [this, panel] { delayClearSummary(panel); });
    }
    // Runs after m_panel was cleared, so a layout that asks for the panel finds none.
    relayoutWorkspace();
}

void RootContentsPanel::delayClearSummary(const std::shared_ptr<ui::NavigationController> &panel)
{
    if (panel->isViewLoaded())
        panel->view()->removeFromSuperview();
}
