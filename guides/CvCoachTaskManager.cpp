/*
 * Keeps two separate kinds of figures about coaching: counters per task, held in members, and the
 * last time and number of showings per coach mark name, held in the user defaults. raiseCount()
 * reads a counter and passes the next value to that task's setter, and count() reads it back.
 * showCoachMark() updates the stored figures, and coachMarkShowCount() reads them. The methods
 * named after a particular coach mark record a call trace and change neither kind.
 */
#include "guides/CvCoachTaskManager.h"

#include "base/CallTrace.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"

namespace {
// Each key holds one dictionary from coach mark name to value. The keys are stored with the user's
// settings, so renaming one would make the counts or times already saved unreachable.
const QString kShowTimeKey = QStringLiteral("corvane_coachmark_showtime");
const QString kShowCountKey = QStringLiteral("corvane_coachmark_showcount");
} // namespace

// The manager is built on the first call, and later calls return the same object, so its counters
// are shared by all callers. C++ makes the construction itself thread-safe, but not the later use
// of the counters.
CvCoachTaskManager &CvCoachTaskManager::sharedInstance()
{
    static CvCoachTaskManager manager;
    return manager;
}

// Leaves a trace entry and nothing else: the stored time and count change in showCoachMark(). The
// four methods below work the same way.
void CvCoachTaskManager::showCoachMarkImportBookAndOpen()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkImportBookAndOpen"));
}

void CvCoachTaskManager::showCoachMarkHighlightAndVellorance()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkHighlightAndVellorance"));
}

void CvCoachTaskManager::showCoachMarkEditCard()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkEditCard"));
}

void CvCoachTaskManager::showCoachMarkOutlineAndMindmap()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkOutlineAndMindmap"));
}

void CvCoachTaskManager::showCoachMarkFlashcards()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkFlashcards"));
}

// Sets the counter to an absolute value rather than adding to it, and records the new value.
// raiseCount() gets its increment by passing the current value plus one.
void CvCoachTaskManager::setTaskPDFHighlightCount(int count)
{
    m_pdfHighlightCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskPDFHighlightCount:"),
        { { QStringLiteral("count"), count } });
}

void CvCoachTaskManager::setTaskEPUBHighlightCount(int count)
{
    m_epubHighlightCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskEPUBHighlightCount:"),
        { { QStringLiteral("count"), count } });
}

void CvCoachTaskManager::setTaskHighlightSketchCount(int count)
{
    m_highlightSketchCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskHighlightSketchCount:"),
        { { QStringLiteral("count"), count } });
}

void CvCoachTaskManager::setTaskNoteCommentCount(int count)
{
    m_noteCommentCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskNoteCommentCount:"),
        { { QStringLiteral("count"), count } });
}

// This counter belongs to CoachingTask::PageNote, in raiseCount() as well as in count(), though
// the names differ.
void CvCoachTaskManager::setTaskVelloranceCount(int count)
{
    m_velloranceCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskVelloranceCount:"),
        { { QStringLiteral("count"), count } });
}

// The defaults store whole dictionaries, so each one is read, changed for this name and put back;
// the entries of other names are kept. The time is overwritten, so just the latest showing is
// known, while the count goes up.
void CvCoachTaskManager::showCoachMark(const QString &name)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    QVariantMap times = defaults.dictionaryForKey(kShowTimeKey);
    times.insert(name, fnd::Clock::now());
    defaults.setObject(times, kShowTimeKey);
    QVariantMap counts = defaults.dictionaryForKey(kShowCountKey);
    // A name not yet in the dictionary gives an invalid QVariant, which toInt() turns into 0, so
    // the first showing stores 1 and the second 2.
    counts.insert(name, counts.value(name).toInt() + 1);
    defaults.setObject(counts, kShowCountKey);
}

// Reads the defaults afresh on each call, so it sees what showCoachMark() has just stored. A name
// that was never shown gives 0.
int CvCoachTaskManager::coachMarkShowCount(const QString &name) const
{
    return fnd::UserDefaults::standardUserDefaults().dictionaryForKey(kShowCountKey).value(name).toInt();
}

