/*
 * Holds the latest output, its time and the settings, and computes from them the weights for
 * blending a new sample into that output.
 */
#include "drawing/AccelerometerFilter.h"

#include <algorithm>
#include <cmath>

void AccelerometerFilter::addAcceleration(double x, double y, double timestamp)
{
    m_x = x;
    m_y = y;
    m_lastTimestamp = timestamp;
}

QString AccelerometerFilter::name() const
{
    return QStringLiteral("You should not see this");
}

QVariantMap AccelerometerFilter::filterStatus() const
{
    return { { QStringLiteral("RC"), m_RC }, { QStringLiteral("x"), m_x }, { QStringLiteral("y"), m_y },
        { QStringLiteral("lastTimestamp"), m_lastTimestamp }, { QStringLiteral("adaptive"), m_adaptive } };
}

void AccelerometerFilter::setFilterStatus(const QVariantMap &status)
{
    m_RC = status.value(QStringLiteral("RC")).toDouble();
    m_x = status.value(QStringLiteral("x")).toDouble();
    m_y = status.value(QStringLiteral("y")).toDouble();
    m_lastTimestamp = status.value(QStringLiteral("lastTimestamp")).toDouble();
    m_adaptive = status.value(QStringLiteral("adaptive")).toBool();
}

// Compares lengths only, so a sample that turns at equal length weighs 0. A change of 0.03 gives
// 0.03 / 0.02 - 1 = 0.5; from 0.04 up the weight is 1.
double AccelerometerFilter::adaptiveWeight(double x, double y) const
{
    const double change = std::abs(std::hypot(m_x, m_y) - std::hypot(x, y));
    return std::clamp(change / 0.02 - 1.0, 0.0, 1.0);
}

std::optional<double> AccelerometerFilter::stepWeight(double timestamp)
{
    if (m_lastTimestamp < 0) {
        m_lastTimestamp = timestamp;
        return std::nullopt;
    }
    // The stored time is only read here; the next dt is right only if it is set along with the
    // sample. RC 0.1 and dt 0.1 give 0.5.
    const double dt = timestamp - m_lastTimestamp;
    return dt / (m_RC + dt);
}
