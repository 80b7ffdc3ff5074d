#pragma once
// Continuous: begins once the required fingers stayed down for minimumPressDuration without moving
// more than allowableMovement; then reports Changed on every move and Ended when they lift.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizer.h"

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer
{
public:
    using GestureRecognizer::GestureRecognizer;

    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = qMax(0.0, seconds); }
    qreal allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(qreal points) { m_allowableMovement = points; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int n) { m_touchesRequired = qMax(1, n); }

protected:
    bool isDiscrete() const override { return false; }
    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void timerFired() override;

private:
    double m_minimumPressDuration = 0.5;
    qreal m_allowableMovement = 10;
    int m_touchesRequired = 1;
    QPointF m_start;
};

} // namespace ui
