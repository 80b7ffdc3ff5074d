/*
 * Turns animation progress into values: an easing step bends the time fraction, and a blend mixes
 * two transforms at a fraction. Affine transforms are split into scale, shear, angle and offset,
 * mixed number by number and put together again; others are mixed element by element. Nothing is
 * kept between calls.
 */
#include "platform/uikit/AnimationMath.h"

#include "platform/uikit/View.h"

#include <cmath>

namespace ui {

namespace {

// Cubic timing curve through (0,0), (x1,y1), (x2,y2), (1,1): solve x(s) = t for s, answer y(s).
double bezierEase(double t, double x1, double y1, double x2, double y2)
{
    auto coord = [](double s, double p1, double p2) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    // Forty halvings narrow s to about 1e-12. Bisection needs x(s) to rise with s, which holds
    // while x1 and x2 lie in 0 to 1.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coord(s, x1, x2) < t)
            lo = s;
        else
            hi = s;
    }
    return coord(s, y1, y2);
}

qreal lerp(qreal a, qreal b, double t)
{
    return a + (b - a) * t;
}

} // namespace

double AnimationMath::ease(unsigned curve, double t)
{
    switch (curve) {
    case ViewAnimationOptionCurveLinear:
        return t;
    case ViewAnimationOptionCurveEaseIn:
        return bezierEase(t, 0.42, 0, 1, 1);
    case ViewAnimationOptionCurveEaseOut:
        return bezierEase(t, 0, 0, 0.58, 1);
    // Any value not named above also gets this slow-fast-slow curve.
    default:
        return bezierEase(t, 0.42, 0, 0.58, 1);
    }
}

AnimationMath::Parts AnimationMath::decompose(const QTransform &m)
{
    Parts d { 1, 1, 0, 0, m.dx(), m.dy() };
    qreal ax = m.m11(), ay = m.m12(), bx = m.m21(), by = m.m22();
    d.sx = std::hypot(ax, ay);
    // A zero first row has no direction and would be the divisor below, so the defaults stay.
    if (d.sx == 0)
        return d;
    if (ax * by - ay * bx < 0)
        d.sx = -d.sx; // a mirror: carried by the x scale, so the angle stays continuous
    // Dividing by the signed scale turns a mirror's axis back: rows (-1, 0) and (0, 1) give sx -1
    // and angle 0, not a half turn.
    ax /= d.sx;
    ay /= d.sx;
    // k is the second row's part along the first axis. Removing it leaves the perpendicular rest,
    // whose length is sy; shear is stored relative to sy because compose multiplies by sy again.
    qreal k = ax * bx + ay * by;
    bx -= k * ax;
    by -= k * ay;
    d.sy = std::hypot(bx, by);
    d.shear = d.sy == 0 ? 0 : k / d.sy;
    d.angle = std::atan2(ay, ax);
    return d;
}

QTransform AnimationMath::compose(const Parts &d)
{
    const qreal c = std::cos(d.angle), s = std::sin(d.angle);
    return QTransform(d.sx * c, d.sx * s, d.sy * (d.shear * c - s), d.sy * (d.shear * s + c), d.dx, d.dy);
}

// An element-wise blend would shrink a turning view half-way; part by part it keeps its size.
QTransform AnimationMath::blend(const QTransform &p, const QTransform &q, double t)
{
    if (!p.isAffine() || !q.isAffine()) {
        return QTransform(lerp(p.m11(), q.m11(), t), lerp(p.m12(), q.m12(), t), lerp(p.m13(), q.m13(), t),
            lerp(p.m21(), q.m21(), t), lerp(p.m22(), q.m22(), t), lerp(p.m23(), q.m23(), t),
            lerp(p.m31(), q.m31(), t), lerp(p.m32(), q.m32(), t), lerp(p.m33(), q.m33(), t));
    }
    const Parts a = decompose(p), b = decompose(q);
    qreal turn = b.angle - a.angle;
    // From 170 to -170 degrees the raw turn is -340; adding a full circle makes it +20, the short
    // way.
    while (turn > M_PI)
        turn -= 2 * M_PI;
    while (turn < -M_PI)
        turn += 2 * M_PI;
    return compose({ lerp(a.sx, b.sx, t), lerp(a.sy, b.sy, t), lerp(a.shear, b.shear, t), a.angle + turn * t,
        lerp(a.dx, b.dx, t), lerp(a.dy, b.dy, t) });
}

} // namespace ui
