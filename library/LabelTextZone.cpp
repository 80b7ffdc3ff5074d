/*
 * Trims the unused width equally from both sides of a label's frame.
 */
#include "library/LabelTextZone.h"

#include "platform/uikit/Label.h"

QRectF labelTextZone(const ui::Label &label)
{
    const QRectF frame = label.frame();
    // The cap keeps side from going negative, which would widen the zone.
    const qreal textWidth = qMin(frame.width(), label.sizeThatFits(frame.size()).width());
    const qreal side = (frame.width() - textWidth) / 2;
    return frame.adjusted(side, 0, -side, 0);
}