// Goes through the setters instead of changing the members directly, so a raise takes the same
// path as setting a count: with two PDF highlights counted, it calls setTaskPDFHighlightCount(3).
// The switch has no default, so compilers can warn about a task without a case; a value outside
// the enumeration changes nothing.
void CvCoachTaskManager::raiseCount(CoachingTask task)
{
    switch (task) {
    case CoachingTask::PDFHighlight:
        setTaskPDFHighlightCount(m_pdfHighlightCount + 1);
        return;
    case CoachingTask::EPUBHighlight:
        setTaskEPUBHighlightCount(m_epubHighlightCount + 1);
        return;
    case CoachingTask::HighlightSketch:
        setTaskHighlightSketchCount(m_highlightSketchCount + 1);
        return;
    case CoachingTask::NoteTitle:
        setTaskNoteTitleCount(m_noteTitleCount + 1);
        return;
    case CoachingTask::NoteComment:
        setTaskNoteCommentCount(m_noteCommentCount + 1);
        return;
    case CoachingTask::PageNote:
        setTaskVelloranceCount(m_velloranceCount + 1);
        return;
    case CoachingTask::DragToNote:
        setTaskDragToNoteCount(m_dragToNoteCount + 1);
        return;
    case CoachingTask::OutlineSwipe:
        setTaskOutlineSwipeCount(m_outlineSwipeCount + 1);
        return;
    case CoachingTask::OutlinePinch:
        setTaskOutlinePinchCount(m_outlinePinchCount + 1);
        return;
    case CoachingTask::OutlineDrag:
        setTaskOutlineDragCount(m_outlineDragCount + 1);
        return;
    case CoachingTask::MindMapAddChild:
        setTaskMindMapAddChildCount(m_mindMapAddChildCount + 1);
        return;
    case CoachingTask::MindMapMove:
        setTaskMindMapMoveCount(m_mindMapMoveCount + 1);
        return;
    case CoachingTask::OutlineWrite:
        setTaskOutlineWriteCount(m_outlineWriteCount + 1);
        return;
    case CoachingTask::ViewOutline:
        setTaskViewOutlineCount(m_viewOutlineCount + 1);
        return;
    case CoachingTask::ViewMindMap:
        setTaskViewMindMapCount(m_viewMindMapCount + 1);
        return;
    case CoachingTask::NewHashtag:
        setTaskNewHashtagCount(m_newHashtagCount + 1);
        return;
    case CoachingTask::AddFile:
        setTaskAddFileCount(m_addFileCount + 1);
        return;
    // The setter's name has a "View" that neither the task nor the member has; the counter is the
    // one count() returns for EvernoteAuth.
    case CoachingTask::EvernoteAuth:
        setTaskViewEvernoteAuthCount(m_evernoteAuthCount + 1);
        return;
    }
}

// Must pair each task with the same member as raiseCount(), although the cases stand in a
// different order. A new task needs a case in both, or its raises will not show up here.
int CvCoachTaskManager::count(CoachingTask task) const
{
    switch (task) {
    case CoachingTask::PDFHighlight:
        return m_pdfHighlightCount;
    case CoachingTask::EPUBHighlight:
        return m_epubHighlightCount;
    case CoachingTask::HighlightSketch:
        return m_highlightSketchCount;
    case CoachingTask::NoteTitle:
        return m_noteTitleCount;
    case CoachingTask::NoteComment:
        return m_noteCommentCount;
    case CoachingTask::PageNote:
        return m_velloranceCount;
    case CoachingTask::DragToNote:
        return m_dragToNoteCount;
    case CoachingTask::OutlineSwipe:
        return m_outlineSwipeCount;
    case CoachingTask::OutlineWrite:
        return m_outlineWriteCount;
    case CoachingTask::ViewOutline:
        return m_viewOutlineCount;
    case CoachingTask::ViewMindMap:
        return m_viewMindMapCount;
    case CoachingTask::NewHashtag:
        return m_newHashtagCount;
    case CoachingTask::AddFile:
        return m_addFileCount;
    case CoachingTask::EvernoteAuth:
        return m_evernoteAuthCount;
    case CoachingTask::OutlinePinch:
        return m_outlinePinchCount;
    case CoachingTask::OutlineDrag:
        return m_outlineDragCount;
    case CoachingTask::MindMapAddChild:
        return m_mindMapAddChildCount;
    case CoachingTask::MindMapMove:
        return m_mindMapMoveCount;
    }
    // Reached when the value matches no case, such as a number cast to CoachingTask; such a task
    // counts as never done.
    return 0;
}
