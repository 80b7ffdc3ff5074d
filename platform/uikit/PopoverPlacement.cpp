/*
 * Computes the frame, content frame and arrow tip from plain geometry, with no state kept between
 * calls. The anchor is first reduced to a spot inside the window, then a direction is chosen by
 * the room beside the anchor, the content is shrunk to that room, and last the popover and its
 * arrow are positioned. Both the popover and the popup menu place themselves through it.
 */
#include "platform/uikit/PopoverPlacement.h"

#include <algorithm>

namespace ui {

namespace {

constexpr qreal L = PopoverPlacement::kArrowLength;
constexpr qreal M = PopoverPlacement::kMargin;

// Room for the content (arrow excluded) on the arrow's axis, for each direction.
qreal room(PopoverArrowDirection d, const QRectF &a, const QSizeF &w)
{
    // For an arrow pointing up in a window 480 high, with the anchor's bottom at 100, this gives
    // 480 - 10 - 100 - 13 = 357. An anchor close to the edge can make the result negative.
    switch (d) {
    case PopoverArrowDirectionUp:
        return w.height() - M - a.bottom() - L;
    case PopoverArrowDirectionDown:
        return a.top() - M - L;
    case PopoverArrowDirectionLeft:
        return w.width() - M - a.right() - L;
    case PopoverArrowDirectionRight:
        return a.left() - M - L;
    default:
        return 0;
    }
}

bool vertical(PopoverArrowDirection d)
{
    return d == PopoverArrowDirectionUp || d == PopoverArrowDirectionDown;
}

// The start of a span of `length` centred on `centre`, kept within [M, limit - M].
qreal centredWithin(qreal centre, qreal length, qreal limit)
{
    const qreal start = centre - length / 2;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a span that is too long starts at the margin. A span of 200 centred on 300 within
    // 320 would start at 200 and is pulled back to 110.
    return std::clamp(start, M, std::max(M, limit - M - length));
}

} // namespace

PopoverPlacement PopoverPlacement::centered(const QSizeF &contentSize, const QSizeF &windowSize)
{
    const QSizeF s(std::min(contentSize.width(), windowSize.width() - 2 * M),
        std::min(contentSize.height(), windowSize.height() - 2 * M));
    PopoverPlacement p;
    p.frame = QRectF(
        (windowSize.width() - s.width()) / 2, (windowSize.height() - s.height()) / 2, s.width(), s.height());
    p.contentFrame = p.frame;
    return p;
}

PopoverPlacement PopoverPlacement::fromRect(const QRectF &anchorIn, const QSizeF &contentSize,
    PopoverArrowDirections permitted, const QSizeF &windowSize)
{
    if (!(permitted & PopoverArrowDirectionAny))
        return centered(contentSize, windowSize);
    // An anchor partly off the window points at its visible part.
    const QRectF windowRect(QPointF(0, 0), windowSize);
    QRectF anchor = anchorIn.intersected(windowRect);
    // An anchor of zero size also intersects to a null rectangle, even inside the window, so a
    // bare point comes through here. Its centre is clamped: (400, 50) in a window 320 wide becomes
    // (320, 50).
    if (anchor.isNull()) {
        const QPointF c(std::clamp(anchorIn.center().x(), 0.0, windowSize.width()),
            std::clamp(anchorIn.center().y(), 0.0, windowSize.height()));
        anchor = QRectF(c, QSizeF(0, 0));
    }

    const PopoverArrowDirection order[] = { PopoverArrowDirectionUp, PopoverArrowDirectionDown,
        PopoverArrowDirectionLeft, PopoverArrowDirectionRight };
    PopoverArrowDirection chosen = PopoverArrowDirectionUnknown;
    // Room can be negative, so the start value lies far below it and the first direction tried
    // still becomes a candidate.
    qreal best = -1e9;
    PopoverArrowDirection roomiest = PopoverArrowDirectionUnknown;
    for (PopoverArrowDirection d : order) {
        if (!(permitted & d))
            continue;
        const qreal need = vertical(d) ? contentSize.height() : contentSize.width();
        const qreal r = room(d, anchor, windowSize);
        if (r >= need) {
            chosen = d;
            break;
        }
        // The strict comparison lets the earlier direction win a tie.
        if (r > best) {
            best = r;
            roomiest = d;
        }
    }
    // At least one permitted bit passed the check at the top, so roomiest is set whenever nothing
    // fitted.
    if (chosen == PopoverArrowDirectionUnknown)
        chosen = roomiest;

    QSizeF s = contentSize;
    // Negative room becomes zero, so the content never gets a negative size.
    const qreal r = std::max<qreal>(0, room(chosen, anchor, windowSize));
    if (vertical(chosen)) {
        s.setHeight(std::min(s.height(), r));
        s.setWidth(std::min(s.width(), windowSize.width() - 2 * M));
    } else {
        s.setWidth(std::min(s.width(), r));
        s.setHeight(std::min(s.height(), windowSize.height() - 2 * M));
    }

    PopoverPlacement p;
    p.arrowDirection = chosen;
    // The corner plus half the arrow's base, 8 + 13 = 21, is the closest the tip may come to an
    // end of the edge.
    const qreal minSlide = kCornerRadius + kArrowBase / 2;
    if (vertical(chosen)) {
        const qreal x = centredWithin(anchor.center().x(), s.width(), windowSize.width());
        // A popover 200 wide at x = 110 allows tips from 131 to 289, so an anchor centred on 300
        // gets 289. Below a width of 42 the range collapses to x + 21.
        const qreal tipX
            = std::clamp(anchor.center().x(), x + minSlide, std::max(x + minSlide, x + s.width() - minSlide));
        if (chosen == PopoverArrowDirectionUp) {
            p.frame = QRectF(x, anchor.bottom(), s.width(), s.height() + L);
            p.contentFrame = QRectF(x, anchor.bottom() + L, s.width(), s.height());
            p.arrowTip = QPointF(tipX, anchor.bottom());
        } else {
            // The arrow strip lies at the bottom here, so the content shares the frame's top edge.
            p.frame = QRectF(x, anchor.top() - L - s.height(), s.width(), s.height() + L);
            p.contentFrame = QRectF(x, p.frame.top(), s.width(), s.height());
            p.arrowTip = QPointF(tipX, anchor.top());
        }
    } else {
        const qreal y = centredWithin(anchor.center().y(), s.height(), windowSize.height());
        const qreal tipY = std::clamp(
            anchor.center().y(), y + minSlide, std::max(y + minSlide, y + s.height() - minSlide));
        if (chosen == PopoverArrowDirectionLeft) {
            p.frame = QRectF(anchor.right(), y, s.width() + L, s.height());
            p.contentFrame = QRectF(anchor.right() + L, y, s.width(), s.height());
            p.arrowTip = QPointF(anchor.right(), tipY);
        } else {
            p.frame = QRectF(anchor.left() - L - s.width(), y, s.width() + L, s.height());
            p.contentFrame = QRectF(p.frame.left(), y, s.width(), s.height());
            p.arrowTip = QPointF(anchor.left(), tipY);
        }
    }
    return p;
}

} // namespace ui
