/*
 * Collects one stroke's samples as pending points with a parallel list of raw widths, then cuts
 * them into cubic curve pieces. A sample passes through straight-line snapping, the speed or force
 * filter and addPoint, which smooths the recent widths and shifts the joint before the new point.
 * A stroke runs touchDown, touchMoved as often as needed, then touchEnded or cancel.
 * calculateSmoothLinePoints removes the points it settles, so whoever calls it must draw the
 * result or lose it. Predicted moves leave a backup of the filter and pen state, which the next
 * real sample puts back.
 */
#include "drawing/StrokeInput.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kForceFilter = 0.8; // share of the force in a force-driven width
constexpr double kHalfPi = 1.5707963268;
// Caps a raw width before smoothing, so one very wide sample cannot swell its neighbours: 70 is
// stored as 50.
constexpr float kMaxRawWidth = 50;
constexpr double kSameDistance = 2.0;

const QString kLastPenDate = QStringLiteral("lastPenDate");
const QString kLastPenPoint = QStringLiteral("lastPenPoint");

} // namespace

StrokeInput::StrokeInput(const StrokeTools &tools)
    : m_tools(tools)
{
}

// The tests are in order of precedence: eraser, straight line, fixed width, then speed. With a
// line width of 10, v = 0 gives the full 10; at v near 335 the power is about 600, atan(1) is half
// of kHalfPi and the width is 5.
float StrokeInput::extractSize(double v) const
{
    if (m_tools.eraserMode)
        return float(m_tools.eraserWidth);
    if (m_tools.straightMode)
        return float(m_tools.lineWidth * 0.5);
    if (m_tools.invarWidth)
        return float(m_tools.lineWidth);
    const double w = m_tools.lineWidth * (kHalfPi - std::atan(std::pow(v, 1.1) / 600.0)) / kHalfPi;
    return float(std::clamp(w, 1.0, 40.0));
}

// The width of a force-driven stroke from the filter's output.
float StrokeInput::forceWidth() const
{
    if (m_tools.eraserMode)
        return float(m_tools.eraserWidth);
    const double x = m_filter ? m_filter->x() : 0;
    // A fifth of the line width is there whatever the force. For a line width of 9 and a filter
    // output of 0.75 this is 1.8 + 5.4 = 7.2, which a varying pen then divides to 2.4.
    double w = (1 - kForceFilter) * m_tools.lineWidth + x * kForceFilter * m_tools.lineWidth;
    if (!m_tools.invarWidth)
        w /= 3;
    return float(w);
}

float StrokeInput::touchDown(
    const QPointF &p, double timestamp, double force, double penSize, bool verticalLines)
{
    m_backupFilterStatus.reset();
    m_startTouchPoint = m_lastPenPoint = p;
    // Set before the first addPoint, because point times are stored relative to m_startPenDate.
    m_lastPenDate = m_startPenDate = timestamp;
    m_points.clear();
    m_widths.clear();
    m_pointsOffset = 0;
    m_finishingLine = false;
    const double cutoff = m_tools.invarWidth ? 10 : 100;
    float width;
    if (force > 0) {
        m_filter = std::make_unique<LowpassFilter>(cutoff, 0.5 * force + 0.5, 0);
        // Decided once per stroke: later samples feed the filter with force or with speed
        // according to this flag, never a mix of both.
        m_forcePressed = true;
        width = forceWidth();
    } else {
        m_filter = std::make_unique<LowpassFilter>(cutoff, 0, 0);
        m_filter->addAcceleration(0, 0, 0);
        m_forcePressed = false;
        width = extractSize(0);
    }
    // 0 means the direction is still open, 1 horizontal, -1 vertical.
    m_straightDir = verticalLines ? 0 : 1;
    const float size = penSize > 0 ? float(penSize) : width;
    // The point goes in twice, with the same-distance test off, so that a mere tap already has the
    // two pending points a curve needs.
    addPoint(p, timestamp, size, false, false);
    addPoint(p, timestamp, size, false, false);
    return width;
}

