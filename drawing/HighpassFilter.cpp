#include "drawing/HighpassFilter.h"

HighpassFilter::HighpassFilter(double cutoffHertz)
{
    setCutoffFrequency(cutoffHertz);
    m_lastTimestamp = -1;
}

void HighpassFilter::addAcceleration(double x, double y, double timestamp)
{
    if (m_lastTimestamp < 0) {
        m_lastTimestamp = timestamp;
        return;
    }
    const double dt = timestamp - m_lastTimestamp;
    double alpha = dt / (m_RC + dt);
    if (m_adaptive) {
        const double d = adaptiveWeight(x, y);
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
