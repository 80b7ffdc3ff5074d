#include "platform/pdfkit/PdfPage.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

namespace pdfkit {
namespace {

// Renders page `index` into a new transparent RGBA pixmap covering `area` (device pixels), with
// page coordinates mapped to device pixels by `userToDevice`. Null on any MuPDF failure.
fz_pixmap *renderArea(fz_context *ctx, pdf_document *doc, int index, fz_matrix userToDevice, fz_irect area)
{
    fz_page *page = mu::loadPage(ctx, doc, index);
    if (!page)
        return nullptr;
    fz_rect box;
    fz_matrix pageCtm;
    fz_pixmap *pix = nullptr;
    if (mu::pageTransform(ctx, page, &box, &pageCtm))
        pix = mu::newPixmap(ctx, area);
    if (pix) {
        fz_clear_pixmap(ctx, pix);
        // Running the page prepends the page's own user-to-page transform; undo it so that the
        // caller's transform alone decides where page coordinates land.
        const fz_matrix ctm = fz_concat(fz_invert_matrix(pageCtm), userToDevice);
        fz_device *dev = mu::newDrawDevice(ctx, pix, nullptr);
        if (!dev || mu::runPage(ctx, page, dev, ctm, "View") != 0) {
            fz_drop_pixmap(ctx, pix);
            pix = nullptr;
        }
    }
    fz_drop_page(ctx, page);
    return pix;
}

QRectF toQRect(fz_rect r)
{
    if (fz_is_empty_rect(r))
        return {};
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

} // namespace

PdfPage::PdfPage(PdfDocumentDataPtr document, int number, PdfObject dictionary)
    : m_document(std::move(document))
    , m_number(number)
    , m_dictionary(std::move(dictionary))
{
}

int PdfPage::rotationAngle() const
{
    std::lock_guard<std::recursive_mutex> guard(m_document->mutex);
    fz_context *ctx = MuContext::Get();
    return pdf_to_int(ctx, mu::inheritable(ctx, m_dictionary.raw(), PDF_NAME(Rotate)));
}

QRectF PdfPage::mediaBox() const
{
    std::lock_guard<std::recursive_mutex> guard(m_document->mutex);
    fz_context *ctx = MuContext::Get();
    return toQRect(pdf_to_rect(ctx, mu::inheritable(ctx, m_dictionary.raw(), PDF_NAME(MediaBox))));
}

QRectF PdfPage::cropBox() const
{
    std::lock_guard<std::recursive_mutex> guard(m_document->mutex);
    fz_context *ctx = MuContext::Get();
    const fz_rect media = pdf_to_rect(ctx, mu::inheritable(ctx, m_dictionary.raw(), PDF_NAME(MediaBox)));
    pdf_obj *cropObj = mu::inheritable(ctx, m_dictionary.raw(), PDF_NAME(CropBox));
    if (!pdf_is_array(ctx, cropObj))
        return toQRect(media);
    return toQRect(fz_intersect_rect(pdf_to_rect(ctx, cropObj), media));
}

bool PdfPage::draw(QPainter &painter) const
{
    if (!painter.isActive() || !painter.device())
        return false;
    const QTransform toDevice = painter.combinedTransform();
    const QRectF box = cropBox();
    QRectF target = toDevice.mapRect(box);
    target &= QRectF(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height()));
    if (painter.hasClipping())
        target &= toDevice.mapRect(painter.clipBoundingRect());
    const QRect area = target.toAlignedRect();
    if (area.isEmpty())
        return true;

    fz_pixmap *pix = nullptr;
    fz_context *ctx = MuContext::Get();
    {
        std::lock_guard<std::recursive_mutex> guard(m_document->mutex);
        if (m_document->locked || !ctx)
            return false;
        const fz_matrix m = { float(toDevice.m11()), float(toDevice.m12()), float(toDevice.m21()),
            float(toDevice.m22()), float(toDevice.dx()), float(toDevice.dy()) };
        const fz_irect irect
            = { area.left(), area.top(), area.left() + area.width(), area.top() + area.height() };
        pix = renderArea(ctx, m_document->doc, m_number - 1, m, irect);
    }
    if (!pix)
        return false;
    // MuPDF's RGB pixmap with alpha is premultiplied RGBA, rows top first.
    const QImage image = QImage(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix),
        fz_pixmap_height(ctx, pix), int(fz_pixmap_stride(ctx, pix)), QImage::Format_RGBA8888_Premultiplied)
                             .copy();
    fz_drop_pixmap(ctx, pix);

    painter.save();
    painter.setViewTransformEnabled(false);
    painter.setWorldTransform(QTransform());
    painter.drawImage(area.topLeft(), image);
    painter.restore();
    return true;
}

} // namespace pdfkit
