#pragma once
// One finger (mouse) or pen contact during one touch sequence. The window keeps a Touch alive
// from its began phase until the ended/cancelled delivery returns; receivers that need it longer
// copy what they need. Locations are stored in window coordinates and converted on request.
// A pen's moves come at most once a frame; the samples the tablet sent since the last delivered
// move ride along as the move's coalesced samples.
#include <QPointF>
#include <vector>

namespace ui {

class View;
class Window;

class Touch
{
public:
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };
    enum class Type { Direct, Stylus };

    // The force a pen reaches at full pressure (force = pressure x this), so stroke widths made
    // for a pen's range span it as intended.
    static constexpr qreal kPenMaximumForce = 4.17;

    // One tablet sample: where, how hard and when (seconds).
    struct Sample
    {
        QPointF windowLocation;
        qreal force = 0;
        double timestamp = 0;
    };

    Phase phase() const { return m_phase; }
    Type type() const { return m_type; }
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    // A pen's force, 0 to kPenMaximumForce; a mouse reports the fixed force its sender gave (1).
    qreal force() const { return m_force; }
    qreal maximumPossibleForce() const { return m_type == Type::Stylus ? kPenMaximumForce : 1; }
    // The samples of the latest move, oldest first, the last one being this touch's own place;
    // empty when the move stands for itself alone. See Event::coalescedTouchesForTouch.
    const std::vector<Sample> &coalescedSamples() const { return m_coalesced; }
    void setCoalescedSamples(std::vector<Sample> samples) { m_coalesced = std::move(samples); }
    // The view the touch began in (the hit-test result), and its window.
    View *view() const { return m_view; }
    Window *window() const { return m_window; }

    // Location in the coordinates of view (window coordinates when view is null).
    QPointF locationInView(const View *view) const;
    QPointF previousLocationInView(const View *view) const;

    // Written by the window (and by tests that script touches through Window::sendTouch).
    void setPhase(Phase p) { m_phase = p; }
    void setType(Type t) { m_type = t; }
    void setTimestamp(double t) { m_timestamp = t; }
    void setTapCount(int n) { m_tapCount = n; }
    void setForce(qreal f) { m_force = f; }
    void setView(View *v) { m_view = v; }
    void setWindow(Window *w) { m_window = w; }
    // Moves the touch to a new window location; the old one becomes the previous location.
    void moveTo(const QPointF &windowPoint);
    void setWindowLocation(const QPointF &windowPoint) { m_location = m_previous = windowPoint; }
    QPointF windowLocation() const { return m_location; }

private:
    Phase m_phase = Phase::Began;
    Type m_type = Type::Direct;
    double m_timestamp = 0;
    int m_tapCount = 1;
    qreal m_force = 1;
    View *m_view = nullptr;
    Window *m_window = nullptr;
    QPointF m_location;
    QPointF m_previous;
    std::vector<Sample> m_coalesced;
};

} // namespace ui
