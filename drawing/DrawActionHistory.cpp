/*
 * Records finished strokes as action maps and drives them again through the Performer, either at
 * once or spread over time. The stroke being recorded lives in m_current until endAction moves it
 * into m_list; m_index counts the applied actions from the front, so the entries from m_index on
 * are the redo tail. Undo and redo repaint from the base image up to the new index. A replay puts
 * its own list into m_list, so the recorded history is gone once it has run.
 */
#include "drawing/DrawActionHistory.h"

#include "drawing/DrawAction.h"
#include "platform/foundation/Clock.h"

namespace {

double timeOf(const QVariant &point)
{
    return point.toMap().value(DrawAction::kTimestamp).toDouble();
}

// A flag of a recorded or stored action: any non-zero number is YES.
bool flag(const QVariant &value)
{
    return value.toDouble() != 0;
}

} // namespace

DrawActionHistory::DrawActionHistory(Performer &performer)
    : m_performer(performer)
{
}

// The tools are captured when the stroke starts, so changing them before its end does not alter
// the record. An unfinished action still held in m_current is replaced.
void DrawActionHistory::beginAction(const QVariantMap &startPoint, const StrokeTools &tools)
{
    m_current = QVariantMap { { DrawAction::kStartPoint, startPoint },
        { DrawAction::kMovedPoints, QVariantList() }, { DrawAction::kLineWidth, tools.lineWidth },
        { DrawAction::kEraserWidth, tools.eraserWidth }, { DrawAction::kEraserMode, tools.eraserMode },
        { DrawAction::kInvarWidth, tools.invarWidth }, { DrawAction::kStraightMode, tools.straightMode },
        { DrawAction::kBrushColor, tools.brushColor }, { DrawAction::kBackColor, tools.backColor } };
}

void DrawActionHistory::addMovedPoint(const QVariantMap &point)
{
    // Samples that arrive with no action begun, for instance after dropAction(), are ignored.
    if (!m_current)
        return;
    QVariantList moved = m_current->value(DrawAction::kMovedPoints).toList();
    moved.append(point);
    m_current->insert(DrawAction::kMovedPoints, moved);
}

void DrawActionHistory::endAction(const QVariantMap &endPoint)
{
    if (!m_current)
        return;
    m_current->insert(DrawAction::kEndPoint, endPoint);
    if (m_index > m_list.size())
        m_index = m_list.size();
    // With five actions undone to index 3, the actions at 3 and 4 go, the new one is appended, and
    // list size and index are both 4.
    while (m_index < m_list.size())
        m_list.removeLast();
    m_list.append(*m_current);
    ++m_index;
    m_current.reset();
}

void DrawActionHistory::setUndoList(const QVariantList &actions)
{
    m_list = actions;
    m_index = m_list.size();
}

// m_current is left alone, so a stroke in progress at this moment still becomes the first action
// of the new history.
void DrawActionHistory::restartWithBaseImage(const QImage &image)
{
    m_baseImage = image;
    m_list.clear();
    m_index = 0;
}

// A missing width reads as 0 and a missing flag as false, while a missing or invalid colour keeps
// the one in base.
StrokeTools DrawActionHistory::toolsOf(const QVariantMap &action, const StrokeTools &base)
{
    StrokeTools tools = base;
    tools.lineWidth = action.value(DrawAction::kLineWidth).toDouble();
    tools.eraserWidth = action.value(DrawAction::kEraserWidth).toDouble();
    tools.eraserMode = flag(action.value(DrawAction::kEraserMode));
    tools.setInvarWidth(flag(action.value(DrawAction::kInvarWidth)));
    tools.straightMode = flag(action.value(DrawAction::kStraightMode));
    const QColor brush = action.value(DrawAction::kBrushColor).value<QColor>();
    if (brush.isValid())
        tools.brushColor = brush;
    const QColor back = action.value(DrawAction::kBackColor).value<QColor>();
    if (back.isValid())
        tools.backColor = back;
    return tools;
}

void DrawActionHistory::perfDrawAction(const QVariantMap &action)
{
    m_performer.applyTools(toolsOf(action, m_performer.currentTools()));
    m_performer.performBegan(action.value(DrawAction::kStartPoint).toMap());
    for (const QVariant &point : action.value(DrawAction::kMovedPoints).toList())
        m_performer.performMoved(point.toMap());
    m_performer.performEnded(action.value(DrawAction::kEndPoint).toMap());
}

