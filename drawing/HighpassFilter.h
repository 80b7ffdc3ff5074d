#pragma once
// A first-order high-pass filter: the output follows changes of the samples and decays towards 0
// while they stay constant. filterStatus() does not hold the previous raw sample.
// Thread contract: any thread, one filter per thread.
#include "drawing/AccelerometerFilter.h"

class HighpassFilter : public AccelerometerFilter
{
public:
    explicit HighpassFilter(double cutoffHertz);

    void addAcceleration(double x, double y, double timestamp) override;
    QString name() const override;

private:
    double m_lastX = 0;
    double m_lastY = 0;
};
