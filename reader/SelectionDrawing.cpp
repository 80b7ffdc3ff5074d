/*
 * Paints a list of selection pieces and its two end handles onto one displayed page, and picks the
 * colours for notes and for the live selection. A Page is built first and holds the page-to-view
 * transform that the rectangles and polygons go through. The colour functions answer a pen and a
 * fill in which full transparency means "do not draw", and drawSelList tests the alpha to skip
 * that part. Pieces of other pages are skipped, so one list can be passed unchanged to each page
 * it spans.
 */
#include "reader/SelectionDrawing.h"

#include "base/views/CvThemeColors.h"
#include "model/CvBookNote.h"
#include "pdf/view/PageCoords.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <optional>

namespace {

const QString kDrawingsOnlyStyle = QStringLiteral("tarnel-annotation1c");

// Replaces the alpha instead of scaling it: a half-transparent colour given 0.3 leaves with 0.3,
// not 0.15.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// The piece's polygon in view coordinates; empty when it has none.
QPolygonF viewPolygon(const SelectionPiece &piece, const SelectionDrawing::Page &page)
{
    QPolygonF polygon;
    for (const QPointF &point : piece.path)
        polygon << page.toView.map(point);
    return polygon;
}

// Both corners converted, origin the smaller coordinate, size the difference (never negative).
QRectF viewRect(const SelectionPiece &piece, const SelectionDrawing::Page &page)
{
    // Normalizing is needed because the conversion may flip or turn the corners. At scale 1 in a
    // view 100 high, page y 20 and 25 become 80 and 75; the result starts at 75 with height 5.
    const QRectF r = piece.rect;
    return QRectF(page.toView.map(r.topLeft()), page.toView.map(r.bottomRight())).normalized();
}

// One handle: a line (the knob's stem, or both arms of an L-mark) under a soft shadow, and a knob.
void drawHandle(QPainter &p, const QList<QLineF> &lines, const QPointF *knob, const PDFSelViewStyle &style)
{
    const auto pass = [&](const QColor &line, const QColor &knobColour, double spread, QPointF offset) {
        // The pen is set anew in each pass, since drawing a knob leaves the painter without one.
        // Flat caps end the line exactly at its end points.
        p.setPen(QPen(line, style.handleLineWidth + spread, Qt::SolidLine, Qt::FlatCap));
        for (const QLineF &l : lines)
            p.drawLine(l.translated(offset));
        if (knob) {
            const double d = style.knobDiameter + spread;
            p.setPen(Qt::NoPen);
            p.setBrush(knobColour);
            p.drawEllipse(*knob + offset, d / 2, d / 2);
            p.setBrush(Qt::NoBrush);
        }
    };
    // The shadow goes first, wider by the blur and moved by the offset, so that the sharp handle
    // then covers its middle.
    pass(style.handleShadow, style.handleShadow, style.handleShadowBlur, style.handleShadowOffset);
    pass(style.handleLine, style.handleKnob, 0, {});
}

void drawHandles(QPainter &p, const SelectionPieces &list, bool textMode, bool readOnly,
    const SelectionDrawing::Page &page, const PDFSelViewStyle &style)
{
    // Reads first() and last(), so the list must not be empty; drawSelList returns before this for
    // an empty one.
    const bool firstHere = list.first().pageNo == page.pageNo, lastHere = list.last().pageNo == page.pageNo;
    if (!firstHere && !lastHere)
        return;
    // The start piece is the first piece on this page, the end piece the last one.
    std::optional<SelectionPiece> start, end;
    for (const SelectionPiece &piece : list) {
        if (piece.pageNo != page.pageNo)
            continue;
        if (!start)
            start = piece;
        end = piece;
    }
    const double reach = style.knobOffset, arm = style.areaHandleLength;
    if (firstHere && start) {
        const QRectF r = viewRect(*start, page);
        // A text handle spans the height of its piece, while an area handle has a fixed length
        // down from the corner. With a reach of 5, a text piece at y 100 and 12 high gets a stem
        // from 95 to 112 and its knob centred at 95.
        const double x = r.x(), y = r.y(), length = textMode ? r.height() : arm;
        if (readOnly) {
            drawHandle(p, { QLineF(x, y, x, y + length), QLineF(x, y, x + arm, y) }, nullptr, style);
        } else {
            const QPointF knob(x, y - reach);
            drawHandle(p, { QLineF(x, y - reach, x, y + length) }, &knob, style);
        }
    }
    if (lastHere && end) {
        const QRectF r = viewRect(*end, page);
        const double right = r.x() + r.width(), bottom = r.y() + r.height();
        // Mirrors the start handle: the stem rises from the bottom-right corner, and its knob
        // hangs below the piece.
        const double top = textMode ? r.y() : bottom - arm;
        if (readOnly) {
            drawHandle(p, { QLineF(right, bottom, right, top), QLineF(right, bottom, right - arm, bottom) },
                nullptr, style);
        } else {
            const QPointF knob(right, bottom + reach);
            drawHandle(p, { QLineF(right, bottom + reach, right, top) }, &knob, style);
        }
    }
}

} // namespace

