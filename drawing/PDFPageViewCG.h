#pragma once
// The page under the paint pad's drawing over a PDF page: one page of a book at 8 points per PDF
// unit, drawn tile by tile for the area in view (CGPdfTiledView), with the note's selection
// pieces on that page, a page paint and a focus point marked over it.
//
// Coordinates: PDF page coordinates are the page's media box (origin lower left, y up); this view's
// are the media box at 8 points per unit with the origin at the top left, y down. setBook sizes the
// view's frame to the page (its origin kept); a book or page that cannot be opened leaves an empty
// media box and a view that draws nothing.
// The book file is found by its identity hash through MediaImageSources::bookFile.
// Thread contract: main thread only (tiles draw on the pool).
#include "platform/uikit/View.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class CGPdfTiledView;
class CvBookNote;

class PDFPageViewCG : public ui::View
{
public:
    static constexpr qreal kPointsPerUnit = 8;

    explicit PDFPageViewCG(const QRectF &frame = {});
    ~PDFPageViewCG() override;

    // Shows page `page` (1-based) of the book with the identity hash, with the note's selection.
    void setBook(const QString &bookMd5, int page, std::shared_ptr<CvBookNote> note);
    QRectF mediaRect() const { return m_mediaRect; }
    int page() const { return m_page; }
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }

    // The page paint drawn over the page ({"uiImage", "pdf_rect", "pdf_page"}; empty: none).
    void setPaintNote(const QVariantMap &paint);
    const QVariantMap &paintNote() const { return m_paint; }
    // A point of the page (PDF coordinates) marked with a ring.
    void setPdfFocusPoint(const QPointF &point);
    std::optional<QPointF> pdfFocusPoint() const { return m_focus; }

    // The note's selection pieces on the shown page, in PDF coordinates (transient user data
    // "selLst", entries {"pageNo", "rect"}).
    QList<QRectF> selectionRects() const;

    // A rectangle of PDF page coordinates in this view's coordinates, and back.
    QRectF viewRectFromPdf(const QRectF &pdfRect) const;
    QRectF pdfRectFromView(const QRectF &viewRect) const;

    CGPdfTiledView &tiledView() const { return *m_tiles; }

private:
    class Marks;

    std::shared_ptr<CGPdfTiledView> m_tiles;
    std::shared_ptr<Marks> m_marks;
    std::shared_ptr<CvBookNote> m_note;
    QRectF m_mediaRect;
    int m_page = 0;
    QVariantMap m_paint;
    std::optional<QPointF> m_focus;
};