QPointF StrokeInput::snapStraight(const QPointF &p, bool ending)
{
    if (!m_tools.straightMode)
        return p;
    const QPointF start = m_startTouchPoint;
    // While the direction is open the stroke stays on its start point until it has moved 2 along
    // one axis; ending before that also gives the start. From (10, 10) to (13, 18), dy 8 beats dx
    // 3, so the line turns vertical and the result is (10, 18). A tie goes to horizontal.
    if (m_straightDir == 0) {
        const double dx = std::abs(p.x() - start.x()), dy = std::abs(p.y() - start.y());
        if (ending || std::max(dx, dy) < 2)
            return start;
        m_straightDir = dy > dx ? -1 : 1;
    }
    return m_straightDir == 1 ? QPointF(p.x(), start.y()) : QPointF(start.x(), p.y());
}

float StrokeInput::touchMoved(
    const QPointF &raw, double timestamp, double force, double penSize, bool predict)
{
    // Must come first: after a prediction it restores the pen position and time from which the
    // speed below is measured.
    clearPredict(predict);
    const QPointF p = snapStraight(raw, false);
    // Samples with an equal or earlier time count as speed 0, which avoids a division by zero.
    const double speed
        = timestamp > m_lastPenDate ? QLineF(m_lastPenPoint, p).length() / (timestamp - m_lastPenDate) : 0;
    m_lastPenPoint = p;
    m_lastPenDate = timestamp;
    float width;
    if (!m_filter)
        m_filter = std::make_unique<LowpassFilter>(m_tools.invarWidth ? 10 : 100);
    if (m_forcePressed) {
        m_filter->addAcceleration(0.5 * force + 0.5, 0, timestamp - m_startPenDate);
        width = forceWidth();
    } else {
        m_filter->addAcceleration(speed, 0, timestamp - m_startPenDate);
        width = extractSize(0.25 * m_filter->x());
    }
    addPoint(p, timestamp, penSize > 0 ? float(penSize) : width, true, predict);
    return width;
}

float StrokeInput::touchEnded(const QPointF &raw, double timestamp, double, double penSize)
{
    clearPredict(false);
    const QPointF p = snapStraight(raw, true);
    m_lastPenPoint = p;
    m_lastPenDate = timestamp;
    // The last width comes from the filter as the previous samples left it; the force passed at
    // touch-up is not used. It has to be read before the filter is reset.
    const float width = m_forcePressed ? forceWidth() : extractSize(0.25 * filterOutput());
    addPoint(p, timestamp, penSize > 0 ? float(penSize) : width, false, false);
    m_finishingLine = true;
    m_filter.reset();
    return width;
}

void StrokeInput::cancel()
{
    m_points.clear();
    m_widths.clear();
    m_pointsOffset = 0;
    m_backupFilterStatus.reset();
}

// Predicted points sit at the end of the list, since a real point removes them before it is added.
// Each takes its raw width along, which keeps both lists in step.
void StrokeInput::withdrawPredicted()
{
    while (!m_points.empty() && m_points.back().predict()) {
        m_points.pop_back();
        if (!m_widths.empty())
            m_widths.pop_back();
    }
}

void StrokeInput::clearPredict(bool predict)
{
    if (predict) {
        // Only the first of a run of predictions saves the state; a later one would save values
        // that already contain predicted input.
        if (!m_backupFilterStatus && m_filter) {
            QVariantMap status = m_filter->filterStatus();
            status.insert(kLastPenDate, m_lastPenDate);
            status.insert(kLastPenPoint, m_lastPenPoint);
            m_backupFilterStatus = status;
        }
        return;
    }
    withdrawPredicted();
    if (m_backupFilterStatus) {
        if (m_filter)
            m_filter->setFilterStatus(*m_backupFilterStatus);
        m_lastPenDate = m_backupFilterStatus->value(kLastPenDate).toDouble();
        m_lastPenPoint = m_backupFilterStatus->value(kLastPenPoint).toPointF();
        m_backupFilterStatus.reset();
    }
}

