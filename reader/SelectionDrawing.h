#pragma once
// How selection lists are drawn over a page view: the pieces of a list on the view's page filled
// (polygons for lasso pieces), outlined or underlined, and the drag handles at the list's two ends
// (knobs when editable, L-shaped corner marks when read-only). A note's colours follow its fill
// type. Page views draw their notes, the selection and the search hits with it; the flashcard mask
// editor draws its masks with it, without a page view.
// Coordinates: the painter is in page view coordinates (origin top-left of the page as displayed);
// pieces are converted from page coordinates through PageCoords.
// Thread contract: main thread (the engine is asked for the page box on every conversion).
#include "base/SelectionPiece.h"
#include "reader/PDFSelViewStyle.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QTransform>
#include <QVariant>

class CvBookNote;
class PdfModel;
class QPainter;

class SelectionDrawing
{
public:
    // The page a list is drawn on. The page-to-view conversion is affine (a scale, a flip and a
    // quarter turn), so it is asked of PageCoords once, at three points, and kept as a transform
    // for every piece of every list drawn on the page; for rectangles it gives what converting
    // both corners gives.
    struct Page
    {
        Page(qint64 pageNo, const QSizeF &viewSize, PdfModel *pdf, qint64 highlightMode);

        qint64 pageNo = 0;
        QSizeF viewSize;
        PdfModel *pdf = nullptr;
        // The reader's highlight tool: handles are drawn only for tools 0-3, not for the pen.
        qint64 highlightMode = 0;
        QTransform toView;
    };

    struct Colours
    {
        QColor pen; // outline or underline; transparent: none
        QColor fill; // transparent: none
    };

    // A note's colours: its highlight colour (black without one) as the line, and at `fillAlpha`
    // as the fill, as its fill type says: 0 both, 1 fill only, 2 (or any other digit) the line
    // only, no digit the line plus a fill for text notes only. "tarnel-annotation1c" with drawing
    // items is never filled (the drawings are the note).
    static Colours noteColours(const CvBookNote &note, bool textMode, double fillAlpha,
        const PDFSelViewStyle &style = PDFSelViewStyle::standard());
    // The current selection: text filled, an area outlined; provisional colours while a long
    // press is still making it.
    static Colours selectionColours(
        bool textMode, bool provisional, const PDFSelViewStyle &style = PDFSelViewStyle::standard());

    // Draws list L on the page: handles first when asked (and the tool allows them), then, unless
    // startEndOnly, every piece on the page filled and, for type 1 (thin) or 2 (thick), underlined
    // in text mode or outlined otherwise; type 0 strokes nothing.
    static void drawSelList(QPainter &painter, const SelectionPieces &list, const QColor &penColor,
        const QColor &fillColor, int type, bool texSelMode, bool drawStartEnd, bool readOnly,
        bool startEndOnly, const Page &page, const PDFSelViewStyle &style = PDFSelViewStyle::standard());

private:
    SelectionDrawing() = delete;
};
