#include "reader/BookViewController.h"

#include "base/AppServices.h"
#include "base/CallTrace.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/pdfkit/PdfDocument.h"

BookViewController::BookViewController()
    : m_queue(std::make_unique<fnd::OperationQueue>(QStringLiteral("BookViewController")))
{
    m_queue->setMaxConcurrentOperationCount(1);
    CallTrace::record(QStringLiteral("BookViewController::init"));
}

// The queue goes first: its destructor cancels what is pending and waits for what runs, whose
// results reach their page views through weak guards.
BookViewController::~BookViewController()
{
    m_queue.reset();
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
