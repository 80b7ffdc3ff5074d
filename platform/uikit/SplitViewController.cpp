/*
 * Manages two child controllers and splits the width of its view between them. The view's layout
 * pass calls back into layoutColumns, which computes both frames from the bounds, the preferred
 * width and the display mode. The view itself paints the divider, in a strip that layoutColumns
 * leaves free at the right of the primary column. Changes made before the view is loaded are only
 * stored, except that adding a child asks for the view.
 */
#include "platform/uikit/SplitViewController.h"

#include "platform/uikit/Palette.h"

#include <QPainter>

namespace ui {

// The split controller's own view: lays the columns out and draws the divider between them.
class SplitViewController::SplitView : public View
{
public:
    explicit SplitView(SplitViewController *owner)
        : m_owner(owner)
    {
    }
    void layoutSubviews() override { m_owner->layoutColumns(); }
    void drawRect(QPainter &painter, const QRectF &) override
    {
        const Palette &pal = Palette::current();
        if (m_owner->m_mode != DisplayMode::AllVisible || !m_owner->m_primary)
            return;
        painter.fillRect(QRectF(m_owner->m_primaryWidth - pal.splitDividerWidth, 0, pal.splitDividerWidth,
                             bounds().height()),
            pal.splitDivider);
    }

private:
    // Not owned; dereferenced on every layout and draw, so the controller has to be alive for
    // both.
    SplitViewController *m_owner;
};

void SplitViewController::loadView()
{
    auto v = std::make_shared<SplitView>(this);
    v->setContentMode(ContentMode::Redraw);
    setView(v);
}

// Controllers present both before and after are left alone, so swapping the two columns only lays
// them out again. Either argument may be null, which leaves that column empty.
void SplitViewController::setViewControllers(
    const ViewControllerPtr &primary, const ViewControllerPtr &secondary)
{
    const bool shown = isAppeared();
    for (ViewControllerPtr old : { m_primary, m_secondary }) {
        if (!old || old == primary || old == secondary)
            continue;
        // Removal runs in a fixed order: announce the move, begin disappearing, take the view out,
        // end disappearing, then detach from the parent. The appearance calls are made only if
        // this controller is itself on show.
        old->willMoveToParentViewController(nullptr);
        if (shown)
            old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        if (shown)
            old->endAppearanceTransition();
        old->removeFromParentViewController();
    }
    m_primary = primary;
    m_secondary = secondary;
    for (const ViewControllerPtr &c : { primary, secondary }) {
        // Also skips the second round when the same controller is passed for both columns, as the
        // first round has already made it a child.
        if (!c || c->parentViewController() == this)
            continue;
        addChildViewController(c);
        if (shown)
            c->beginAppearanceTransition(true, false);
        view()->addSubview(c->sharedView());
        if (shown)
            c->endAppearanceTransition();
        c->didMoveToParentViewController(this);
    }
    layoutColumns();
}

void SplitViewController::setPreferredPrimaryColumnWidth(qreal w)
{
    if (w == m_primaryWidth)
        return;
    m_primaryWidth = w;
    if (isViewLoaded()) {
        view()->setNeedsLayout();
        // The divider moves with the width, so a new layout alone would leave it painted at the
        // old place.
        view()->setNeedsDisplay();
    }
}

void SplitViewController::setDisplayMode(DisplayMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (isViewLoaded()) {
        // Frames are updated within this call, while a width change waits for the next layout
        // pass.
        layoutColumns();
        view()->setNeedsDisplay();
    }
}

void SplitViewController::layoutColumns()
{
    if (!isViewLoaded())
        return;
    const QRectF b = view()->bounds();
    const bool primaryShown = m_primary && m_mode == DisplayMode::AllVisible;
    // In bounds 1024 wide with a width of 320 and a divider of 1, the primary gets 319 points and
    // the secondary 704, starting at 320. In bounds 300 wide, the primary column takes everything
    // and the secondary gets 0.
    const qreal w = primaryShown ? std::min(m_primaryWidth, b.width()) : 0;
    if (m_primary && m_primary->isViewLoaded()) {
        m_primary->view()->setHidden(!primaryShown);
        // The divider line is the last points of the primary column, drawn by the split view.
        const qreal divider = primaryShown ? Palette::current().splitDividerWidth : 0;
        m_primary->view()->setFrame(QRectF(b.x(), b.y(), std::max<qreal>(0, w - divider), b.height()));
    }
    if (m_secondary && m_secondary->isViewLoaded())
        m_secondary->view()->setFrame(QRectF(b.x() + w, b.y(), b.width() - w, b.height()));
}

} // namespace ui
