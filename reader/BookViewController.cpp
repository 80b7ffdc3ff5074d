#include "reader/BookViewController.h"

#include "base/AppServices.h"
#include "base/CallTrace.h"
#include "drawing/HighlightViewController.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/pdfkit/PdfDocument.h"
#include "reader/ActiveReader.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFSearchQueryOperation.h"
#include "reader/ReaderPane.h"

BookViewController::BookViewController()
    : m_queue(std::make_unique<fnd::OperationQueue>(QStringLiteral("BookViewController")))
{
    m_queue->setMaxConcurrentOperationCount(1);
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        QStringLiteral("RefreshCropBox"), nullptr, [this](const fnd::Notification &n) { refreshCropBox(n); });
    CallTrace::record(QStringLiteral("BookViewController::init"));
}

// The queue goes first: its destructor cancels what is pending and waits for what runs, whose
// results reach their page views through weak guards.
BookViewController::~BookViewController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    ActiveReader::readerGone(this);
    if (m_currentSearchOpt)
        m_currentSearchOpt->cancel();
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_queue.reset();
}

void BookViewController::setPdfHandle(PdfModel *handle)
{
    m_pdfHandle = handle;
    ActiveReader::readerHandleChanged(this);
}

void BookViewController::searchText(const QString &text)
{
    m_searchText = text;
    if (m_currentSearchOpt)
        m_currentSearchOpt->cancel();
    m_currentSearchOpt.reset();
    const std::shared_ptr<fnd::OperationQueue> queue = m_searchQueue.lock();
    if (!m_pdfHandle || !queue)
        return;
    m_currentSearchOpt = std::make_shared<PDFSearchQueryOperation>(text, m_pdfHandle);
    queue->addOperation(m_currentSearchOpt);
}

QVariantMap BookViewController::selectionData() const
{
    CallTrace::record(QStringLiteral("BookViewController::selectionData"));
    return m_selectionData;
}

void BookViewController::setPdfDocumentForRender(std::shared_ptr<pdfkit::PdfDocument> doc)
{
    m_pdfDocumentForRender = std::move(doc);
    m_pdfRenderPageSet.clear();
}

void BookViewController::setPdfDocumentForLink(std::shared_ptr<pdfkit::PdfDocument> doc)
{
    m_pdfDocumentForLink = std::move(doc);
    m_pdfLinkPageSet.clear();
}

void BookViewController::resetRender()
{
    CallTrace::record(QStringLiteral("BookViewController::resetRender"));
    std::shared_ptr<pdfkit::PdfDocument> fresh;
    if (m_pdfDocumentURL.isLocalFile()) {
        const QString path = m_pdfDocumentURL.toLocalFile();
        fresh = pdfkit::PdfDocument::open(path);
        if (fresh && fresh->isLocked() && AppServices::current())
            fresh->unlock(AppServices::current()->passwordForFile(path).toUtf8());
    }
    setPdfDocumentForRender(std::move(fresh));
}

bool BookViewController::isNoteEditable(const CvBookNote *) const
{
    return m_notesEditable;
}

void BookViewController::rightClickAtPoint(const QPointF &point, ui::View *)
{
    CallTrace::record(QStringLiteral("BookViewController::rightClickAtPoint"),
        { { QStringLiteral("x"), point.x() }, { QStringLiteral("y"), point.y() } });
}

void BookViewController::clearAnchorHistory()
{
    CallTrace::record(QStringLiteral("BookViewController::clearAnchorHistory"));
}

// ---- Page interaction ---------------------------------------------------------------------------

