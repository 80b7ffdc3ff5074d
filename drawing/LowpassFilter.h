#pragma once
// A first-order low-pass filter: each sample moves the output towards it by
// alpha = dt / (RC + dt). The first sample only starts the clock, so the output keeps its start
// value. In adaptive mode small changes are smoothed three times harder.
// Thread contract: any thread, one filter per thread.
#include "drawing/AccelerometerFilter.h"

class LowpassFilter : public AccelerometerFilter
{
public:
    explicit LowpassFilter(double cutoffHertz, double x = 0, double y = 0);

    void addAcceleration(double x, double y, double timestamp) override;
    QString name() const override;
};
