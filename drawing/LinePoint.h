#pragma once
// One sample of the stroke being drawn, inside the stroke engine only: its position and smoothed
// position in drawing coordinates (origin bottom left, y up), its smoothed width, its time since
// the stroke began and whether it came from a predicted touch (withdrawn when real samples come).
// `jpos` equals `pos` until the following sample arrives.
// Thread contract: main thread only (owned by the engine).
#include <QPointF>

class LinePoint
{
public:
    LinePoint() = default;
    LinePoint(const QPointF &pos, float width, double timestamp, bool predict = false)
        : m_pos(pos)
        , m_jpos(pos)
        , m_width(width)
        , m_timestamp(timestamp)
        , m_predict(predict)
    {
    }

    QPointF pos() const { return m_pos; }
    void setPos(const QPointF &pos) { m_pos = pos; }
    QPointF jpos() const { return m_jpos; }
    void setJpos(const QPointF &jpos) { m_jpos = jpos; }
    float width() const { return m_width; }
    void setWidth(float width) { m_width = width; }
    double timestamp() const { return m_timestamp; }
    void setTimestamp(double timestamp) { m_timestamp = timestamp; }
    bool predict() const { return m_predict; }
    void setPredict(bool predict) { m_predict = predict; }

private:
    QPointF m_pos;
    QPointF m_jpos;
    float m_width = 0;
    double m_timestamp = 0;
    bool m_predict = false;
};
