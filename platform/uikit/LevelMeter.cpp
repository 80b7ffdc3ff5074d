/*
 * Samples a level source from a clock subscription and paints the result as a zoned bar with a
 * peak mark. setSource resets the readings and subscribes poll, which updates level and peak and
 * asks for a redraw; drawRect just paints those stored values. The subscription captures this, so
 * it has to end before the view dies or the source is replaced.
 */
#include "platform/uikit/LevelMeter.h"

#include "platform/uikit/AnimationClock.h"

#include <QPainter>
#include <algorithm>

namespace ui {

LevelMeter::LevelMeter(const QRectF &frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

LevelMeter::~LevelMeter()
{
    stopPolling();
}

void LevelMeter::setSource(Source source)
{
    stopPolling();
    m_source = std::move(source);
    m_level = 0;
    m_peak = 0;
    // A negative time means no reading yet: the next poll is not held back by the interval and
    // counts no elapsed time.
    m_lastPoll = -1;
    setNeedsDisplay();
    if (!m_source)
        return;
    // Reads once right away, so the meter shows the new source without waiting for a clock tick.
    poll(AnimationClock::shared().now());
    m_tick = AnimationClock::shared().subscribe([this](double now) { poll(now); });
}

void LevelMeter::stopPolling()
{
    if (!m_tick)
        return;
    AnimationClock::shared().unsubscribe(m_tick);
    m_tick = 0;
}

void LevelMeter::setStyle(const LevelMeterStyle &style)
{
    m_style = style;
    setNeedsDisplay();
}

void LevelMeter::poll(double now)
{
    // The 1e-9 lets a tick through that misses the interval by a rounding error; otherwise that
    // reading would slip to the following tick.
    if (!m_source || (m_lastPoll >= 0 && now - m_lastPoll < m_style.pollInterval - 1e-9))
        return;
    const double elapsed = m_lastPoll >= 0 ? now - m_lastPoll : 0;
    m_lastPoll = now;
    m_level = std::clamp(m_source(), 0.0f, 1.0f);
    // Equality counts too: a level staying at the peak keeps renewing the hold, and the first
    // reading after a reset, when the peak is 0, sets m_peakTime.
    if (m_level >= m_peak) {
        m_peak = m_level;
        m_peakTime = now;
    } else if (now - m_peakTime > m_style.peakHold) {
        // Falls only for the part of this step that lies past the hold.
        const double falling = std::min(elapsed, now - m_peakTime - m_style.peakHold);
        // With a hold of 0.5 and polls 0.48 and 0.53 seconds after the peak, 0.03 seconds count,
        // so at a rate of 0.8 the peak drops by 0.024.
        m_peak = std::max(m_level, float(m_peak - falling * m_style.peakFallRate));
    }
    setNeedsDisplay();
}

void LevelMeter::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF bar = bounds().adjusted(m_style.inset, m_style.inset, -m_style.inset, -m_style.inset);
    if (bar.isEmpty())
        return;
    const bool vertical = bar.height() > bar.width();
    const qreal length = vertical ? bar.height() : bar.width();
    // The part of the bar from level a to level b (0 at the left or bottom).
    auto part = [&](qreal a, qreal b) {
        // y grows downwards, so the higher level b gives the top edge.
        return vertical ? QRectF(bar.left(), bar.bottom() - b * length, bar.width(), (b - a) * length)
                        : QRectF(bar.left() + a * length, bar.top(), (b - a) * length, bar.height());
    };
    painter.save();
    painter.fillRect(bar, m_style.unlit);
    const struct
    {
        qreal from, to;
        QColor color;
    } zones[] = { { 0, m_style.midFrom, m_style.low }, { m_style.midFrom, m_style.highFrom, m_style.mid },
        { m_style.highFrom, 1, m_style.high } };
    for (const auto &z : zones) {
        // At level 0.7 with the default zones, low fills 0 to 0.6, mid fills 0.6 to 0.7, and high
        // is skipped because 0.7 is not above 0.85.
        const qreal top = std::min<qreal>(z.to, m_level);
        if (top > z.from)
            painter.fillRect(part(z.from, top), z.color);
    }
    if (m_peak > 0) {
        const qreal w = m_style.peakWidth / length;
        const qreal at = std::clamp<qreal>(m_peak, w, 1);
        const QColor c = m_peak >= m_style.highFrom ? m_style.high
            : m_peak >= m_style.midFrom             ? m_style.mid
                                                    : m_style.low;
        painter.fillRect(part(at - w, at), c);
    }
    painter.restore();
}

} // namespace ui
