#pragma once
// Making highlight notes from the reader's PDF selection: the creation core (a note of the
// selection's request, drawn at once on the visible pages it covers, focused, stored as one undo
// step "newNote"), its callers (a highlight with its note menu, a picture highlight of one
// rectangle, the note a selection dragged into a note makes), and the follow-ups that run after a
// new note exists: the merge into the bare title focused in the notebook pane, the book's upload
// check, and the start of editing its card in the note line.
//
// A note the store did not keep is reported: a busy or locked store keeps it pending for the next
// save (it stays, announced); any other failure rolled the note back, so it leaves the pages and
// the focus and its announcement is cancelled.
//
// Deferred work runs on fnd::DelayedCalls with the reader as target and the step's name as action,
// so the reader cancels all of it when it closes its book or dies.
// Thread contract: main thread only.
#include "base/SelectionPiece.h"
#include "base/views/StudyWorkspaceState.h"
#include "pdf/view/_PDF_Selection.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class CommitResult;
class CvBookNote;
class PDFPageView;
class PdfModel;
class QVariant;
class ReaderNotebookPane;
class ReaderPane;
class SelectionModel;

class HighlightMaker
{
public:
    // What making a note asks of the reader.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The open document's engine handle (null: none), its pages, and whether it is an EPUB.
        virtual PdfModel *pdfHandle() const = 0;
        virtual int pageCount() const = 0;
        virtual bool isEpub() const = 0;
        // The open book's identity as notes name it and the notebook it is read in.
        virtual QString bookMd5() const = 0;
        virtual QString topicId() const = 0;
        // The target of the deferred steps and the poster of the announcements: the reader.
        virtual const void *sender() const = 0;
        // The request the current selection keeps (its corrected corners).
        virtual _PDF_Selection selectionRequest() const = 0;
        // Makes `pieces` the selection as they are (no request behind them), its request corrected.
        virtual void setSelectionPieces(const SelectionPieces &pieces, bool textMode) = 0;
        // Shows the selection on the visible pages.
        virtual void showSelection() = 0;
        // The page views of the page containers on screen.
        virtual QList<PDFPageView *> pageViews() const = 0;
        // The focus note and its change (with all a focus change asks of the reader).
        virtual std::shared_ptr<CvBookNote> focusNote() const = 0;
        virtual void setFocusNote(std::shared_ptr<CvBookNote> note) = 0;
        virtual void openNoteMenu(const std::shared_ptr<CvBookNote> &note) = 0;
        // An alert over the reader (an empty selection, a failed save).
        virtual void showAlert(const QString &message) = 0;
        // The pane around the reader (null: none), the notebook pane host (null: none) and the
        // workspace's display mode.
        virtual std::shared_ptr<ReaderPane> pane() const = 0;
        virtual ReaderNotebookPane *notebookPane() const = 0;
        virtual StudyDisplayMode displayMode() const = 0;
        // The once per opened book upload check of its file, asked for half a second from now.
        virtual void checkBookUploadLater() = 0;
    };

    HighlightMaker(SelectionModel &selection, std::unique_ptr<Reader> reader);
    ~HighlightMaker();

    // Creates a note from the current selection with all its follow-ups; its note menu opens
    // unless corvane_nomenuonnewhighlight (sender: the gesture or command, may be null).
    void highlight(const QVariant &sender);
    // A picture highlight of one rectangle (page coordinates) on one page; the new focus note or
    // null (a page the document lacks makes nothing).
    std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &rect, int pageNo);
    // The note a selection dragged into a note makes (no merge check); null when none was made.
    std::shared_ptr<CvBookNote> highlightFromSelection();
    // The creation core (the emphasis command calls it directly).
    void highlightInner();
    // Gives a new note its mind-map place a little left of and below the middle of the notebook
    // pane's visible map, only while the workspace shows document and notebook side by side.
    void initMindmapPosition(const std::shared_ptr<CvBookNote> &note);
    // The merge of a new note into the bare title focused in the notebook pane ({new note, focused
    // note}), under corvane_mergetotitle while the notebook shows beside the document (or the note
    // line beside it); one undo step "AppendHighlight".
    void delayCheckMergeToFocusNote(const QList<std::shared_ptr<CvBookNote>> &notes);
    // A new highlight takes an empty note's place: its mind-map position, title, links and
    // comments, and the links of other notes to it. The old note is left without links and
    // comments but is not deleted.
    static void takeNotePlace(CvBookNote &made, CvBookNote &old);
    // The note line starts editing the focus note's card while it is shown.
    void delayAutoStartMarginEditing();

private:
    // The runs of highlight() and highlightWithRect() after the creation core.
    void scheduleHighlightFollowUps();
    // After the creation core committed: a note not stored is reported (see above).
    void checkNewNoteSaved(const std::shared_ptr<CvBookNote> &note, const CommitResult &result);

    SelectionModel &m_selection;
    std::unique_ptr<Reader> m_reader;
    // True only while highlightFromSelection runs: no merge check then.
    bool m_inHighlightFromSelection = false;
};
