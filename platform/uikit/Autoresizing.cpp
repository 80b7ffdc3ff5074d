/*
 * Works out a subview's new frame by applying one rule to each axis separately. The far margin is
 * first derived from the old superview size, then the three parts along the axis share the change;
 * the new far margin is not returned, as position and length imply it.
 */
#include "platform/uikit/Autoresizing.h"

#include <algorithm>

namespace ui {

namespace {

void distribute(
    qreal &before, qreal &length, qreal &after, bool flexBefore, bool flexLength, bool flexAfter, qreal delta)
{
    const int count = int(flexBefore) + int(flexLength) + int(flexAfter);
    if (count == 0 || delta == 0) {
        after += delta;
        return;
    }
    const qreal total = (flexBefore ? before : 0) + (flexLength ? length : 0) + (flexAfter ? after : 0);
    // With 10 before and length 30 flexible, a change of 20 adds 5 and 15. The even split also
    // avoids dividing by zero, and covers negative margins that bring the total below zero.
    auto share = [&](qreal value) { return total > 0 ? delta * value / total : delta / count; };
    const qreal dBefore = flexBefore ? share(before) : 0;
    const qreal dLength = flexLength ? share(length) : 0;
    before += dBefore;
    length += dLength;
    // The far margin takes the remainder, so the three parts still add up to the new superview
    // length.
    after += delta - dBefore - dLength;
}

} // namespace

QRectF Autoresizing::resizedFrame(
    const QRectF &f, AutoresizingMask m, const QSizeF &oldSuper, const QSizeF &newSuper)
{
    qreal left = f.x(), width = f.width(), right = oldSuper.width() - f.x() - f.width();
    qreal top = f.y(), height = f.height(), bottom = oldSuper.height() - f.y() - f.height();
    distribute(left, width, right, m & AutoresizingFlexibleLeftMargin, m & AutoresizingFlexibleWidth,
        m & AutoresizingFlexibleRightMargin, newSuper.width() - oldSuper.width());
    distribute(top, height, bottom, m & AutoresizingFlexibleTopMargin, m & AutoresizingFlexibleHeight,
        m & AutoresizingFlexibleBottomMargin, newSuper.height() - oldSuper.height());
    return QRectF(left, top, std::max<qreal>(0, width), std::max<qreal>(0, height));
}

} // namespace ui