void StrokeInput::addPoint(const QPointF &p, double timestamp, float width, bool checkSame, bool predict)
{
    LinePoint point(p, width, timestamp - m_startPenDate, predict);
    if (!predict)
        withdrawPredicted();
    // The filter and the last pen position have already taken in a sample dropped here, so slow
    // movement still affects the width.
    if (checkSame && !m_points.empty() && QLineF(m_points.back().pos(), p).length() < kSameDistance)
        return;
    const size_t n = m_points.size();
    if (n >= 2) {
        const QPointF a = m_points[n - 2].pos(), b = m_points[n - 1].pos();
        // The joint of the previous point is a uniform cubic B-spline knot. With a (0, 0), b (6,
        // 0) and p (6, 6) it lies at (5, 1), so the curve rounds the corner instead of touching b.
        m_points[n - 1].setJpos((a + 4 * b + p) / 6);
    }
    m_points.push_back(point);
    m_widths.push_back(std::min(width, kMaxRawWidth));
    // Each of the last four pending points gets the 7-tap weighted mean of the raw widths around
    // it; an index outside the list counts as the point's own raw width.
    static constexpr int kWeights[7] = { 1, 2, 4, 16, 4, 2, 1 };
    const int count = int(m_points.size());
    const int total = int(m_widths.size());
    // A new raw width reaches at most three points back, hence the last four. After a steady 6, a
    // new 12 makes its own point (42 + 192 + 84) / 30 = 10.6 and lifts the one before it to 6.8.
    for (int i = std::max(0, count - 4); i < count; ++i) {
        // Raw widths are kept for the whole stroke while settled points are erased, so the offset
        // turns a pending index into a raw one.
        const int k = m_pointsOffset + i;
        double sum = 0;
        for (int d = -3; d <= 3; ++d) {
            const int j = k + d;
            sum += kWeights[d + 3] * double(j >= 0 && j < total ? m_widths[size_t(j)] : m_widths[size_t(k)]);
        }
        m_points[size_t(i)].setWidth(float(sum / 30));
    }
}

int StrokeInput::samplesPerPiece(const QPointF &j0, const QPointF &j1)
{
    // A length of 100 gives 50 samples; short pieces still get 32 and long ones stop at 128.
    return std::clamp(int(std::floor(QLineF(j0, j1).length() / 2)), 32, 128);
}

void StrokeInput::addCurve(const LinePoint &p0, const LinePoint &p1, std::vector<LinePoint> &out)
{
    const QPointF j0 = p0.jpos(), j1 = p1.jpos();
    const QPointF c1 = (2 * p0.pos() + p1.pos()) / 3, c2 = (p0.pos() + 2 * p1.pos()) / 3;
    const float w0 = p0.width(), w1 = p1.width();
    const int n = samplesPerPiece(j0, j1);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const QPointF b = u * u * u * j0 + 3 * t * u * u * c1 + 3 * t * t * u * c2 + t * t * t * j1;
        // The width follows t cubed, so it stays near w0 for most of the piece: from 4 to 12 it is
        // still 5 halfway.
        out.emplace_back(b, float(w0 + t * t * t * (w1 - w0)), 0);
    }
    out.emplace_back(j1, w1, 0);
}

std::optional<StrokeInput::Curves> StrokeInput::calculateSmoothLinePoints()
{
    const int n = int(m_points.size());
    if (n < 2)
        return std::nullopt;
    // The newest points are held back because the next sample can still change their widths and
    // joints. Predicted points are added to that number, so they cannot settle.
    int keep = (m_finishingLine || m_tools.eraserMode) ? 1 : 3;
    for (auto it = m_points.rbegin(); it != m_points.rend() && it->predict(); ++it)
        ++keep;
    Curves curves;
    // With n = 6 and keep = 3 the tail takes the pieces 3-4 and 4-5, and the settled part 0-1, 1-2
    // and 2-3. If nothing can settle, the tail covers the whole list.
    const int s = keep < n ? n - keep + 1 : 1;
    for (int i = s; i < n; ++i)
        addCurve(m_points[size_t(i - 1)], m_points[size_t(i)], curves.tail);
    if (n > keep) {
        for (int j = 1; j <= n - keep; ++j)
            addCurve(m_points[size_t(j - 1)], m_points[size_t(j)], curves.settled);
        // The point where the settled part ends stays at the front, as the start of the next
        // piece.
        m_points.erase(m_points.begin(), m_points.begin() + (n - keep));
        m_pointsOffset += n - keep;
    }
    return curves;
}
