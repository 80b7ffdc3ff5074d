#include "platform/pdfkit/PdfPage.h"

#include "platform/pdfkit/MuContext.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <mupdf/pdf.h>

namespace pdfkit {
namespace {

// fz_try wrappers: plain C, nothing with a destructor in scope.

pdf_obj *tryInheritable(fz_context *ctx, pdf_obj *page, pdf_obj *key)
{
    pdf_obj *value = nullptr;
    fz_var(value);
    fz_try(ctx)
    {
        value = pdf_dict_get_inheritable(ctx, page, key);
    }
    fz_catch(ctx)
    {
        value = nullptr;
    }
    return value;
}

// Renders page `index` into a new transparent RGBA pixmap covering `area` (device pixels), with
// page coordinates mapped to device pixels by `userToDevice`. Null on any MuPDF failure.
fz_pixmap *tryRenderArea(fz_context *ctx, pdf_document *doc, int index, fz_matrix userToDevice, fz_irect area)
{
    pdf_page *page = nullptr;
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    fz_var(page);
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx)
    {
        page = pdf_load_page(ctx, doc, index);
        fz_rect box;
        fz_matrix pageCtm;
        pdf_page_transform(ctx, page, &box, &pageCtm);
        // pdf_run_page prepends the page's own user-to-page transform; undo it so that the
        // caller's transform alone decides where page coordinates land.
        const fz_matrix ctm = fz_concat(fz_invert_matrix(pageCtm), userToDevice);
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), area, nullptr, 1);
        fz_clear_pixmap(ctx, pix);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        pdf_run_page(ctx, page, dev, ctm, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, reinterpret_cast<fz_page *>(page));
    }
    fz_catch(ctx)
    {
        fz_drop_pixmap(ctx, pix);
        pix = nullptr;
    }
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
    fz_context *ctx = MuContext::current();
    return pdf_to_int(ctx, tryInheritable(ctx, m_dictionary.raw(), PDF_NAME(Rotate)));
}

QRectF PdfPage::mediaBox() const
{
    std::lock_guard<std::recursive_mutex> guard(m_document->mutex);
    fz_context *ctx = MuContext::current();
    return toQRect(pdf_to_rect(ctx, tryInheritable(ctx, m_dictionary.raw(), PDF_NAME(MediaBox))));
}

QRectF PdfPage::cropBox() const
{
    std::lock_guard<std::recursive_mutex> guard(m_document->mutex);
    fz_context *ctx = MuContext::current();
    const fz_rect media = pdf_to_rect(ctx, tryInheritable(ctx, m_dictionary.raw(), PDF_NAME(MediaBox)));
    pdf_obj *cropObj = tryInheritable(ctx, m_dictionary.raw(), PDF_NAME(CropBox));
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
    fz_context *ctx = MuContext::current();
    {
        std::lock_guard<std::recursive_mutex> guard(m_document->mutex);
        if (m_document->locked || !ctx)
            return false;
        const fz_matrix m = { float(toDevice.m11()), float(toDevice.m12()), float(toDevice.m21()),
            float(toDevice.m22()), float(toDevice.dx()), float(toDevice.dy()) };
        const fz_irect irect
            = { area.left(), area.top(), area.left() + area.width(), area.top() + area.height() };
        pix = tryRenderArea(ctx, m_document->doc, m_number - 1, m, irect);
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
