#include "platform/uikit/ScrollDeceleration.h"

#include <cmath>

namespace ui {

namespace {
// Free motion stops once what is left to travel is below this (and is then added at once), so
// the end offset is the full geometric sum however the last steps fall.
constexpr double kRestDistance = 0.5;
// A spring is done when this close to its target and this slow.
constexpr double kSpringRestDistance = 0.25;
constexpr double kSpringRestVelocity = 2;
// No step loop runs longer than this (a clock that jumped far ahead); the motion then ends.
constexpr int kMaxStepsPerAdvance = 20000;
} // namespace

qreal ScrollDeceleration::projectedEnd(qreal position, qreal velocity, double rate)
{
    if (rate <= 0 || rate >= 1)
        return position;
    return position + velocity * kStep * rate / (1 - rate);
}

void ScrollDeceleration::start(const QPointF &offset, const QPointF &velocity, double rate, bool bounceX,
    bool bounceY, const std::optional<QPointF> &target, double time)
{
    m_rate = qBound(0.0, rate, 0.999999);
    m_time = time;
    const double pos[2] = { offset.x(), offset.y() };
    const double vel[2] = { velocity.x(), velocity.y() };
    const bool bounce[2] = { bounceX, bounceY };
    for (int i = 0; i < 2; ++i) {
        Axis &a = m_axes[i];
        a.position = pos[i];
        a.velocity = vel[i];
        a.bounces = bounce[i];
        if (target) {
            a.target = i == 0 ? target->x() : target->y();
            a.mode = Mode::Spring;
        } else {
            a.mode = Mode::Free;
        }
    }
}

void ScrollDeceleration::step(Axis &a, double lo, double hi) const
{
    switch (a.mode) {
    case Mode::Resting:
        return;
    case Mode::Free: {
        if (a.position < lo || a.position > hi) {
            // Started outside (released past an edge) or passed an edge.
            const double edge = a.position < lo ? lo : hi;
            if (a.bounces) {
                a.target = edge;
                a.mode = Mode::Spring;
                break; // the spring takes this step
            }
            a.position = edge;
            a.velocity = 0;
            a.mode = Mode::Resting;
            return;
        }
        a.velocity *= m_rate;
        const double left = a.velocity * kStep / (1 - m_rate); // this step and all after it
        if (std::abs(left) < kRestDistance) {
            a.position = qBound(lo, a.position + left, hi);
            a.velocity = 0;
            a.mode = Mode::Resting;
            return;
        }
        a.position += a.velocity * kStep;
        return;
    }
    case Mode::Spring:
        break;
    }
    // Critically damped spring, semi-implicit Euler: stable at this step for the stiffness used.
    const double w = kSpringOmega;
    const double d = a.position - a.target;
    a.velocity += (-w * w * d - 2 * w * a.velocity) * kStep;
    a.position += a.velocity * kStep;
    if (std::abs(a.position - a.target) < kSpringRestDistance && std::abs(a.velocity) < kSpringRestVelocity) {
        a.position = a.target;
        a.velocity = 0;
        a.mode = Mode::Resting;
    }
}

QPointF ScrollDeceleration::advanceTo(double time, const Limits &limits)
{
    const double lo[2] = { limits.minimum.x(), limits.minimum.y() };
    const double hi[2] = { limits.maximum.x(), limits.maximum.y() };
    int steps = 0;
    while (m_time + kStep / 2 <= time && !isFinished()) {
        if (++steps > kMaxStepsPerAdvance) {
            // Defensive: a clock jump of many seconds. Settle where the motion is headed.
            for (int i = 0; i < 2; ++i) {
                Axis &a = m_axes[i];
                if (a.mode == Mode::Spring)
                    a.position = a.target;
                a.position = qBound(lo[i], a.position, hi[i]);
                a.velocity = 0;
                a.mode = Mode::Resting;
            }
            break;
        }
        m_time += kStep;
        for (int i = 0; i < 2; ++i)
            step(m_axes[i], lo[i], hi[i]);
    }
    return offset();
}

} // namespace ui