void BookViewController::configurePage(const std::shared_ptr<PDFPageScrollView> &view, qint64 index)
{
    CallTrace::record(QStringLiteral("BookViewController::configurePage:forIndex:"),
        { { QStringLiteral("index"), index } });
    if (!view)
        return;
    view->setIndex(quint64(qMax<qint64>(0, index)));
    view->setBookViewController(std::static_pointer_cast<BookViewController>(weak_from_this().lock()));
    view->setControllerThatObserves(this);
    // Forget views that are gone; configure the same view again without listing it twice.
    m_visiblePages.removeIf([&](const std::weak_ptr<PDFPageScrollView> &w) {
        const auto live = w.lock();
        return !live || live == view;
    });
    m_visiblePages.append(view);
    if (!m_pdfHandle)
        return;
    double x = 0, y = 0, w = 0, h = 0;
    PdfViewGetPageMediabox(m_pdfHandle, int(index) + 1, &x, &y, &w, &h);
    const QSizeF bounds = view->bounds().size();
    QSizeF size(w, h);
    if (!size.isEmpty() && !bounds.isEmpty())
        size.scale(bounds, Qt::KeepAspectRatio);
    // The new page reports zoom 1 on its way in; the paging zoom to restore is the one before.
    const float zoom = m_viewmode == 0 ? m_pageZoom : 1;
    view->displayImage(m_pdfHandle, size);
    view->setZoomScale(zoom);
}

QList<std::shared_ptr<PDFPageScrollView>> BookViewController::visiblePages() const
{
    QList<std::shared_ptr<PDFPageScrollView>> pages;
    for (const auto &weak : m_visiblePages)
        if (auto page = weak.lock(); page && page->superview())
            pages.append(page);
    return pages;
}

BookViewController::SelectionGrab BookViewController::willModifySelection(
    const QPointF &point, qint64 pageNo, PDFPageView *) const
{
    SelectionGrab grab;
    if (pageNo == m_handlePageNo && m_handleArea.contains(point)) {
        grab.ret = 1;
        grab.note = m_handleNote;
    }
    return grab;
}

void BookViewController::setSelectionHandle(
    qint64 pageNo, const QRectF &area, std::shared_ptr<CvBookNote> note)
{
    m_handlePageNo = pageNo;
    m_handleArea = area;
    m_handleNote = std::move(note);
}

void BookViewController::penHighlight(const QPointF &point)
{
    CallTrace::record(QStringLiteral("BookViewController::penHighlight"),
        { { QStringLiteral("x"), point.x() }, { QStringLiteral("y"), point.y() } });
}

void BookViewController::didZoom(float zoom)
{
    CallTrace::record(QStringLiteral("BookViewController::didZoom"), { { QStringLiteral("zoom"), zoom } });
    if (m_viewmode == 0)
        m_pageZoom = zoom;
}

void BookViewController::didScroll()
{
    CallTrace::record(QStringLiteral("BookViewController::didScroll"));
}

void BookViewController::beginZoom()
{
    CallTrace::record(QStringLiteral("BookViewController::beginZoom"));
}

void BookViewController::endZoom()
{
    CallTrace::record(QStringLiteral("BookViewController::endZoom"));
}

void BookViewController::beginDragging()
{
    CallTrace::record(QStringLiteral("BookViewController::beginDragging"));
}

void BookViewController::endDragging()
{
    CallTrace::record(QStringLiteral("BookViewController::endDragging"));
}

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

bool BookViewController::isActiveReader() const
{
    return ActiveReader::reader().get() == this;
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

void BookViewController::setPageAtIndex(int index)
{
    CallTrace::record(
        QStringLiteral("BookViewController::setPageAtIndex:"), { { QStringLiteral("index"), index } });
    m_currPage = index + 1;
    m_currPagePercent = 0;
}

void BookViewController::openLinkWithEpubPageNo(int page, double percent)
{
    CallTrace::record(QStringLiteral("BookViewController::openLinkWithEpubPageNo:percent:"),
        { { QStringLiteral("page"), page }, { QStringLiteral("percent"), percent } });
    m_currPage = page;
    m_currPagePercent = percent;
}

void BookViewController::refreshNotelineAsync(const QVariant &param, double delay)
{
    CallTrace::record(QStringLiteral("BookViewController::refreshNotelineAsync:afterDelay:"),
        { { QStringLiteral("delay"), delay } });
    const void *self = this;
    fnd::DelayedCalls::cancel(self, "refreshNoteline", param);
    fnd::DelayedCalls::perform(self, "refreshNoteline", param, int(delay * 1000),
        [] { CallTrace::record(QStringLiteral("BookViewController::refreshNoteline")); });
}
