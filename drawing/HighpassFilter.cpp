/*
 * Passes changes in a two-axis signal: each accepted sample adds its difference from the previous
 * raw sample to the output and scales the sum by alpha.
 */
#include "drawing/HighpassFilter.h"

HighpassFilter::HighpassFilter(double cutoffHertz)
{
    setCutoffFrequency(cutoffHertz);
    m_lastTimestamp = -1;
}

void HighpassFilter::addAcceleration(double x, double y, double timestamp)
{
    const std::optional<double> weight = stepWeight(timestamp);
    if (!weight)
        return;
    double alpha = *weight;
    if (m_adaptive) {
        const double d = adaptiveWeight(x, y);
        // A weight of 1 cuts alpha to a third, 0 keeps it.
        alpha = (1.0 - d) * alpha + d * alpha / 3.0;
    }
    m_x = alpha * (m_x + x - m_lastX);
    m_y = alpha * (m_y + y - m_lastY);
    m_lastX = x;
    m_lastY = y;
    m_lastTimestamp = timestamp;
}

QString HighpassFilter::name() const
{
    return m_adaptive ? QStringLiteral("Adaptive Highpass Filter") : QStringLiteral("Highpass Filter");
}
