#pragma once
// The motion of a scroll view's offset after a drag or a wheel burst ends, stepped on a time line
// that the caller supplies (the animation clock), so the result is the same at any tick rate.
//
// Each axis is in one of three modes:
//   Free     inside the limits: every millisecond the velocity is multiplied by the rate and the
//            offset moves by it (1,000 pt/s at 0.998 travels 499 pt in all); at the limits it
//            either stops there or, when the axis bounces, turns into a spring towards the edge.
//   Spring   towards a fixed target (an edge after an overshoot, a page, a delegate's target):
//            critically damped, so it arrives without ringing.
//   Resting  done; the axis no longer moves.
// The motion is finished when both axes rest. Limits are read on every step, so content that
// grows or shrinks while the offset moves is honoured at once.
// Thread contract: main thread only.
#include <QPointF>
#include <optional>

namespace ui {

class ScrollDeceleration
{
public:
    static constexpr double kStep = 0.001; // seconds per integration step
    // Spring stiffness: about a third of a second from an overshoot back to the edge.
    static constexpr double kSpringOmega = 15;

    struct Limits
    {
        QPointF minimum;
        QPointF maximum;
    };

    // Starts from an offset with a velocity (points per second). bounceX/Y let an axis pass its
    // limits and spring back; a target (per axis) replaces free motion by a spring to that value.
    void start(const QPointF &offset, const QPointF &velocity, double rate, bool bounceX, bool bounceY,
        const std::optional<QPointF> &target, double time);
    // Steps to `time` and answers the offset there.
    QPointF advanceTo(double time, const Limits &limits);
    bool isFinished() const { return m_axes[0].mode == Mode::Resting && m_axes[1].mode == Mode::Resting; }
    QPointF offset() const { return { m_axes[0].position, m_axes[1].position }; }
    QPointF velocity() const { return { m_axes[0].velocity, m_axes[1].velocity }; }

    // Where free motion from `position` at `velocity` comes to rest (no limits applied).
    static qreal projectedEnd(qreal position, qreal velocity, double rate);

private:
    enum class Mode { Free, Spring, Resting };
    struct Axis
    {
        Mode mode = Mode::Resting;
        double position = 0;
        double velocity = 0;
        double target = 0;
        bool bounces = false;
    };
    void step(Axis &a, double lo, double hi) const;

    Axis m_axes[2];
    double m_rate = 0.998;
    double m_time = 0;
};

} // namespace ui
