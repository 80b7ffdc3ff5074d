#pragma once
// The reader's selection on the pages of its open PDF: made at a point (the word there, else a
// small square) or from a request, handed to the page views that show it, and where its menu
// anchors. The selection itself (pieces, mode, request) is the reader's SelectionModel, which this
// part fills; the gestures that make and change it are SelectionGestures.
// Points are page coordinates (y upward, the page rotation applied) unless a step says otherwise.
// Every step does nothing while no PDF is open.
// Thread contract: main thread only (the engine's text selection is not locked).
#include "base/SelectionPiece.h"
#include "pdf/view/_PDF_Selection.h"

#include <QList>
#include <QPointF>

#include <memory>
#include <optional>

class PDFPageScrollView;
class PdfModel;
class SelectionGestures;
class SelectionModel;
namespace ui {
class View;
}

class PageSelection
{
public:
    // What the selection asks of the reader whose pages show it.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The open document's engine handle (null: none).
        virtual PdfModel *pdfHandle() const = 0;
        // The reader's view (the paging scroll view's content; null before it is loaded), the page
        // containers on screen, and the current page's container (null when it is not placed).
        virtual ui::View *view() const = 0;
        virtual QList<std::shared_ptr<PDFPageScrollView>> containers() const = 0;
        virtual std::shared_ptr<PDFPageScrollView> currentContainer() const = 0;
        // The current 1-based page and the highlight tool (0 select, 1 text, 2 area, 3 lasso).
        virtual int currentPage() const = 0;
        virtual qint64 highlightMode() const = 0;
        // The point of a tap that is focusing a note, while it runs (reader's view coordinates).
        virtual std::optional<QPointF> tapPoint() const = 0;
        // The gestures whose state keeps the request of the selection's corrected corners, and
        // the request a note keeps of `pieces` (see BookViewController::findCorrectSelection).
        virtual SelectionGestures &selectionGestures() const = 0;
        virtual _PDF_Selection correctedRequest(
            const SelectionPieces &pieces, bool textMode, int selType) const = 0;
        // The selection menu at a point of the reader's view, and the note menus shown again.
        virtual void openMenuAt(const QPointF &point, bool atTop) = 0;
        virtual void showNoteMenus() = 0;
    };

    PageSelection(SelectionModel &selection, std::unique_ptr<Reader> reader);
    ~PageSelection();
    PageSelection(const PageSelection &) = delete;
    PageSelection &operator=(const PageSelection &) = delete;

    // A new selection at a point of a 1-based page: the word there (with the text tool, or the
    // select tool over text), else a square of 2 x kSquareHalf view points measured on the page's
    // own view (the current page's when it is not shown; a quarter-turned page measures its
    // height across the view). A page the document lacks changes nothing.
    void setPDFSelectionAtPoint(int page, const QPointF &point);
    // Makes the selection of a request (null: clears it); wholeWord widens text to whole words. A
    // request naming a page the document lacks changes nothing.
    void setPDFSelection(const _PDF_Selection *sel, bool texSelMode, bool wholeWord = true);
    // The selection handed to every visible page view, or to one page container.
    void refreshSelection();
    void refreshSelection(PDFPageScrollView *container);
    // The selection gestures' request becomes the corrected corners of the selection (nothing
    // when it has no pieces).
    void updateSelState();
    // Makes `pieces` the selection as they are, with no request behind them, and the selection
    // gestures' request the corrected corners of them.
    void setPdfSelectionPieces(const SelectionPieces &pieces, bool texSelMode);
    // Whether the engine reports text at any corner of a 4-unit square around a page point.
    bool isOverText(int pageNo, const QPointF &point) const;
    // Where the selection menu of `pieces` anchors, in the reader's view; *atTop tells whether it
    // is the top of the selection. The pieces of the current page count when it shows some, else
    // all of them on the first visible page holding the first or last. With kMenuRoom points or
    // less on both sides: the tapped point, else the middle of the view. (-1, -1) for an empty
    // list or when no visible page holds it.
    QPointF getContextPoint(const SelectionPieces &pieces, bool *atTop) const;
    // The selection menu at the selection's anchor; none without a selection or an anchor.
    void openSelectionMenu();

    static constexpr double kSquareHalf = 5;
    static constexpr double kMenuRoom = 50;

private:
    bool isPageOfDocument(int page) const;

    SelectionModel &m_selection;
    std::unique_ptr<Reader> m_reader;
};
