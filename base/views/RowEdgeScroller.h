#pragma once
// Scrolling by itself while a row is dragged near a table's top or bottom edge. The outer sixths of
// the visible height scroll: not at all at the sixth's inner border, growing evenly to `maxStep`
// points per frame at the edge and beyond it; the middle two thirds stand still. The steps run on
// the animation clock, once a frame, from start() to stop(); each frame calls the owner back, which
// takes its step with scrollStep() (so it can also move what follows the pointer).
// Thread contract: main thread only.
#include <QtGlobal>
#include <functional>

namespace ui {
class ScrollView;
}

class RowEdgeScroller
{
public:
    // `table` outlives this; `maxStep`: points per frame at the very edge.
    RowEdgeScroller(ui::ScrollView &table, qreal maxStep);
    ~RowEdgeScroller();
    RowEdgeScroller(const RowEdgeScroller &) = delete;
    RowEdgeScroller &operator=(const RowEdgeScroller &) = delete;

    // The step per frame for a pointer `y` points below the top of a visible area `height` tall;
    // negative scrolls up.
    static qreal rateAt(qreal y, qreal height, qreal maxStep);

    // `frame` runs once a frame until stop(); the rate starts at 0. A running scroller restarts.
    void start(std::function<void()> frame);
    void stop();
    bool isRunning() const { return m_tick != 0; }

    // The rate for a pointer `y` points below the top of the visible rows.
    void follow(qreal y);
    qreal rate() const { return m_rate; }

    // One step at the rate, kept inside the content (its inset counted; content shorter than the
    // table does not move); returns how far the content moved down.
    qreal scrollStep();

private:
    ui::ScrollView &m_table;
    qreal m_maxStep;
    qreal m_rate = 0;
    int m_tick = 0;
};
