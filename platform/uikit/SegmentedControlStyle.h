#pragma once
// Colours and sizes of a segmented control drawn without images. The outline, dividers and the
// selected fill take the control's tint colour.
#include <QColor>

namespace ui {

struct SegmentedControlStyle
{
    QColor selectedTitle { Qt::white }; // over the tint fill
    qreal titleFontSize = 13;
    qreal disabledAlpha = 0.4; // a disabled segment's title keeps this share of its opacity
    qreal outlineWidth = 1;
    qreal cornerRadius = 4;
    qreal dividerWidth = 1;
    qreal segmentPadding = 12; // each side of the widest title
    qreal height = 29;
};

} // namespace ui
