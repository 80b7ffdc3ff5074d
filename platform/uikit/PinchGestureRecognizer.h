#pragma once
// Continuous: two fingers; begins when their distance changed by more than kHysteresis points.
// scale is the current distance over the distance when they went down (or as set); velocity in
// scale per second. A single pointer that moves (a mouse drag) fails it at once, and it sees each
// touch before the other recognizers of the sequence, so by the time they ask whether the pinch
// failed, it has. Touch pad pinches and Command-wheel zooms drive it too (SyntheticPinch).
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizer.h"

namespace ui {

class PinchGestureRecognizer : public GestureRecognizer
{
public:
    static constexpr qreal kHysteresis = 8;

    using GestureRecognizer::GestureRecognizer;

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    qreal velocity() const { return m_velocity; }
    bool seesTouchesFirst() const override { return true; }

protected:
    bool isDiscrete() const override { return false; }
    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void reset() override;

private:
    qreal spread() const;

    qreal m_startSpread = 0;
    qreal m_scaleBase = 1; // scale at m_startSpread
    qreal m_scale = 1;
    qreal m_velocity = 0;
    double m_lastTime = 0;
};

} // namespace ui
