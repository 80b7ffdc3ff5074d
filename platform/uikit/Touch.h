#pragma once
// One finger (mouse) or pen contact during one touch sequence. The window keeps a Touch alive
// from its began phase until the ended/cancelled delivery returns; receivers that need it longer
// copy what they need. Locations are stored in window coordinates and converted on request.
#include <QPointF>

namespace ui {

class View;
class Window;

class Touch
{
public:
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };
    enum class Type { Direct, Stylus };

    Phase phase() const { return m_phase; }
    Type type() const { return m_type; }
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    // Pen pressure from 0 to 1 (1 for a mouse); maximumPossibleForce is 1.
    qreal force() const { return m_force; }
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
};

} // namespace ui
