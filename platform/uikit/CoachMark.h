#pragma once
// One mark of a coach-marks tour: the rectangle to point at (window coordinates; the null
// rectangle when the tour's delegate fills it in just before the mark shows), its caption, the
// shape of the cut-out, the side the caption stands on and an optional arrow picture between
// caption and cut-out. A plain value: the overlay hands its delegate a copy to change.
#include <QRectF>
#include <QString>

namespace ui {

struct CoachMark
{
    enum class Shape { RoundedRect, Oval };
    enum class CaptionSide { Below, Above };

    QRectF rect;
    QString caption;
    Shape shape = Shape::RoundedRect;
    CaptionSide captionSide = CaptionSide::Below;
    QString arrowImageName; // an image resource's name; empty: no arrow
};

} // namespace ui