void DrawActionHistory::redrawTo(qint64 index)
{
    // Each redrawn action applies its own tools, so the user's are kept aside and put back at the
    // end.
    const StrokeTools saved = m_performer.currentTools();
    // While this is set the caller skips recording; otherwise the strokes fed below would be added
    // to the very list being walked.
    m_inUndoRedo = true;
    m_index = index;
    m_performer.showBaseImage(m_baseImage);
    for (qint64 i = 0; i < m_index && i < m_list.size(); ++i) {
        perfDrawAction(m_list.at(i).toMap());
        // Whatever the stroke left pending is finished before the next action changes the tools.
        m_performer.settle();
    }
    m_inUndoRedo = false;
    m_performer.applyTools(saved);
}

void DrawActionHistory::undo()
{
    if (canUndo())
        redrawTo(m_index - 1);
}

void DrawActionHistory::redo()
{
    if (canRedo())
        redrawTo(m_index + 1);
}

void DrawActionHistory::playDrawActionList(const QVariantList &actions, double timestamp)
{
    // A running replay must end first, or m_backupInfo would save that replay's tools instead of
    // the user's.
    stopPlayDrawActionList();
    m_inUndoRedo = true;
    m_list = actions;
    m_index = 0;
    m_backupInfo = m_performer.currentTools();
    m_performer.showBaseImage(m_baseImage);
    m_performer.clearTranslucentLayer();
    // Draws at once what was recorded from 0 up to timestamp, so a replay can start in the middle
    // of a sketch.
    runDrawActionListFromTime(0, timestamp);
    m_lastTimeStamp = timestamp;
    m_lastDate = fnd::Clock::now();
}

bool DrawActionHistory::runDrawActionList()
{
    if (!isDrawActionPlaying())
        return false;
    const QDateTime now = fnd::Clock::now();
    const double from = m_lastTimeStamp;
    // Milliseconds of wall clock become seconds of recording: 50 ms after a step that ended at
    // 2.0, end is 2.05.
    const double end = from + m_lastDate.msecsTo(now) / 1000.0;
    // Answering true leaves the replay state in place; it is stopPlayDrawActionList that ends it
    // and restores the tools.
    if (runDrawActionListFromTime(from, end))
        return true;
    m_lastTimeStamp = end;
    m_lastDate = now;
    return false;
}

bool DrawActionHistory::runDrawActionListFromTime(double from, double end)
{
    // The range is half open so that adjoining steps feed a point once: with [2, 2.05) and [2.05,
    // 2.1), a point at 2.05 belongs to the second.
    const auto within = [from, end](double t) { return from <= t && t < end; };
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        const QVariantMap action = m_list.at(i).toMap();
        const QVariant start = action.value(DrawAction::kStartPoint);
        if (within(timeOf(start))) {
            m_performer.applyTools(toolsOf(action, m_performer.currentTools()));
            m_performer.performBegan(start.toMap());
        }
        for (const QVariant &point : action.value(DrawAction::kMovedPoints).toList())
            if (within(timeOf(point)))
                m_performer.performMoved(point.toMap());
        const QVariant endPoint = action.value(DrawAction::kEndPoint);
        if (within(timeOf(endPoint))) {
            m_performer.performEnded(endPoint.toMap());
            m_performer.settle();
        }
        // The replay is over only once the last end point lies before this step. An end at 3.0 is
        // fed in [2.98, 3.03), which answers false; the next step, from 3.03, answers true.
        if (i == m_list.size() - 1 && timeOf(endPoint) < from)
            return true;
    }
    return m_list.isEmpty();
}

void DrawActionHistory::stopPlayDrawActionList()
{
    // Without this guard, a call outside a replay would clear the recorded undo list below.
    if (!isDrawActionPlaying())
        return;
    m_lastDate = QDateTime();
    if (m_backupInfo)
        m_performer.applyTools(*m_backupInfo);
    m_list.clear();
    m_backupInfo.reset();
    m_inUndoRedo = false;
}
