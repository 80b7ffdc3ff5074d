/*
 * Paints a bar whose filled part can glide to a new value. m_progress holds the target and m_shown
 * the fraction that is painted; setProgress either sets both at once or subscribes to the
 * animation clock, whose ticks move m_shown until it arrives. m_tick is the subscription's token,
 * 0 when nothing runs.
 */
#include "platform/uikit/ProgressView.h"

#include "platform/uikit/AnimationClock.h"

#include <QPainter>
#include <algorithm>

namespace ui {

ProgressView::ProgressView(const QRectF &frame)
    : View(frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
}

ProgressView::~ProgressView()
{
    stopAnimation();
}

void ProgressView::setProgress(float progress, bool animated)
{
    progress = std::clamp(progress, 0.0f, 1.0f);
    // The target alone is not enough to return early: during a run to the same value, an
    // unanimated call must still jump to it.
    if (progress == m_progress && m_shown == progress)
        return;
    m_progress = progress;
    // Ends the earlier run, whose ticks would otherwise go on writing m_shown too.
    stopAnimation();
    if (!animated || m_style.animationDuration <= 0) {
        m_shown = progress;
        setNeedsDisplay();
        return;
    }
    const double start = AnimationClock::shared().now();
    // Starts from what is painted, so a change in mid-run continues without a jump.
    const qreal from = m_shown, to = progress;
    const double duration = m_style.animationDuration;
    m_tick = AnimationClock::shared().subscribe([this, start, from, to, duration](double now) {
        // The duration is above zero here, as the branch above took the rest. From 0.2 to 0.7 over
        // 0.25 seconds, 0.1 seconds in gives t = 0.4 and a fraction of 0.4.
        const double t = std::clamp((now - start) / duration, 0.0, 1.0);
        m_shown = from + (to - from) * t;
        setNeedsDisplay();
        if (t >= 1)
            stopAnimation();
    });
}

void ProgressView::stopAnimation()
{
    if (!m_tick)
        return;
    AnimationClock::shared().unsubscribe(m_tick);
    m_tick = 0;
}

void ProgressView::setStyle(const ProgressViewStyle &style)
{
    m_style = style;
    setNeedsDisplay();
}

void ProgressView::setProgressImage(const Image &image)
{
    m_progressImage = image;
    setNeedsDisplay();
}

void ProgressView::setTrackImage(const Image &image)
{
    m_trackImage = image;
    setNeedsDisplay();
}

QSizeF ProgressView::sizeThatFits(const QSizeF &size) const
{
    // Takes the offered width, or the present one when none is offered; the offered height is
    // ignored.
    return { size.width() > 0 ? size.width() : bounds().width(), m_style.height };
}

void ProgressView::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    const QRectF fill(b.left(), b.top(), b.width() * m_shown, b.height());
    const qreal r = m_style.cornerRadius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (!m_trackImage.isNull())
        m_trackImage.drawInRect(painter, b, tintColor());
    else {
        painter.setBrush(m_style.track);
        painter.drawRoundedRect(b, r, r);
    }
    if (fill.width() > 0) {
        if (!m_progressImage.isNull())
            m_progressImage.drawInRect(painter, fill, tintColor());
        else {
            painter.setBrush(m_style.progress.isValid() ? m_style.progress : tintColor());
            painter.drawRoundedRect(fill, r, r);
        }
    }
    painter.restore();
}

} // namespace ui
