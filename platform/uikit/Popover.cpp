/*
 * Shows a view, or a view controller's view, in a bubble on a modal cover. Presenting stores a
 * placement function and creates the overlay; applyPlacement() then calls that function with the
 * window's size and lays out the frame, shadow and content, and it runs again when either size
 * changes. The overlay pointer doubles as the open flag, so it guards against presenting twice or
 * dismissing twice. A controller's appearance transitions are wrapped around both changes.
 */
#include "platform/uikit/Popover.h"

#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/PreferredSizeObserver.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

Popover::Popover(const std::shared_ptr<ViewController> &content)
    : m_controller(content)
{
    m_content = content ? content->sharedView() : nullptr;
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    applyShadowStyle();
}

Popover::Popover(const std::shared_ptr<View> &content)
    : Popover(std::shared_ptr<ViewController>())
{
    // The delegated constructor has set up the layer with no controller, so the observer and the
    // appearance calls are skipped for a plain view.
    m_content = content;
}

Popover::~Popover()
{
    // The observer captures this popover, while the controller is shared and can live longer. A
    // dismissal has already removed it, so this matters only when the popover is destroyed while
    // open.
    if (m_overlay && m_controller)
        setPreferredContentSizeObserver(*m_controller, {});
}

QSizeF Popover::popoverContentSize() const
{
    // A size counts as empty when either side is zero or less, so 300 by 0 falls through to the
    // next source. The fixed size is reached only without content.
    if (!m_contentSize.isEmpty())
        return m_contentSize;
    if (m_controller && !m_controller->preferredContentSize().isEmpty())
        return m_controller->preferredContentSize();
    return m_content ? m_content->frame().size() : QSizeF(320, 480);
}

void Popover::setPopoverContentSize(const QSizeF &size)
{
    m_contentSize = size;
    if (m_overlay)
        applyPlacement();
}

void Popover::setBubbleColor(const QColor &color)
{
    m_style.bubble = color;
    setNeedsDisplay();
}

void Popover::setStyle(const PopoverStyle &style)
{
    m_style = style;
    applyShadowStyle();
    setNeedsDisplay();
}

void Popover::applyShadowStyle()
{
    layer()->setShadowColor(m_style.shadow);
    layer()->setShadowOpacity(m_style.shadowOpacity);
    layer()->setShadowRadius(m_style.shadowRadius);
    layer()->setShadowOffset(m_style.shadowOffset);
}

bool Popover::presentFromRect(const QRectF &rect, View *view, PopoverArrowDirections permitted, bool)
{
    if (!view || !view->window())
        return false;
    // The anchor is converted once, so it stays put in the window even if the view moves later.
    const QRectF anchor = view->convertRectTo(rect, nullptr);
    // The content size is asked for on each call, not captured, so a later setPopoverContentSize()
    // takes effect through the same function.
    return present(view, [this, anchor, permitted](const QSizeF &w) {
        return PopoverPlacement::fromRect(anchor, popoverContentSize(), permitted, w);
    });
}

bool Popover::presentCentered(View *view, bool)
{
    if (!view || !view->window())
        return false;
    return present(
        view, [this](const QSizeF &w) { return PopoverPlacement::centered(popoverContentSize(), w); });
}

bool Popover::present(View *view, const std::function<PopoverPlacement(const QSizeF &)> &place)
{
    // An open popover is neither moved nor given a new anchor; it must be dismissed first.
    if (m_overlay)
        return false;
    Window *window = view->window();
    m_place = place;
    m_overlay = std::make_unique<ModalOverlay>(
        window, QColor(Qt::transparent), [this] { tapOutside(); },
        m_holdsDelayedCalls ? ModalOverlay::DelayedCallPolicy::Hold
                            : ModalOverlay::DelayedCallPolicy::KeepRunning);
    // The window keeps the anchor and the permitted arrows; only the room around them changes.
    m_overlay->setWindowResizedHandler([this] { applyPlacement(); });
    m_overlay->setWindowClosingHandler([this] { dismissPopoverAnimated(false); });
    m_overlay->setPassthroughTest([this](const QPointF &windowPoint) {
        for (const auto &weak : std::as_const(m_passthrough)) {
            // Weak references let a listed view die while the popover is open. A view that is
            // gone, hidden or out of any window lets no touch through.
            const auto v = weak.lock();
            if (v && v->window() && !v->isHidden()
                && v->bounds().contains(v->convertPointFrom(windowPoint, nullptr)))
                return true;
        }
        return false;
    });
    m_overlay->view()->addSubview(sharedFromThis());
    // Dismissal leaves the content attached to the popover, so a second presentation finds it
    // already in place.
    if (m_content && m_content->superview() != this)
        addSubview(m_content);
    if (m_controller) {
        // While it shows, a new preferred size of the content becomes the content size.
        setPreferredContentSizeObserver(*m_controller, [this] {
            const QSizeF size = m_controller->preferredContentSize();
            // An empty preferred size is ignored, which keeps the current size. Any other is
            // stored as the explicit size and from then on takes precedence in
            // popoverContentSize().
            if (!size.isEmpty())
                setPopoverContentSize(size);
        });
        // The content gets its frame between the begin and end calls, so it is already laid out
        // when its appearance ends.
        m_controller->beginAppearanceTransition(true, false);
    }
    applyPlacement();
    if (m_controller)
        m_controller->endAppearanceTransition();
    if (m_didPresent)
        m_didPresent();
    return true;
}

