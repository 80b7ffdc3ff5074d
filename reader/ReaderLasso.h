#pragma once
// The reader's two free-hand strokes over the visible PDF pages. Each lives in an overlay laid over
// the whole reader in window coordinates, so that a stroke may cross pages; the overlays never take
// touches: the reader feeds them the points of its recognisers (press, move, end, cancel), in the
// coordinates of its own view.
//
// Lasso: none -> building (overlay present; points come from the lasso pan or from taps) -> ended
// (one picture note on the first page met, clipped to the lasso, its startpos carrying one block of
// path points per page met, stored as one undo step) or cancelled (nothing made, no undo step).
// A lasso that meets no page makes nothing either.
// Scratch: each move reveals the stroke so far on the covers of the pages it touches; the overlay
// goes at the end or on cancel.
// Thread contract: main thread only.
#include "base/SelectionPiece.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class CvBookNote;
class EditCommit;
class LassoView;
class PDFPageView;
class PdfModel;
class ScratchView;
namespace pdfkit {
class PdfDocument;
}
namespace ui {
class View;
}

class ReaderLasso
{
public:
    // What the strokes ask of the reader they are drawn over.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The reader's view; the overlays cover it in its window. Null (or outside a window): no
        // stroke starts.
        virtual ui::View *view() const = 0;
        // The page views of the page containers on screen.
        virtual QList<PDFPageView *> pageViews() const = 0;
        // A stroke ended or was dropped: the pane's bars come back.
        virtual void showBars() = 0;
        // Width in points of the scratch stroke.
        virtual double scratchWidth() const = 0;
        // The notebook the lasso's note goes into.
        virtual QString topicId() const = 0;
        // The open document: its engine handle and the platform document pictures are drawn from.
        virtual PdfModel *pdfHandle() const = 0;
        virtual pdfkit::PdfDocument *textDocument() const = 0;
        // Makes and focuses a picture note of `rect` (page coordinates) on page `pageNo`, leaving
        // the pages' redraw to the lasso; null when none was made.
        virtual std::shared_ptr<CvBookNote> makePictureNote(const QRectF &rect, int pageNo) = 0;
        // Moves the note's ends to those the engine gives for `pieces` (nothing when it lies there).
        virtual void moveNoteOver(CvBookNote &note, const SelectionPieces &pieces) = 0;
        // The notes on screen are drawn again.
        virtual void redrawNotes() = 0;
        // The note's group leader refreshes its links (inside the lasso's undo step).
        virtual void refreshLeaderLinks(const CvBookNote &note) = 0;
        // The stored note is announced to the other panes and the pages reload their notes.
        virtual void noteStored(const std::shared_ptr<CvBookNote> &note) = 0;
    };

    explicit ReaderLasso(std::unique_ptr<Reader> reader);
    ~ReaderLasso();

    // ---- Lasso --------------------------------------------------------------------------------
    // The lasso's overlay while one is built (null: none).
    const std::shared_ptr<LassoView> &lassoView() const { return m_lassoView; }
    // A press at a point of the reader's view: starts a lasso there, or adds the point to the
    // running one.
    void lassoPress(const QPointF &point);
    // The pointer moved on: the running lasso takes the point (nothing without one).
    void lassoMove(const QPointF &point);
    // A tap, point by point: the running lasso with points takes it, and a tap that closes it ends
    // it. False when no lasso with points runs (the tap is not the lasso's).
    bool lassoTap(const QPointF &point);
    // Starts the lasso's overlay at a point of the reader's view (nothing outside a window).
    void beginLasso(const QPointF &point);
    // Ends the lasso: what it encloses on the visible pages becomes one picture note (see above).
    void endLasso();
    // Drops the lasso: no note, no undo step.
    void cancelLasso();

    // ---- Scratch ------------------------------------------------------------------------------
    const std::shared_ptr<ScratchView> &scratchView() const { return m_scratchView; }
    // A press at a point of the reader's view: starts a stroke there, or continues the running one.
    void scratchPress(const QPointF &point);
    // The pointer moved on: the stroke takes the point and reveals itself.
    void scratchMove(const QPointF &point);
    void beginScratch(const QPointF &point);
    // Reveals the stroke so far on every visible page it touches.
    void updateScratch();
    // Finishes the stroke (revealing it to its end) or drops it; the overlay goes either way.
    void endScratch();
    void cancelScratch();

private:
    // The page views whose bounds meet `box` (in `overlay`'s coordinates), by page number.
    QList<PDFPageView *> pageViewsMeeting(const QRectF &box, const ui::View &overlay) const;
    // endLasso's steps once the note exists: its range over `pieces`, the path blocks appended to
    // its startpos, its clipped picture, then `edit` commits.
    void finishNote(const std::shared_ptr<CvBookNote> &note, const SelectionPieces &pieces,
        const QString &pathText, EditCommit &edit);

    std::unique_ptr<Reader> m_reader;
    std::shared_ptr<LassoView> m_lassoView;
    std::shared_ptr<ScratchView> m_scratchView;
};
