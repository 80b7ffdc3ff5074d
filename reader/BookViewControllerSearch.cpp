// Searching the open book: the reader starts and stops the search, which runs as one operation on
// the reader pane's serial search queue and posts its hits to the pane's result list
// (PDFSearchQueryOperation). At most one of this reader's operations is ever uncancelled: a new
// search cancels the running one before its own is queued, so the serial queue never runs two
// searches of the reader for nothing, and the result list never mixes two searches' hits.
// EPUB books search in their own renderer, which this reader does not show yet.
// Thread contract: main thread only; the operation runs on the search queue.
#include "reader/BookViewController.h"

#include "platform/foundation/OperationQueue.h"
#include "reader/PDFSearchQueryOperation.h"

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

void BookViewController::stopSearch()
{
    m_searchText = QString();
    if (m_currentSearchOpt)
        m_currentSearchOpt->cancel();
    m_currentSearchOpt.reset();
}
