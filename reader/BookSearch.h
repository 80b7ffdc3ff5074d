#pragma once
// The reader's search of its open book: one operation on the reader pane's serial search queue
// that posts its hits to the pane's result list (PDFSearchQueryOperation). At most one of these
// operations is ever uncancelled: a new search cancels the running one before its own is queued,
// so the serial queue never runs two searches of the reader for nothing and the result list never
// mixes two searches' hits. Destroying the search cancels what still runs.
// It searches the document its reader has open (ReaderDocument), so a search always reads the
// file the pages show. EPUB books search in their own renderer, which the reader does not show yet.
// Thread contract: main thread only; the operation runs on the search queue.
#include <QString>

#include <memory>

class PDFSearchQueryOperation;
class ReaderDocument;

namespace fnd {
class OperationQueue;
}

class BookSearch
{
public:
    explicit BookSearch(const ReaderDocument &document);
    ~BookSearch();
    BookSearch(const BookSearch &) = delete;
    BookSearch &operator=(const BookSearch &) = delete;

    // The reader pane's serial search queue; the pane hands it over with the reader.
    void setSearchQueue(std::weak_ptr<fnd::OperationQueue> queue) { m_queue = std::move(queue); }

    // Cancels the current search, then, with an open PDF and a queue, makes a search operation for
    // `text` on the open PDF, keeps it as currentSearchOpt() and adds it to the queue. Without
    // either no search starts (searchText() still answers `text`).
    void searchText(const QString &text);
    // Ends the search: the text becomes null and the running operation is cancelled and dropped.
    void stopSearch();

    // The text searched now (null when no search runs).
    const QString &searchText() const { return m_text; }
    const std::shared_ptr<PDFSearchQueryOperation> &currentSearchOpt() const { return m_operation; }

private:
    void cancelRunning();

    const ReaderDocument &m_document;
    QString m_text;
    std::shared_ptr<PDFSearchQueryOperation> m_operation;
    std::weak_ptr<fnd::OperationQueue> m_queue;
};