SelectionDrawing::Page::Page(qint64 pageNo, const QSizeF &viewSize, PdfModel *pdf, qint64 highlightMode)
    : pageNo(pageNo)
    , viewSize(viewSize)
    , pdf(pdf)
    , highlightMode(highlightMode)
{
    const int page = int(pageNo);
    const QPointF o = PageCoords::cvtToView(QPointF(0, 0), page, viewSize, pdf);
    const QPointF x = PageCoords::cvtToView(QPointF(1, 0), page, viewSize, pdf);
    const QPointF y = PageCoords::cvtToView(QPointF(0, 1), page, viewSize, pdf);
    // The differences from the origin's image are the view steps for one page unit in x and in y.
    // Page point (10, 20) therefore lands at o + 10 * (x - o) + 20 * (y - o).
    toView = QTransform(x.x() - o.x(), x.y() - o.y(), y.x() - o.x(), y.y() - o.y(), o.x(), o.y());
}

SelectionDrawing::Colours SelectionDrawing::noteColours(
    const CvBookNote &note, bool textMode, double fillAlpha, const PDFSelViewStyle &)
{
    const QColor c = toQColor(note.highlightColor(RgbaColor::black()));
    const QColor fill = withAlpha(c, fillAlpha);
    Colours colours;
    switch (note.highStyleFillType()) {
    case 0:
        colours = { c, fill };
        break;
    case 1:
        colours = { Qt::transparent, fill };
        break;
    case -1:
        colours = { c, textMode ? fill : QColor(Qt::transparent) };
        break;
    default:
        colours = { c, Qt::transparent };
        break;
    }
    // Runs after the switch so that it overrides the fill of any type. With fill type 1 the pen is
    // transparent already, and the note's pieces then draw nothing.
    if (note.highlight_style() == kDrawingsOnlyStyle && !note.highlights().isEmpty())
        colours.fill = Qt::transparent;
    return colours;
}

SelectionDrawing::Colours SelectionDrawing::selectionColours(
    bool textMode, bool provisional, const PDFSelViewStyle &style)
{
    // The transparent pen suppresses the underline whatever stroke type the caller passes to
    // drawSelList.
    if (textMode)
        return { Qt::transparent, provisional ? style.provisionalTextFill : style.selectionTextFill };
    return { provisional ? style.provisionalAreaOutline : style.selectionAreaOutline, Qt::transparent };
}

void SelectionDrawing::drawSelList(QPainter &p, const SelectionPieces &list, const QColor &penColor,
    const QColor &fillColor, int type, bool texSelMode, bool drawStartEnd, bool readOnly, bool startEndOnly,
    const Page &page, const PDFSelViewStyle &style)
{
    if (list.isEmpty())
        return;
    p.save();
    // Handles are painted before the pieces, so a fill lies over the part of a stem that crosses
    // its piece.
    if (drawStartEnd && page.highlightMode <= 3)
        drawHandles(p, list, texSelMode, readOnly, page, style);
    if (!startEndOnly) {
        const bool fills = fillColor.alpha() > 0;
        const bool strokes = type != 0 && penColor.alpha() > 0;
        const QPen pen(penColor, type == 1 ? style.thinLine : style.thickLine, Qt::SolidLine, Qt::FlatCap);
        for (const SelectionPiece &piece : list) {
            if (piece.pageNo != page.pageNo)
                continue;
            const QRectF r = viewRect(piece, page);
            const QPolygonF polygon = viewPolygon(piece, page);
            if (fills) {
                p.setPen(Qt::NoPen);
                p.setBrush(fillColor);
                if (polygon.isEmpty())
                    p.drawRect(r);
                else
                    p.drawPolygon(polygon);
            }
            if (!strokes)
                continue;
            p.setPen(pen);
            // The brush of the fill step must go, or the outline would fill the shape a second
            // time and darken a translucent colour.
            p.setBrush(Qt::NoBrush);
            // Text is underlined along the bottom of its rectangle even when the piece has a
            // polygon; the polygon then shapes the fill alone.
            if (texSelMode)
                p.drawLine(QLineF(r.left(), r.bottom(), r.right(), r.bottom()));
            else if (polygon.isEmpty())
                p.drawRect(r);
            else
                p.drawPolygon(polygon);
        }
    }
    p.restore();
}
