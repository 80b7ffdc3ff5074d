#pragma once
// What the note line asks of the reader pane that holds it: the active reader's view (the cards'
// anchors are given in it), the reader's focus note, its forum, sync and drawing modes, whether the
// pane shows the column, and the bars and page notes the column's gestures ask for (whether a note
// may be edited it asks of NoteEditability, the coaching counters of CoachingCounters). The reader
// pane of the study workspace implements it; the note line holds it weakly (the pane owns the note
// line), since nothing under study/ may include it.
// Thread contract: main thread only.
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CvBookNote;
class CvInputSuggestionController;

namespace fnd {
class Operation;
}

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

    // ---- What the cards ask ------------------------------------------------------------------
    // The active reader focuses the note (a tap on its card).
    virtual void noteLineSetFocusNote(const std::shared_ptr<CvBookNote> &note) = 0;
    // The active reader goes to page `pageNo` (1-based) of its PDF.
    virtual void noteLineOpenPdfPage(int pageNo) = 0;
    // A page of the active reader's PDF as stored: its crop box size and its rotation (a multiple
    // of 90, 360 counting as 0). None without a PDF or for a number outside its pages.
    struct PdfPageBox
    {
        QSizeF cropSize;
        int rotation = 0;
    };
    virtual std::optional<PdfPageBox> noteLinePdfPage(int pageNo) const = 0;
    // Renders page `pageNo` of the active reader's PDF whole into an image of `pixels` and hands
    // it to `done` on the main thread: on the link queue, or before the call returns while the
    // reader draws the book into a file. `done` gets a null image when nothing was rendered.
    virtual void noteLineRenderPdfPage(
        int pageNo, const QSizeF &pixels, std::function<void(const QImage &)> done)
        = 0;
    // Queues a card's render on the reader pane's serial link queue (one operation at a time).
    virtual void noteLineAddLinkOperation(const std::shared_ptr<fnd::Operation> &operation) = 0;
    // The in-app browser shows over the workspace.
    virtual bool noteLineBrowserShown() const = 0;
    // Author id -> {"shortName": ...} of the current notebook's participants.
    virtual QVariantMap noteLineUserGroupMap() const = 0;

    // ---- What inline comment editing asks ----------------------------------------------------
    // The active reader's notebook id, empty when none.
    virtual QString noteLineCurrTopicId() const = 0;
    // The author the active reader stamps on an edit of the note, empty when none.
    virtual QString noteLineAuthorOfEdit(const CvBookNote &note) const = 0;
    // The active reader lists the note line's entries at once (no parameters).
    virtual void noteLineRefreshNow() = 0;
    // The active reader lists them after `delay` seconds (no parameters).
    virtual void noteLineRefreshAsync(double delay) = 0;
    // The active reader drops its focus note when it is empty (and forgets it).
    virtual void noteLineDropEmptyFocusNote() = 0;
    // The one suggestion list of the process, kept by the pane; null when there is none.
    virtual std::shared_ptr<CvInputSuggestionController> noteLineSuggestionController() const = 0;
    // ---- What the column's gestures ask -------------------------------------------------------
    // The reader pane shows or hides its bars.
    virtual void noteLineToggleBar() = 0;
    // The active reader makes a page note of the current notebook at a point in window
    // coordinates (the page under that height); null when it made none.
    virtual std::shared_ptr<CvBookNote> noteLineAddPageNote(const QPointF &windowPoint) = 0;
};
