/*
 * Stacks two subviews over a white page: tiles that render the PDF and a marks view that paints
 * selection, page paint and focus ring. setBook measures the page and lays out both; the setters
 * for paint and focus only store their value and ask the marks to redraw. The marks read
 * everything back from the page view when they draw, through viewRectFromPdf, so they hold no copy
 * that could go stale.
 */
#include "drawing/PDFPageViewCG.h"

#include "base/SelectionPiece.h"
#include "base/media/MediaImageSources.h"
#include "base/views/CGPdfTiledView.h"
#include "base/views/PageDrawing.h"
#include "drawing/PagePaints.h"
#include "model/CvBookNote.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"

#include <QImage>
#include <QPainter>
#include <QUrl>

namespace {

// The selection's tint and the focus ring, in page points (they scale with the page).
const QColor kSelectionTint(255, 214, 0, 80);
const QColor kFocusRing(230, 40, 40);
constexpr qreal kFocusRadius = 6;

} // namespace

// What lies over the tiles: the selection pieces, the paint and the focus ring, drawn into the
// page view's coordinates.
class PDFPageViewCG::Marks : public ui::View
{
public:
    // Keeps a reference to the page view that owns it, so it must not be kept alive beyond that
    // view.
    explicit Marks(const PDFPageViewCG &page)
        : m_page(page)
    {
        setBackgroundColor(Qt::transparent);
        setUserInteractionEnabled(false);
    }

    void drawRect(QPainter &painter, const QRectF &) override
    {
        // Later marks cover earlier ones: selection tint, then paint, then the ring.
        for (const QRectF &piece : m_page.selectionRects())
            painter.fillRect(m_page.viewRectFromPdf(piece), kSelectionTint);
        const QVariantMap &paint = m_page.paintNote();
        if (PagePaints::isPaint(paint)) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(m_page.viewRectFromPdf(paint.value(PagePaints::kPdfRect).toRectF()),
                paint.value(PagePaints::kUiImage).value<QImage>());
        }
        if (const std::optional<QPointF> focus = m_page.pdfFocusPoint()) {
            // A rectangle of zero size turns the point into view coordinates with the same flip as
            // the other marks.
            const QPointF centre = m_page.viewRectFromPdf(QRectF(*focus, QSizeF())).topLeft();
            // The radius is 6 * 8 = 48 view points, and the pen is 16 wide.
            const qreal radius = kFocusRadius * kPointsPerUnit;
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(kFocusRing, radius / 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, radius, radius);
        }
    }

private:
    const PDFPageViewCG &m_page;
};

PDFPageViewCG::PDFPageViewCG(const QRectF &frame)
    : ui::View(frame)
    , m_tiles(std::make_shared<CGPdfTiledView>())
    , m_marks(std::make_shared<Marks>(*this))
{
    setBackgroundColor(Qt::white);
    m_tiles->setContentMode(ui::ContentMode::Redraw);
    m_tiles->setBackgroundColor(Qt::transparent);
    m_tiles->setUserInteractionEnabled(false);
    // The order of adding puts the marks above the tiles.
    addSubview(m_tiles);
    addSubview(m_marks);
}

PDFPageViewCG::~PDFPageViewCG() = default;

void PDFPageViewCG::setBook(const QString &bookMd5, int page, std::shared_ptr<CvBookNote> note)
{
    m_note = std::move(note);
    m_page = page;
    // Emptied first, so that a book or page that fails to open cannot keep the size of the
    // previous one.
    m_mediaRect = QRectF();
    const QString path = MediaImageSources::bookFile(bookMd5);
    if (!path.isEmpty()) {
        if (const std::shared_ptr<pdfkit::PdfDocument> document = pdfkit::PdfDocument::open(path)) {
            if (const std::unique_ptr<pdfkit::PdfPage> shown = document->page(page))
                m_mediaRect = PageDrawing::visibleBox(*shown);
        }
    }
    // A page of 600 by 800 units gives a view of 4800 by 6400 points.
    const QSizeF size = m_mediaRect.size() * kPointsPerUnit;
    setFrame(QRectF(frame().topLeft(), size));
    m_marks->setFrame(QRectF(QPointF(), size));
    // The tiles draw the media box into bounds of its own size, scaled up to the page view, so
    // their levels of detail follow page units at every zoom.
    m_tiles->setPdfURL(m_mediaRect.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    m_tiles->setPageNo(page);
    m_tiles->setMediaRect(m_mediaRect);
    // The scale left by an earlier setBook is removed before the frame is set, so that the frame
    // is given in page units. The scale and the centre follow, which lays the enlarged tiles
    // exactly over the page view.
    m_tiles->setTransform(QTransform());
    m_tiles->setFrame(QRectF(QPointF(), m_mediaRect.size()));
    m_tiles->setTransform(QTransform::fromScale(kPointsPerUnit, kPointsPerUnit));
    m_tiles->setCenter(QRectF(QPointF(), size).center());
    m_tiles->setHidden(m_mediaRect.isEmpty());
    // Needed even when the frame stays the same, because the note or page number may have changed
    // the selection.
    m_marks->setNeedsDisplay();
}

void PDFPageViewCG::setPaintNote(const QVariantMap &paint)
{
    m_paint = paint;
    m_marks->setNeedsDisplay();
}

void PDFPageViewCG::setPdfFocusPoint(const QPointF &point)
{
    m_focus = point;
    m_marks->setNeedsDisplay();
}

QList<QRectF> PDFPageViewCG::selectionRects() const
{
    QList<QRectF> rects;
    if (!m_note)
        return rects;
    // The pieces are read from the note on each call; those of other pages or with an empty
    // rectangle are left out.
    const QVariantList pieces = m_note->userData().value(QStringLiteral("selLst")).toList();
    for (const SelectionPiece &piece : SelectionPiece::fromList(pieces))
        if (piece.pageNo == m_page && !piece.rect.isEmpty())
            rects.append(piece.rect);
    return rects;
}

QRectF PDFPageViewCG::viewRectFromPdf(const QRectF &r) const
{
    const qreal k = kPointsPerUnit;
    const qreal height = m_mediaRect.height() * k;
    // The flip measures from the page's top edge. In a media box of 600 by 800 at the origin,
    // (100, 700, 50, 20) ends 80 units below the top and becomes (800, 640, 400, 160).
    return QRectF((r.x() - m_mediaRect.x()) * k, height - r.height() * k - (r.y() - m_mediaRect.y()) * k,
        r.width() * k, r.height() * k);
}

QRectF PDFPageViewCG::pdfRectFromView(const QRectF &r) const
{
    const qreal k = kPointsPerUnit;
    const qreal height = m_mediaRect.height() * k;
    // The exact inverse: (800, 640, 400, 160) gives y = (6400 - 640 - 160) / 8 = 700 again.
    return QRectF(m_mediaRect.x() + r.x() / k, m_mediaRect.y() + (height - r.y() - r.height()) / k,
        r.width() / k, r.height() / k);
}
