#pragma once
// The coach-mark tours. A stand-in until the guides are built: no tour ever plays unless a test
// says one does, and a tour asked for is recorded (CallTrace) instead of played.
// It is the panes' coaching counters (CoachingCounters): the application installs it.
// Thread contract: main thread only.
#include "base/views/CoachingCounters.h"

class QString;

class CvCoachTaskManager : public CoachingCounters
{
public:
    static CvCoachTaskManager &sharedInstance();

    // True while a coach-mark tour is on screen.
    bool isPlaying() const { return m_playing; }
    // Stand-in state: a tour is on screen.
    void setPlaying(bool playing) { m_playing = playing; }
    // True for a short while after a coach mark was requested (hints then show without counting).
    bool tempShowCoachMark() const override { return m_tempShow; }
    // Stand-in state: a coach mark was just requested.
    void setTempShowCoachMark(bool on) { m_tempShow = on; }
    // The counter of files added to the library (the import tour reads it).
    int taskAddFileCount() const { return m_addFileCount; }
    void setTaskAddFileCount(int count) { m_addFileCount = count; }
    int taskViewEvernoteAuthCount() const { return m_evernoteAuthCount; }
    void setTaskViewEvernoteAuthCount(int count) { m_evernoteAuthCount = count; }
    // The counters of highlights made in PDF books and of sketch highlights (kept in memory by
    // the stand-in; each setting is recorded).
    int taskPDFHighlightCount() const { return m_pdfHighlightCount; }
    void setTaskPDFHighlightCount(int count);
    int taskEPUBHighlightCount() const { return m_epubHighlightCount; }
    void setTaskEPUBHighlightCount(int count);
    int taskHighlightSketchCount() const { return m_highlightSketchCount; }
    void setTaskHighlightSketchCount(int count);

    // The five tours of the user guide menu; each plays one coach-mark tour.
    void showCoachMarkImportBookAndOpen();
    void showCoachMarkHighlightAndVellorance();
    void showCoachMarkEditCard();
    void showCoachMarkOutlineAndMindmap();
    void showCoachMarkFlashcards();

    // A coach mark (a tip sheet) was shown: its time and a count raised by one are kept in the
    // user defaults "corvane_coachmark_showtime" and "corvane_coachmark_showcount", by name.
    void showCoachMark(const QString &name) override;
    // The counter of `task` rises by one (through its setter, so the recorded settings show it).
    void raiseCount(CoachingTask task) override;
    int count(CoachingTask task) const override;
    // How often the coach mark was shown (0: never).
    int coachMarkShowCount(const QString &name) const;

    // Titles the user gave notes (the reader's title command and the note line raise it).
    int taskNoteTitleCount() const { return m_noteTitleCount; }
    void setTaskNoteTitleCount(int count) { m_noteTitleCount = count; }
    // Comments added on the note line, and page notes made beside the page (each setting is
    // recorded).
    int taskNoteCommentCount() const { return m_noteCommentCount; }
    void setTaskNoteCommentCount(int count);
    int taskVelloranceCount() const { return m_velloranceCount; }
    void setTaskVelloranceCount(int count);
    // Display modes of the study workspace the user stayed in for a while.
    int taskDisplayModeChangeCount() const { return m_displayModeChangeCount; }
    void setTaskDisplayModeChangeCount(int count) { m_displayModeChangeCount = count; }
    // Selections the user dragged onto notes.
    int taskDragToNoteCount() const { return m_dragToNoteCount; }
    void setTaskDragToNoteCount(int count) { m_dragToNoteCount = count; }
    // The counter of outline rows moved a level out (kept in memory by the stand-in).
    int taskOutlineSwipeCount() const { return m_outlineSwipeCount; }
    void setTaskOutlineSwipeCount(int count) { m_outlineSwipeCount = count; }
    // Fold zooms of the outline that changed its remembered scale (kept in memory by the stand-in).
    int taskOutlinePinchCount() const { return m_outlinePinchCount; }
    void setTaskOutlinePinchCount(int count) { m_outlinePinchCount = count; }
    // Outline rows the user dragged to another place (kept in memory by the stand-in).
    int taskOutlineDragCount() const { return m_outlineDragCount; }
    void setTaskOutlineDragCount(int count) { m_outlineDragCount = count; }
    // Map nodes dropped onto other nodes, and map roots dragged to another place (kept in memory
    // by the stand-in).
    int taskMindMapAddChildCount() const { return m_mindMapAddChildCount; }
    void setTaskMindMapAddChildCount(int count) { m_mindMapAddChildCount = count; }
    int taskMindMapMoveCount() const { return m_mindMapMoveCount; }
    void setTaskMindMapMoveCount(int count) { m_mindMapMoveCount = count; }
    int taskOutlineWriteCount() const { return m_outlineWriteCount; }
    void setTaskOutlineWriteCount(int count) { m_outlineWriteCount = count; }
    // Outlines and mind maps the notebook pane made to show (kept in memory by the stand-in).
    int taskViewOutlineCount() const { return m_viewOutlineCount; }
    void setTaskViewOutlineCount(int count) { m_viewOutlineCount = count; }
    int taskViewMindMapCount() const { return m_viewMindMapCount; }
    void setTaskViewMindMapCount(int count) { m_viewMindMapCount = count; }
    // Hashtags the user created in the hashtag editor (kept in memory by the stand-in).
    int taskNewHashtagCount() const { return m_newHashtagCount; }
    void setTaskNewHashtagCount(int count) { m_newHashtagCount = count; }

private:
    CvCoachTaskManager() = default;
    bool m_playing = false;
    bool m_tempShow = false;
    int m_addFileCount = 0;
    int m_evernoteAuthCount = 0;
    int m_pdfHighlightCount = 0;
    int m_epubHighlightCount = 0;
    int m_highlightSketchCount = 0;
    int m_noteTitleCount = 0;
    int m_noteCommentCount = 0;
    int m_velloranceCount = 0;
    int m_dragToNoteCount = 0;
    int m_outlineSwipeCount = 0;
    int m_outlinePinchCount = 0;
    int m_outlineDragCount = 0;
    int m_mindMapAddChildCount = 0;
    int m_mindMapMoveCount = 0;
    int m_outlineWriteCount = 0;
    int m_viewOutlineCount = 0;
    int m_viewMindMapCount = 0;
    int m_displayModeChangeCount = 0;
    int m_newHashtagCount = 0;
};
