#pragma once
// Discrete: recognizes when the required number of fingers went down and up the required number of
// times, each tap within kMaximumTapInterval of the last, without moving more than kAllowableMovement
// and each next tap within kMaximumTapSpread of the first.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer
{
public:
    static constexpr double kMaximumTapInterval = 0.35; // seconds from one tap's lift to the next press
    static constexpr double kMaximumPressDuration = 0.75;
    static constexpr qreal kAllowableMovement = 10;
    static constexpr qreal kMaximumTapSpread = 45;

    using GestureRecognizer::GestureRecognizer;

    int numberOfTapsRequired() const { return m_tapsRequired; }
    void setNumberOfTapsRequired(int n) { m_tapsRequired = qMax(1, n); }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int n) { m_touchesRequired = qMax(1, n); }

protected:
    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void reset() override;
    void timerFired() override { setState(State::Failed); }

private:
    int m_tapsRequired = 1;
    int m_touchesRequired = 1;
    int m_tapsDone = 0;
    int m_maxTouches = 0;
    QPointF m_firstTapPoint;
    QPointF m_pressPoint;
};

} // namespace ui
