/*
 * Smooths a two-axis signal by blending the old output with each accepted sample; the two shares
 * add up to 1, so a constant input is approached without overshoot.
 */
#include "drawing/LowpassFilter.h"

LowpassFilter::LowpassFilter(double cutoffHertz, double x, double y)
{
    setCutoffFrequency(cutoffHertz);
    m_lastTimestamp = -1;
    m_x = x;
    m_y = y;
}

void LowpassFilter::addAcceleration(double x, double y, double timestamp)
{
    const std::optional<double> weight = stepWeight(timestamp);
    if (!weight)
        return;
    double alpha = *weight;
    if (m_adaptive) {
        const double d = adaptiveWeight(x, y);
        // With alpha 0.3, a weight of 1 keeps 0.3 and 0 gives 0.1.
        alpha = d * alpha + (1.0 - d) * alpha / 3.0;
    }
    m_x = m_x * (1.0 - alpha) + x * alpha;
    m_y = m_y * (1.0 - alpha) + y * alpha;
    m_lastTimestamp = timestamp;
}

QString LowpassFilter::name() const
{
    return m_adaptive ? QStringLiteral("Adaptive Lowpass Filter") : QStringLiteral("Lowpass Filter");
}
