#pragma once
// A pinch without fingers on the screen: a touch pad pinch or a Command-wheel burst becomes two
// synthetic touches centred on the pointer, spread apart or together by the gesture's scale. Only
// the pinch recognizers of the view under the pointer and of its ancestors see them (no view, no
// other recognizer), so a scroll view zooms about the pointer and an outline folds by the same
// recognizers a two-finger pinch drives.
// A Command-wheel burst (WheelBurst) is one pinch: it begins at the first event and ends 0.15 s
// after the last; each event multiplies the scale by exp(delta.y / kWheelZoomDivisor).
// Thread contract: main thread only.
#include "platform/uikit/Event.h"

#include <QList>
#include <QPointF>
#include <memory>

namespace ui {

class PinchGestureRecognizer;
class Touch;
class WheelBurst;
class Window;

class SyntheticPinch
{
public:
    // Distance between the two touches at scale 1: wide, so the recognizer's hysteresis is a
    // small fraction of the scale.
    static constexpr qreal kSpread = 1000;
    static constexpr qreal kWheelZoomDivisor = 200;

    explicit SyntheticPinch(Window *window);
    ~SyntheticPinch();

    // Touch pad pinch: begin at a window point, change to a scale (from 1 at the beginning), end.
    // begin answers whether any pinch recognizer takes part.
    bool begin(const QPointF &windowPoint, double time);
    void change(qreal scale, double time);
    void end(double time);
    bool isActive() const { return !m_touches.isEmpty(); }

    // Command-wheel: answers whether the event was used.
    bool wheel(const QPointF &windowPoint, const QPointF &delta, double time, Event::ScrollPhase phase);

private:
    void deliver(int phase, double time);
    void placeTouches(qreal scale);

    Window *m_window;
    QPointF m_center;
    qreal m_wheelScale = 1;
    QList<std::shared_ptr<PinchGestureRecognizer>> m_recognizers;
    QList<std::shared_ptr<Touch>> m_touches;
    std::unique_ptr<WheelBurst> m_burst;
};

} // namespace ui
