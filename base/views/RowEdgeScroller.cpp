/*
 * Turns a pointer height into a rate and moves the table by that rate one frame at a time.
 * follow() sets the rate, the animation clock calls the owner's frame, and the owner calls
 * scrollStep() from it.
 */
#include "base/views/RowEdgeScroller.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ScrollView.h"

#include <algorithm>

RowEdgeScroller::RowEdgeScroller(ui::ScrollView &table, qreal maxStep)
    : m_table(table)
    , m_maxStep(maxStep)
{
}

RowEdgeScroller::~RowEdgeScroller()
{
    stop();
}

// With height 600 and maxStep 10 the zones are 100 deep: y 550 gives 5, y 50 gives -5 and y 700
// gives 10.
qreal RowEdgeScroller::rateAt(qreal y, qreal height, qreal maxStep)
{
    const qreal zone = height / 6;
    if (zone <= 0)
        return 0;
    if (y > height - zone)
        return std::min<qreal>(1, (y - (height - zone)) / zone) * maxStep;
    if (y <= zone)
        return -std::min<qreal>(1, (zone - std::max<qreal>(y, 0)) / zone) * maxStep;
    return 0;
}

void RowEdgeScroller::start(std::function<void()> frame)
{
    // Ends the old subscription before its id is overwritten and zeroes the rate, so follow()
    // belongs after start().
    stop();
    m_tick = ui::AnimationClock::shared().subscribe([frame = std::move(frame)](double) { frame(); });
}

void RowEdgeScroller::stop()
{
    if (m_tick)
        ui::AnimationClock::shared().unsubscribe(m_tick);
    m_tick = 0;
    m_rate = 0;
}

void RowEdgeScroller::follow(qreal y)
{
    m_rate = rateAt(y, m_table.bounds().height(), m_maxStep);
}

qreal RowEdgeScroller::scrollStep()
{
    const QPointF offset = m_table.contentOffset();
    const qreal height = m_table.bounds().height();
    const qreal end = m_table.contentSize().height() + m_table.contentInset().bottom;
    qreal y = offset.y() + m_rate;
    // The step is cut at the ends: offset 95, rate 10, end 700 and height 600 give 100, so 5 is
    // returned.
    if (y < 0)
        y = 0;
    else if (end < height)
        y = offset.y();
    else
        y = std::min(y, end - height);
    m_table.setContentOffset(QPointF(offset.x(), y), false);
    return y - offset.y();
}
