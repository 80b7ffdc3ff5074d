// Opening and closing books: suffix dispatch, the PDF open with its password road, the crop in
// screen orientation, the vertical page ratio, the contents, the PDF zoom and the page slider.
#include "reader/BookViewController.h"

#include "base/CallTrace.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/Notification.h"
#include "reader/ActiveReader.h"

QRectF BookViewController::cropRectForRotation(const QRectF &r, int rotation)
{
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    switch (rotation) {
    case 0:
        return { x, 1 - h - y, w, h };
    case 90:
        return { y, x, h, w };
    case 180:
        return { 1 - w - x, y, w, h };
    case 270:
        return { 1 - h - y, 1 - w - x, h, w };
    default:
        return r;
    }
}

QRectF BookViewController::pdfCropRectInView() const
{
    const int rotation = m_pdfHandle ? PdfViewGetPageRotation(m_pdfHandle, static_cast<int>(m_currPage)) : 0;
    return cropRectForRotation(m_pdfCropRect, rotation);
}

// The stand-in has no pages to lay out again and no book record to keep the crop in: it applies
// the crop to the engine and records the change.
void BookViewController::refreshCropBox(const fnd::Notification &notification)
{
    if (!isActiveReader())
        return;
    const QRectF inView = notification.value(QStringLiteral("cropRect")).toRectF();
    const int rotation = m_pdfHandle ? PdfViewGetPageRotation(m_pdfHandle, static_cast<int>(m_currPage)) : 0;
    const QRectF stored = cropRectForRotation(inView, rotation);
    if (stored == m_pdfCropRect)
        return;
    m_pdfCropRect = stored;
    if (m_pdfHandle) {
        PdfViewSetCropRect(m_pdfHandle, stored.x(), stored.y(), stored.width(), stored.height());
        PdfViewSetZoom(m_pdfHandle, 0, -1);
    }
    CallTrace::record(QStringLiteral("BookViewController::refreshCropBox"),
        { { QStringLiteral("x"), stored.x() }, { QStringLiteral("y"), stored.y() },
            { QStringLiteral("width"), stored.width() }, { QStringLiteral("height"), stored.height() } });
}

bool BookViewController::openBook(std::shared_ptr<CvBook> book, const QString &topicid, const QString &noteid,
    const std::optional<BookLocation> &location)
{
    CallTrace::record(QStringLiteral("BookViewController::openBook:topicid:noteid:bookLocation:"));
    return false;
}

void BookViewController::closeBook()
{
    CallTrace::record(QStringLiteral("BookViewController::closeBook"));
}

void BookViewController::pdfGotoPage(int page)
{
    CallTrace::record(
        QStringLiteral("BookViewController::pdfGotoPage:"), { { QStringLiteral("page"), page } });
}

void BookViewController::setPdfZoomScale(float scale)
{
    m_pdfZoomScale = scale;
}
