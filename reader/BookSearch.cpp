/*
 * Queues text searches of the open PDF; starting, stopping and destruction all go through one
 * cancel step.
 */
#include "reader/BookSearch.h"

#include "platform/foundation/OperationQueue.h"
#include "reader/PDFSearchQueryOperation.h"
#include "reader/ReaderDocument.h"

BookSearch::BookSearch(const ReaderDocument &document)
    : m_document(document)
{
}

BookSearch::~BookSearch()
{
    cancelRunning();
}

void BookSearch::searchText(const QString &text)
{
    PdfModel *pdf = m_document.handle();
    m_text = text;
    // Comes before the check below, so a search that cannot start still ends the previous one.
    cancelRunning();
    const std::shared_ptr<fnd::OperationQueue> queue = m_queue.lock();
    if (!pdf || !queue)
        return;
    m_operation = std::make_shared<PDFSearchQueryOperation>(text, pdf);
    queue->addOperation(m_operation);
}

void BookSearch::stopSearch()
{
    m_text = QString();
    cancelRunning();
}

void BookSearch::cancelRunning()
{
    if (m_operation)
        m_operation->cancel();
    // Dropped only after the cancel, which needs this pointer.
    m_operation.reset();
}
