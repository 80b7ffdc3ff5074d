// The reader's book search forwards to its BookSearch part, on the open PDF's view handle.
// Thread contract: main thread only.
#include "reader/BookViewController.h"

#include "reader/BookSearch.h"

void BookViewController::searchText(const QString &text)
{
    m_search->start(text, pdfHandle());
}

QString BookViewController::searchText() const
{
    return m_search->text();
}

void BookViewController::stopSearch()
{
    m_search->stop();
}

const std::shared_ptr<PDFSearchQueryOperation> &BookViewController::currentSearchOpt() const
{
    return m_search->currentOperation();
}

void BookViewController::setSearchQueue(std::weak_ptr<fnd::OperationQueue> queue)
{
    m_search->setQueue(std::move(queue));
}
