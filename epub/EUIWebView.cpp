/*
 * Turns the end of a selection into a popup menu or, in highlight mode, a highlight.
 * menuWillBeShown() asks the page for the selection's corners, the answer yields a point, and
 * onPopupContextMenu() stores it and starts a delay. delayPopupContextMenu() then builds the items
 * and hands the menu to the page view. The stored point and its top flag carry the request across
 * the delay, and without a page view no menu appears.
 */
#include "epub/EUIWebView.h"

#include "base/AppServices.h"
#include "base/Localized.h"
#include "epub/EPubWebView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/PopupMenu.h"

#include <QGuiApplication>

namespace {

// Scheduling and cancelling must name the same address. The class has two bases, so a pointer to
// one of them could differ from this one.
const void *target(const EUIWebView *view)
{
    return static_cast<const void *>(view);
}

// The main screen's scale; 1 without a shell or when it answers no positive scale.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

} // namespace

EUIWebView::EUIWebView(const QRectF &frame)
    : ui::WebView(frame)
{
}

EUIWebView::~EUIWebView()
{
    // A pending call holds this view's pointer and must not run after it is gone.
    fnd::DelayedCalls::cancelAll(target(this));
}

bool EUIWebView::canPerformAction(const ui::Action &, void *) const
{
    return false;
}

void EUIWebView::menuWillBeShown()
{
    EPubWebView *page = m_pageView;
    if (!page)
        return;
    EPubWebViewDelegate *reader = page->controllerThatObserves();
    if (!reader || !reader->webViewIsVisible(*page) || reader->keyboardShowing())
        return;
    // The shared edit bar never shows on this view (the delegate answers no); one that another
    // editor left open goes away with the selection's own menu.
    ui::MenuController::shared().setMenuVisible(false);
    call(QStringLiteral("currentSelectionCorners"), {}, [this](const QString &corners) {
        // Read again here because the page view may have changed by the time the answer comes.
        EPubWebView *shown = m_pageView;
        const std::optional<std::pair<QPointF, QPointF>> extent
            = shown ? shown->extentOfCorners(corners) : std::nullopt;
        if (!extent)
            return; // no selection (collapsed, no rectangles, no answer): no menu
        const auto [point, atTop] = shown->contextPointFor(extent->first, extent->second);
        onPopupContextMenu(point, atTop);
    });
}

void EUIWebView::onPopupContextMenu(const QPointF &point, bool atTop)
{
    m_contextLocation = point;
    m_contextAtTop = atTop;
    fnd::DelayedCalls::cancel(target(this), "delayPopupContextMenu", {});
    fnd::DelayedCalls::perform(
        target(this), "delayPopupContextMenu", {}, kMenuDelayMs, [this] { delayPopupContextMenu(); });
}

void EUIWebView::delayPopupContextMenu()
{
    EPubWebView *page = m_pageView;
    if (!page)
        return;
    const bool held
        = m_leftButtonHeld ? m_leftButtonHeld() : QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    // Starts the delay again with the same point: a button released after 550 ms is seen at the
    // third check, at 600 ms.
    if (held) {
        onPopupContextMenu(m_contextLocation, m_contextAtTop); // the drag goes on
        return;
    }
    EPubWebViewDelegate *reader = page->controllerThatObserves();
    if (reader && reader->highlightMode() != 0) {
        page->highlightFromSelection();
        return;
    }
    QList<ui::PopupMenu::Item> items;
    if (page->canPerformMenuAction(QStringLiteral("copy:")))
        items.append({ localized("CopyHighlight"), page->menuAction(QStringLiteral("copy:")) });
    const ui::MenuController &editMenu = ui::MenuController::shared();
    const double scale = screenScale();
    for (const ui::MenuController::Item &item : editMenu.menuItems()) {
        const QString action = QString::fromLatin1(item.action);
        if (!page->canPerformMenuAction(action))
            continue;
        // A picture with a pixel ratio of 2 keeps scale 2 on any screen; one with ratio 1 takes
        // the screen's scale.
        const QImage image = editMenu.imageForTitle(item.title);
        if (image.isNull()) {
            items.append({ item.title, page->menuAction(action) });
        } else {
            // A picture drawn for a scale of its own (the icon theme's) keeps its point size.
            items.append(ui::PopupMenu::Item::imageItem(
                ui::Image(image, image.devicePixelRatio() > 1 ? image.devicePixelRatio() : scale),
                page->menuAction(action), item.title));
        }
    }
    // Comes before the empty check, so an open look-up is served even when no menu follows.
    if (reader && reader->webLookUpOpen())
        page->goWiki(true);
    if (items.isEmpty())
        return;
    // Reached only when a menu will show, so a selection without items does not change the current
    // reader.
    if (reader && !reader->isCurrentReader())
        reader->becomeCurrentReader(*page);
    // The point was stored in this view's coordinates, but the page view shows the menu.
    page->showMenuAt(
        std::make_shared<ui::PopupMenu>(items), convertPointTo(m_contextLocation, page), m_contextAtTop);
}
