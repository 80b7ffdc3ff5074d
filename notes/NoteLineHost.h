#pragma once
// What the note line asks of the reader pane that holds it: the active reader's view (the cards'
// anchors are given in it), the reader's focus note, its forum, sync and drawing modes, whether the
// pane shows the column, and the bars and page notes the column's gestures ask for (whether a note
// may be edited it asks of NoteEditability, the coaching counters of CoachingCounters). The reader
// pane of the study workspace implements it; the note line holds it weakly (the pane owns the note
// line), since nothing under study/ may include it.
// Thread contract: main thread only.
#include <QPointF>
#include <QString>

#include <memory>

class CvBookNote;
class CvInputSuggestionController;

namespace ui {
class View;
}

class NoteLineHost
{
public:
    virtual ~NoteLineHost() = default;

    // The active reader's view, null while no reader shows a document.
    virtual ui::View *noteLineReaderView() const = 0;
    // The noteid of the active reader's focus note, empty when none.
    virtual QString noteLineFocusNoteId() const = 0;
    // The reader shows the notebook's discussion: every note card shows, titled or not.
    virtual bool noteLineForumMode() const = 0;
    // The reader draws the book into a file: cards move without animation.
    virtual bool noteLineSyncMode() const = 0;
    // Non-zero while the pane shows the note line column (its note mode).
    virtual int noteLineNotemode() const = 0;
    // The reader draws with a pen (its drawing editor takes the strokes): the column's gestures
    // wait.
    virtual bool noteLineDrawingMode() const = 0;

    // ---- What inline comment editing asks (defaults: a pane without a reader) ----------------
    // The active reader's notebook id, empty when none.
    virtual QString noteLineCurrTopicId() const { return {}; }
    // The author the active reader stamps on an edit of the note, empty when none.
    virtual QString noteLineAuthorOfEdit(const CvBookNote &note) const
    {
        (void)note;
        return {};
    }
    // The active reader lists the note line's entries at once (no parameters).
    virtual void noteLineRefreshNow() { }
    // The active reader lists them after `delay` seconds (no parameters).
    virtual void noteLineRefreshAsync(double delay) { (void)delay; }
    // The active reader drops its focus note when it is empty (and forgets it).
    virtual void noteLineDropEmptyFocusNote() { }
    // The one suggestion list of the process, kept by the pane; null when there is none.
    virtual std::shared_ptr<CvInputSuggestionController> noteLineSuggestionController() const
    {
        return nullptr;
    }
    // ---- What the column's gestures ask (defaults: a pane without a reader) -------------------
    // The reader pane shows or hides its bars.
    virtual void noteLineToggleBar() { }
    // The active reader makes a page note of the current notebook at a point in window
    // coordinates (the page under that height); null when it made none.
    virtual std::shared_ptr<CvBookNote> noteLineAddPageNote(const QPointF &windowPoint)
    {
        (void)windowPoint;
        return nullptr;
    }
};
