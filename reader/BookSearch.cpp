#include "reader/BookSearch.h"

#include "platform/foundation/OperationQueue.h"
#include "reader/PDFSearchQueryOperation.h"

BookSearch::~BookSearch()
{
    cancelRunning();
}

void BookSearch::start(const QString &text, PdfModel *pdf)
{
    m_text = text;
    cancelRunning();
    const std::shared_ptr<fnd::OperationQueue> queue = m_queue.lock();
    if (!pdf || !queue)
        return;
    m_operation = std::make_shared<PDFSearchQueryOperation>(text, pdf);
    queue->addOperation(m_operation);
}

void BookSearch::stop()
{
    m_text = QString();
    cancelRunning();
}

void BookSearch::cancelRunning()
{
    if (m_operation)
        m_operation->cancel();
    m_operation.reset();
}
