#pragma once
// The gestures that make and change the reader's PDF selection, fed the reader's recognisers as
// they begin, move and end:
// - the drag out: a press on the selection hands it to a drag out of the window, and the gesture
//   does nothing else until its next press;
// - the selection pan: a drag that takes an end of the selection (or of the focus note's selection
//   while that note may be edited) and moves it; away from any end it selects the word under the
//   touch and takes that word's end. A note's new range is committed as one undo step when the
//   drag ends;
// - press and sweep (the long press and the highlight pan): a selection grows from the press point
//   and, once it changed, becomes a note when the sweep ends.
//
// Drag state lives in state(): which end moves (selType), the offset between the touch and that end,
// and for a note its range when the drag began, kept until the next drag begins.
//
// Two coordinate systems meet here: view coordinates of a page view (y downward) and page
// coordinates of one page (y upward, the page rotation applied). Everything kept in the selection
// and in notes is in page coordinates; touches are converted at the page view. Every step does
// nothing while no PDF is open.
// Thread contract: main thread only, like the recognisers that call in.
#include "base/SelectionPiece.h"
#include "reader/SelectState.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class CvBookNote;
class PDFPageScrollView;
class PDFPageView;
class PdfModel;
class QVariant;
class SelectionModel;
namespace ui {
class GestureRecognizer;
class View;
} // namespace ui

class SelectionGestures
{
public:
    // What the gestures ask of the reader whose pages they act on.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The reader's view (null before it is loaded) and the page container under a point of it
        // (between two pages, the current one; null for none).
        virtual ui::View *view() const = 0;
        virtual std::shared_ptr<PDFPageScrollView> containerAt(const QPointF &point) const = 0;
        // The page views of the page containers on screen.
        virtual QList<PDFPageView *> pageViews() const = 0;
        // The open document's engine handle (null: none) and the poster of the reader's
        // notifications.
        virtual PdfModel *pdfHandle() const = 0;
        virtual const void *sender() const = 0;
        // The focus note and its change (with all a focus change asks of the reader).
        virtual std::shared_ptr<CvBookNote> focusNote() const = 0;
        virtual void setFocusNote(std::shared_ptr<CvBookNote> note) = 0;
        virtual bool isNoteEditable(const CvBookNote *note) const = 0;
        // The highlight tool (0 select, 1 text, 2 area, 3 lasso) and the whole-word setting.
        virtual int highlightMode() const = 0;
        virtual bool wholeWord() const = 0;
        virtual bool isOverText(int page, const QPointF &point) const = 0;
        // The reader's selection made and shown: the word or square at a page point, the pieces of
        // a request (null clears it), and showing what it holds on the pages.
        virtual void selectAt(int page, const QPointF &point) = 0;
        virtual void select(const _PDF_Selection *request, bool textMode, bool wholeWord) = 0;
        virtual void showSelection() = 0;
        // The request a note keeps of `pieces` (see BookViewController::findCorrectSelection).
        virtual _PDF_Selection correctedRequest(
            const SelectionPieces &pieces, bool textMode, int selType) const = 0;
        // Menus: all of them hidden while an end moves; the selection's, or the note's, after.
        virtual void hideMenus() = 0;
        virtual void openSelectionMenu() = 0;
        virtual void openNoteMenu(const std::shared_ptr<CvBookNote> &note) = 0;
        // The visible pages take their notes from the store again and redraw them.
        virtual void reloadPageNotes() = 0;
        // RefreshHighlights a tenth of a second from now (a later request replaces a pending one).
        virtual void refreshHighlightsLater() = 0;
        // The notebook the reader reads in.
        virtual QString topicId() const = 0;
        // Makes a note of the selection with all its follow-ups (`sender`: the gesture).
        virtual void highlight(const QVariant &sender) = 0;
    };

    SelectionGestures(SelectionModel &selection, std::unique_ptr<Reader> reader);
    ~SelectionGestures();

    // The selection being made or changed: its request, the end a drag moves, the note it changes.
    const _SelectState &selState() const { return m_selState; }
    _SelectState &selState() { return m_selState; }

    // ---- What a touch takes hold of ----------------------------------------------------------
    // 0, 1 (the touch grabs the start) or 2 (the end) of the list `selList`.
    static int willModifySelection(
        const QPointF &point, qint64 pageNo, PDFPageView *inView, const SelectionPieces &selList);
    // What a drag starting at `point` (page view coordinates) on page `pageNo` takes hold of:
    // ret 1 (the start) or 2 (the end) when it grabs an end of the current selection or, failing
    // that, of the focus note's selection while that note may be edited, with that selection list
    // and the note (null for the current selection); ret 0 grabs nothing.
    struct SelectionGrab
    {
        qint64 ret = 0;
        SelectionPieces selLst;
        std::shared_ptr<CvBookNote> note;
    };
    SelectionGrab willModifySelection(const QPointF &point, qint64 pageNo, PDFPageView *inView) const;
    // Whether the one touch of `recognizer` grabs an end of the focus note's selection (of the
    // current selection while no note is focused) on a visible page.
    bool grabsFocusNoteEnd(const ui::GestureRecognizer &recognizer) const;
    // The corner of `rect` farthest from `point` (a later corner wins only when strictly farther).
    static QPointF getFarestPoint(const QPointF &point, const QRectF &rect);

    // ---- The gestures ------------------------------------------------------------------------
    // A press starting on the selection drags it out of the window (posts StartDraggingPdfSelection
    // {draggingPosition: the press in window coordinates}); true until the next press.
    bool checkDraggingSelection(const ui::GestureRecognizer &recognizer);
    bool pdfSelectionDraggingMode() const { return m_pdfSelectionDraggingMode; }
    void selectionPanBegan(const ui::GestureRecognizer &recognizer);
    void selectionPanChanged(const ui::GestureRecognizer &recognizer);
    void selectionPanEnded();
    void sweepBegan(const ui::GestureRecognizer &recognizer);
    void sweepChanged(const ui::GestureRecognizer &recognizer);
    // A sweep that changed the selection makes a note of it (the recogniser is the highlight's
    // sender); otherwise the selection menu opens.
    void sweepEnded(ui::GestureRecognizer &recognizer);
    void sweepCancelled();

private:
    // Where a gesture touches the pages: the visible page view under the touch, its 1-based page
    // and the touch in its coordinates. Start: where the gesture began (the selection pan's start
    // point, the highlight pan's startPos); Current: where the touches are now. Null page when no
    // page view lies there.
    enum class TouchPoint { Start, Current };
    struct PageTouch
    {
        PDFPageView *page = nullptr;
        int pageNo = 0;
        QPointF point;
    };
    PageTouch pageTouch(const ui::GestureRecognizer &recognizer, TouchPoint which) const;
    // The end of a note's handle drag: its new range as one undo step (see the source).
    void commitNoteRange(const std::shared_ptr<CvBookNote> &note);

    SelectionModel &m_selection;
    std::unique_ptr<Reader> m_reader;
    _SelectState m_selState;
    bool m_pdfSelectionDraggingMode = false;
    bool m_directDragSelection = false;
    bool m_longpressChanged = false;
    QString m_longpressStartText;
};
