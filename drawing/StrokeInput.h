#pragma once
// The input half of the stroke engine: turns the samples of one stroke (drawing coordinates, event
// seconds) into pending line points with smoothed widths and positions, and, once per frame, into
// closely spaced curve samples: a provisional tail redrawn every frame and a settled part drawn
// for good. Widths follow the pen speed through a low-pass filter, or the stylus force when the
// stroke began with one; straight mode snaps to a horizontal or vertical line; predicted samples
// are withdrawn by the next real one, filter state included.
// Invariant: widths().size() == pointsOffset() + points().size().
// Thread contract: main thread only.
#include "drawing/LinePoint.h"
#include "drawing/LowpassFilter.h"
#include "drawing/StrokeTools.h"

#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class StrokeInput
{
public:
    explicit StrokeInput(const StrokeTools &tools);

    // Each answers the width it computed for the sample (before a penSize above 0 replaces it).
    // verticalLines: straight lines may also be vertical (else they are always horizontal).
    float touchDown(const QPointF &p, double timestamp, double force, double penSize, bool verticalLines);
    float touchMoved(const QPointF &p, double timestamp, double force, double penSize, bool predict);
    float touchEnded(const QPointF &p, double timestamp, double force, double penSize);
    // Drops the pending samples and raw widths; nothing more of the stroke is drawn.
    void cancel();

    struct Curves
    {
        std::vector<LinePoint> tail;
        std::vector<LinePoint> settled;
    };
    // Once per frame; nullopt with fewer than 2 pending points. Settles all but the last 3 pending
    // points (1 while finishing or erasing), plus any predicted ones.
    std::optional<Curves> calculateSmoothLinePoints();

    bool finishingLine() const { return m_finishingLine; }
    void setFinishingLine(bool finishing) { m_finishingLine = finishing; }

    // The speed width for the value v (already scaled by 0.25), within 1 to 40 for a varying pen.
    float extractSize(double v) const;

    const std::vector<LinePoint> &points() const { return m_points; }
    const std::vector<float> &widths() const { return m_widths; }
    int pointsOffset() const { return m_pointsOffset; }
    // The width filter's current output (tests watch predictions leave no trace in it).
    double filterOutput() const { return m_filter ? m_filter->x() : 0; }

    // The pieces of the curve sampling, exposed for the tables that check them.
    static void addCurve(const LinePoint &p0, const LinePoint &p1, std::vector<LinePoint> &out);
    static int samplesPerPiece(const QPointF &j0, const QPointF &j1);

private:
    float forceWidth() const;
    QPointF snapStraight(const QPointF &p, bool ending);
    void clearPredict(bool predict);
    void withdrawPredicted();
    void addPoint(const QPointF &p, double timestamp, float width, bool checkSame, bool predict);

    const StrokeTools &m_tools;
    std::vector<LinePoint> m_points;
    std::vector<float> m_widths;
    int m_pointsOffset = 0;
    QPointF m_startTouchPoint;
    QPointF m_lastPenPoint;
    double m_lastPenDate = 0;
    double m_startPenDate = 0;
    std::unique_ptr<LowpassFilter> m_filter;
    bool m_forcePressed = false;
    int m_straightDir = 0;
    std::optional<QVariantMap> m_backupFilterStatus;
    bool m_finishingLine = false;
};
