#pragma once
// The autoresizing rule of the touch interface: when a superview's bounds size changes, each of a
// subview's flexible parts along an axis (margin before, length, margin after) takes a share of
// the change in proportion to its current value, or an even share when all of them are zero.
// Parts that are not flexible keep their value; with no flexible part the far margin absorbs it.
#include <QRectF>
#include <QSizeF>

namespace ui {

// The touch interface's numeric flags.
enum AutoresizingFlag : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};
using AutoresizingMask = unsigned;

class Autoresizing
{
public:
    // The frame a subview with `mask` gets when its superview goes from oldSuper to newSuper.
    // Lengths never go below zero.
    static QRectF resizedFrame(
        const QRectF &frame, AutoresizingMask mask, const QSizeF &oldSuper, const QSizeF &newSuper);
};

} // namespace ui
