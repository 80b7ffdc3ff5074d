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

bool BookViewController::isActiveReader() const
{
    return ActiveReader::reader().get() == this;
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

std::shared_ptr<PDFPageScrollView> BookViewController::currPageViewOfPoint(const QPointF &point) const
{
    return currPageView();
}

std::shared_ptr<PDFPageScrollView> BookViewController::currPageView() const
{
    for (const auto &page : visiblePages())
        if (page->index() + 1 == quint64(m_currPage))
            return page;
    return nullptr;
}
