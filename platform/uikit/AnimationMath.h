#pragma once
// The arithmetic both animators share (view block animations and keyed layer animations): timing
// curves and the part-wise treatment of affine transforms, so a turning view keeps its size.
// Thread contract: pure functions, any thread.
#include <QTransform>

namespace ui {

class AnimationMath
{
public:
    // An affine transform as scale, shear, rotation (radians) and translation (Qt's row vectors:
    // the first row is sx times the rotated x axis, the second sy times the rotated y axis plus
    // shear along x). A mirror is carried by a negative sx, so the angle stays continuous.
    struct Parts
    {
        qreal sx, sy, shear, angle, dx, dy;
    };

    // One of the ViewAnimationOptionCurve values applied to t in [0, 1].
    static double ease(unsigned curve, double t);
    static Parts decompose(const QTransform &m);
    static QTransform compose(const Parts &parts);
    // Blends two transforms part by part, the rotation along the shorter way round.
    static QTransform blend(const QTransform &from, const QTransform &to, double t);
};

} // namespace ui
