/*
 * Feeds one touch path with both live samples and replayed ones. Each sample is flipped to y-up
 * coordinates, given to m_input for its width, and then recorded in m_history with that width. The
 * history replays a record through the perform methods, which call the same ccTouches methods
 * again, so isInUndoRedo() decides whether a sample is new. A stroke runs began, moved, ended, or
 * is dropped by cancelTempDraw().
 */
#include "drawing/LineDrawer.h"

#include "drawing/DrawAction.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Straight lines may also be vertical (a setting of the general preferences).
const QString kVerticalLineEnable = QStringLiteral("corvane_verticallineenable");

} // namespace

// The parts are built from m_tools and m_input, so those members must stay declared before them.
LineDrawer::LineDrawer()
    : m_input(m_tools)
    , m_renderer(m_tools, m_input)
    , m_history(*this)
{
}

LineDrawer::~LineDrawer() = default;

// Only y changes: with bounds 100 high, y = 30 becomes 70. The origin of the bounds is not used.
QPointF LineDrawer::convertToGL(const QPointF &point, const QRectF &bounds)
{
    return QPointF(point.x(), bounds.height() - point.y());
}

QVariantMap LineDrawer::record(
    const QPointF &point, double timestamp, double force, const QRectF &bounds, float width) const
{
    // The point is stored as it came, in view coordinates, because replay converts it again. The
    // time adjustment goes into the record only; m_input gets the raw timestamp.
    return DrawAction::point(point, timestamp + m_timestampAdjust, force, bounds, width);
}

void LineDrawer::ccTouchesBegan(
    const QPointF &point, double timestamp, double force, const QRectF &bounds, double penSize)
{
    const bool verticalLines = fnd::UserDefaults::standardUserDefaults().boolForKey(kVerticalLineEnable);
    const float width
        = m_input.touchDown(convertToGL(point, bounds), timestamp, force, penSize, verticalLines);
    m_renderer.beginStroke();
    // Undo and redo draw through this method too; recording then would add the replayed stroke to
    // the history a second time.
    if (!m_history.isInUndoRedo())
        m_history.beginAction(record(point, timestamp, force, bounds, width), m_tools);
}

void LineDrawer::ccTouchesMoved(
    const QPointF &point, double timestamp, double force, const QRectF &bounds, double penSize, bool predict)
{
    const float width = m_input.touchMoved(convertToGL(point, bounds), timestamp, force, penSize, predict);
    // Predicted points shape the stroke on screen for a moment but never enter the record.
    if (!predict && !m_history.isInUndoRedo())
        m_history.addMovedPoint(record(point, timestamp, force, bounds, width));
}

void LineDrawer::ccTouchesEnded(
    const QPointF &point, double timestamp, double force, const QRectF &bounds, double penSize)
{
    const float width = m_input.touchEnded(convertToGL(point, bounds), timestamp, force, penSize);
    m_renderer.endEraserTrail();
    if (!m_history.isInUndoRedo())
        m_history.endAction(record(point, timestamp, force, bounds, width));
    if (m_renderer.isTranslucentStrokeOpen()) {
        // Draw first, so that what the last sample added is rendered before the stroke is merged
        // into the drawing.
        draw();
        m_renderer.mergeTranslucentStroke();
    }
}

void LineDrawer::cancelTempDraw()
{
    m_input.cancel();
    m_renderer.endEraserTrail();
    m_history.dropAction();
}

namespace {

struct Sample
{
    QPointF point;
    double timestamp, force, penSize;
    QRectF bounds; // a missing "bounds" is the zero rectangle
};

Sample sampleOf(const QVariantMap &point)
{
    // A missing key reads as 0; a penSize of 0 means that the width is computed again.
    return { point.value(DrawAction::kTouchPoint).toPointF(), point.value(DrawAction::kTimestamp).toDouble(),
        point.value(DrawAction::kForce).toDouble(), point.value(DrawAction::kPenSize).toDouble(),
        point.value(DrawAction::kBounds).toRectF() };
}

} // namespace

void LineDrawer::performBegan(const QVariantMap &point)
{
    const Sample s = sampleOf(point);
    ccTouchesBegan(s.point, s.timestamp, s.force, s.bounds, s.penSize);
}

void LineDrawer::performMoved(const QVariantMap &point)
{
    const Sample s = sampleOf(point);
    ccTouchesMoved(s.point, s.timestamp, s.force, s.bounds, s.penSize, false);
}

void LineDrawer::performEnded(const QVariantMap &point)
{
    const Sample s = sampleOf(point);
    ccTouchesEnded(s.point, s.timestamp, s.force, s.bounds, s.penSize);
}

void LineDrawer::initContext()
{
    m_renderer.initContext();
}

void LineDrawer::finiContext()
{
    m_renderer.finiContext();
}

void LineDrawer::resize(const QSizeF &size)
{
    // A resize keeps what was drawn, as the new base image: undo cannot go behind it.
    if (const std::optional<QImage> kept = m_renderer.resize(size))
        setUiImage(*kept);
}

void LineDrawer::draw()
{
    m_renderer.draw();
}

void LineDrawer::clear()
{
    m_renderer.clearDrawing();
}

void LineDrawer::setUiImage(const QImage &image)
{
    // A new image makes earlier actions meaningless as undo steps, so the history restarts from
    // it, except while the history itself is replaying.
    if (!m_history.isInUndoRedo())
        m_history.restartWithBaseImage(image);
    m_renderer.setImage(image, StrokeRenderer::Layer::Drawing);
}

// Called by the history to put its base image back, so it must leave the history alone.
void LineDrawer::showBaseImage(const QImage &image)
{
    m_renderer.setImage(image, StrokeRenderer::Layer::Drawing);
}
