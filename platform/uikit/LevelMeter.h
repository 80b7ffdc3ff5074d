#pragma once
// A meter of an input level from 0 to 1 with a peak mark. It polls its source on the animation
// clock every style().pollInterval seconds while one is connected: the bar shows the last reading,
// the peak jumps up to any higher reading, stays for peakHold seconds, then falls at peakFallRate
// (never below the level). Disconnecting the source drops bar and peak to 0 and stops polling.
// Laid out along the longer side of its bounds.
// Thread contract: main thread only; the source is called on the main thread.
#include "platform/uikit/LevelMeterStyle.h"
#include "platform/uikit/View.h"

#include <functional>

namespace ui {

class LevelMeter : public View
{
public:
    // Answers the current level, 0 to 1 (values outside are clamped).
    using Source = std::function<float()>;

    explicit LevelMeter(const QRectF &frame = {});
    ~LevelMeter() override;

    // An empty source disconnects.
    void setSource(Source source);
    bool isConnected() const { return bool(m_source); }
    float level() const { return m_level; }
    float peakLevel() const { return m_peak; }

    const LevelMeterStyle &style() const { return m_style; }
    void setStyle(const LevelMeterStyle &style);

    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    void poll(double now);
    void stopPolling();

    Source m_source;
    LevelMeterStyle m_style;
    float m_level = 0;
    float m_peak = 0;
    double m_peakTime = 0; // when the peak was last raised
    double m_lastPoll = -1;
    int m_tick = 0;
};

} // namespace ui
