#include "platform/pdfkit/PdfPage.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"

#include "platform/pdfkit/PdfOutput.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

namespace pdfkit {
namespace {

// Renders page `index` with page coordinates mapped to device pixels by `userToDevice`, limited
// to `area` (device pixels). Into a new transparent RGBA pixmap covering `area`, or, with `over`,
// straight over what that image holds (its rows of `area`, drawn only inside `area`). The pixmap
// answered is the caller's to drop (over's memory stays the image's). Null on any MuPDF failure.
fz_pixmap *renderArea(
    fz_context *ctx, pdf_document *doc, int index, fz_matrix userToDevice, fz_irect area, QImage *over)
{
    fz_page *page = mu::loadPage(ctx, doc, index);
    if (!page)
        return nullptr;
    fz_rect box;
    fz_matrix pageCtm;
    fz_pixmap *pix = nullptr;
    if (mu::pageTransform(ctx, page, &box, &pageCtm)) {
        if (over) {
            const fz_irect rows = { 0, area.y0, over->width(), area.y1 };
            pix = mu::newBgrPixmap(ctx, rows, over->bits() + qsizetype(area.y0) * over->bytesPerLine());
        } else {
            pix = mu::newPixmap(ctx, area);
            if (pix)
                fz_clear_pixmap(ctx, pix);
        }
    }
    if (pix) {
        // Running the page prepends the page's own user-to-page transform; undo it so that the
        // caller's transform alone decides where page coordinates land.
        const fz_matrix ctm = fz_concat(fz_invert_matrix(pageCtm), userToDevice);
        fz_device *dev = mu::newDrawDevice(ctx, pix, &area);
        if (!dev || mu::runPage(ctx, page, dev, ctm, "View") != 0) {
            fz_drop_pixmap(ctx, pix);
            pix = nullptr;
        }
    }
    fz_drop_page(ctx, page);
    return pix;
}

// The image a painter draws into, when the page can be drawn straight into its memory with the
// result of composing a separate picture over it (and without two copies of the pixels): a
// premultiplied ARGB32 image (BGRA bytes on a little-endian machine) at pixel ratio 1, whose data
// no other image shares, painted with normal blending at full opacity and without a clip.
QImage *directTarget(QPainter &painter)
{
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return nullptr;
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1.0
        || !image->isDetached() || image->bytesPerLine() != qsizetype(image->width()) * 4)
        return nullptr;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0
        || painter.hasClipping())
        return nullptr;
    return image;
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

QRectF PdfPage::layoutBox() const
{
    const QRectF box = cropBox();
    if (box.isEmpty()) // no usable box: MuPDF lays such a page out on US Letter
        return QRectF(0, 0, 612, 792);
    return box;
}

bool PdfPage::draw(QPainter &painter) const
{
    if (!painter.isActive() || !painter.device())
        return false;
    if (PdfOutput *output = PdfOutput::forPainter(painter)) {
        if (m_document->isLocked())
            return false;
        output->placePage(*this, QTransform());
        return true;
    }
    const QTransform toDevice = painter.combinedTransform();
    QRectF target = toDevice.mapRect(layoutBox());
    target &= QRectF(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height()));
    if (painter.hasClipping())
        target &= toDevice.mapRect(painter.clipBoundingRect());
    const QRect area = target.toAlignedRect();
    if (area.isEmpty())
        return true;

    QImage *const direct = directTarget(painter);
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
        pix = renderArea(ctx, m_document->doc, m_number - 1, m, irect, direct);
    }
    if (!pix)
        return false;
    if (direct) {
        fz_drop_pixmap(ctx, pix); // the pixels are in the painter's image already
        return true;
    }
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
