#pragma once
// Continuous: begins when the centroid of between minimum and maximum fingers moved more than
// kHysteresis from where they went down (a mouse drag is a one-finger pan). translation is
// measured from the press point (or the last setTranslation); velocity in points per second over
// the last kVelocityWindow seconds of samples.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizer.h"

#include <QList>
#include <climits>

namespace ui {

class PanGestureRecognizer : public GestureRecognizer
{
public:
    static constexpr qreal kHysteresis = 10;
    static constexpr double kVelocityWindow = 0.1;

    using GestureRecognizer::GestureRecognizer;

    int minimumNumberOfTouches() const { return m_minTouches; }
    void setMinimumNumberOfTouches(int n) { m_minTouches = qMax(1, n); }
    int maximumNumberOfTouches() const { return m_maxTouches; }
    void setMaximumNumberOfTouches(int n) { m_maxTouches = qMax(1, n); }

    QPointF translationInView(const View *view) const;
    void setTranslation(const QPointF &translation, const View *view);
    QPointF velocityInView(const View *view) const;
    // Where the first finger of the gesture went down, in a view's coordinates (null: the
    // window's); unlike translation, setTranslation does not move it.
    QPointF startPointInView(const View *view) const;

protected:
    bool isDiscrete() const override { return false; }
    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void reset() override;

private:
    struct Sample
    {
        double time;
        QPointF point;
    };
    void addSample(double time);
    // A vector in window coordinates expressed in a view's coordinates (no translation part).
    static QPointF vectorInView(const QPointF &windowVector, const View *view);

    int m_minTouches = 1;
    int m_maxTouches = INT_MAX;
    QPointF m_origin; // window point that translation is measured from
    QPointF m_start; // window point where the gesture's first touches went down
    QPointF m_last; // centroid at the previous event, to absorb jumps when fingers join
    QList<Sample> m_samples;
};

} // namespace ui