QList<View *> Popover::passthroughViews() const
{
    QList<View *> views;
    for (const auto &weak : m_passthrough)
        if (auto v = weak.lock())
            views << v.get();
    return views;
}

void Popover::setPassthroughViews(const QList<std::shared_ptr<View>> &views)
{
    // The new list replaces the old one. The passthrough test reads it at each touch, so a change
    // also works while the popover is open.
    m_passthrough.clear();
    for (const auto &v : views)
        m_passthrough << v;
}

void Popover::applyPlacement()
{
    // Without an overlay there is no window to measure, so a call before presenting or after
    // dismissal does nothing.
    Window *window = m_overlay && m_overlay->view() ? m_overlay->view()->window() : nullptr;
    if (!window || !m_place)
        return;
    m_placement = m_place(window->bounds().size());
    setFrame(m_placement.frame);
    // The shadow follows the bubble, not the whole frame with the empty corners beside the arrow.
    layer()->setShadowPath(bubblePath());
    if (m_content) {
        // Placement works in window coordinates, but a subview's frame is relative to the popover.
        // With the popover at (50, 100) and the content at (50, 113), the content lands at (0,
        // 13), below the arrow.
        m_content->setFrame(m_placement.contentFrame.translated(-m_placement.frame.topLeft()));
        // The content shows inside the bubble's rounded corners, cut there like the bubble.
        m_content->layer()->setCornerRadius(PopoverPlacement::kCornerRadius);
        m_content->layer()->setMasksToBounds(true);
    }
    setNeedsDisplay();
}

void Popover::tapOutside()
{
    if (m_shouldDismiss && !m_shouldDismiss())
        return;
    // The cover may hold the last reference, and m_didDismiss is still read after the cover has
    // gone.
    std::shared_ptr<View> keep = sharedFromThis();
    dismissPopoverAnimated(true);
    // By now the overlay is reset, so the handler can present this popover again.
    if (m_didDismiss)
        m_didDismiss();
}

void Popover::dismissPopoverAnimated(bool)
{
    if (!m_overlay)
        return;
    std::shared_ptr<View> keep = sharedFromThis();
    if (m_controller) {
        // Removed first, so that a size the content sets while it disappears does not place the
        // popover again.
        setPreferredContentSizeObserver(*m_controller, {});
        m_controller->beginAppearanceTransition(false, false);
    }
    removeFromSuperview();
    m_overlay->close();
    m_overlay.reset();
    if (m_controller)
        m_controller->endAppearanceTransition();
}

// The rounded body and its arrow, in the popover's own coordinates.
QPainterPath Popover::bubblePath() const
{
    // Both the fill and the shadow use this path, so they keep the same outline.
    const PopoverPlacement &p = m_placement;
    const QPointF origin = p.frame.topLeft();
    const QRectF body = p.contentFrame.translated(-origin);
    QPainterPath path;
    path.addRoundedRect(body, PopoverPlacement::kCornerRadius, PopoverPlacement::kCornerRadius);
    if (p.arrowDirection != PopoverArrowDirectionUnknown) {
        const QPointF tip = p.arrowTip - origin;
        const qreal half = PopoverPlacement::kArrowBase / 2, len = PopoverPlacement::kArrowLength;
        QPolygonF arrow;
        switch (p.arrowDirection) {
        case PopoverArrowDirectionUp:
            // The base reaches one unit past the arrow's length into the body, so the two shapes
            // overlap instead of only touching. With the tip at (100, 0) the base runs from (87,
            // 14) to (113, 14), while the body starts at 13.
            arrow << tip << tip + QPointF(half, len + 1) << tip + QPointF(-half, len + 1);
            break;
        case PopoverArrowDirectionDown:
            arrow << tip << tip + QPointF(half, -len - 1) << tip + QPointF(-half, -len - 1);
            break;
        case PopoverArrowDirectionLeft:
            arrow << tip << tip + QPointF(len + 1, half) << tip + QPointF(len + 1, -half);
            break;
        case PopoverArrowDirectionRight:
            arrow << tip << tip + QPointF(-len - 1, half) << tip + QPointF(-len - 1, -half);
            break;
        default:
            break;
        }
        QPainterPath a;
        a.addPolygon(arrow);
        a.closeSubpath();
        // Merging gives a single outline. Under the path's default odd-even rule, simply adding
        // the arrow would leave the overlap unfilled.
        path = path.united(a);
    }
    return path;
}

void Popover::drawRect(QPainter &painter, const QRectF &)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(bubblePath(), m_style.bubble);
    painter.restore();
}

} // namespace ui
