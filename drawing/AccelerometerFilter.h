#pragma once
// First-order filters for two-component samples with a timestamp, the family the stroke engine
// smooths its pen speed and force with. The base class passes samples through unchanged;
// LowpassFilter and HighpassFilter derive from it. The state round-trips through filterStatus()
// and setFilterStatus(), so a caller can undo the effect of samples it later withdraws.
// Thread contract: any thread, one filter per thread.
#include <QString>
#include <QVariantMap>
#include <optional>

class AccelerometerFilter
{
public:
    AccelerometerFilter() = default;
    virtual ~AccelerometerFilter() = default;

    // One sample (x, y) taken at `timestamp` seconds.
    virtual void addAcceleration(double x, double y, double timestamp);
    virtual QString name() const;

    double x() const { return m_x; }
    double y() const { return m_y; }
    double lastTimestamp() const { return m_lastTimestamp; }
    double RC() const { return m_RC; }
    void setCutoffFrequency(double hertz) { m_RC = 1.0 / hertz; }
    bool isAdaptive() const { return m_adaptive; }
    void setAdaptive(bool adaptive) { m_adaptive = adaptive; }

    // {"RC", "x", "y", "lastTimestamp", "adaptive"}; a missing key restores as 0 (NO).
    QVariantMap filterStatus() const;
    void setFilterStatus(const QVariantMap &status);

protected:
    // The weight of a sample at `timestamp`: dt / (RC + dt). The first sample (no sample before,
    // lastTimestamp < 0) only starts the clock: nullopt.
    std::optional<double> stepWeight(double timestamp);
    // How far the sample's length is from the output's, as a weight 0..1 (adaptive mode):
    // changes below 0.02 count as 0.
    double adaptiveWeight(double x, double y) const;

    double m_x = 0;
    double m_y = 0;
    double m_lastTimestamp = 0;
    double m_RC = 0;
    bool m_adaptive = false;
};
