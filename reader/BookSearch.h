#pragma once
// The reader's search of its open book: one operation on the reader pane's serial search queue
// that posts its hits to the pane's result list (PDFSearchQueryOperation). At most one of these
// operations is ever uncancelled: a new search cancels the running one before its own is queued,
// so the serial queue never runs two searches of the reader for nothing and the result list never
// mixes two searches' hits. Destroying the search cancels what still runs.
// EPUB books search in their own renderer, which the reader does not show yet.
// Thread contract: main thread only; the operation runs on the search queue.
#include <QString>

#include <memory>

class PDFSearchQueryOperation;
class PdfModel;

namespace fnd {
class OperationQueue;
}

class BookSearch
{
public:
    BookSearch() = default;
    ~BookSearch();
    BookSearch(const BookSearch &) = delete;
    BookSearch &operator=(const BookSearch &) = delete;

    // The reader pane's serial search queue; the pane hands it over with the reader.
    void setQueue(std::weak_ptr<fnd::OperationQueue> queue) { m_queue = std::move(queue); }

    // Cancels the current search, then, with a document and a queue, makes a search operation for
    // `text` on `pdf`, keeps it as currentOperation() and adds it to the queue. Without either no
    // search starts (text() still answers `text`).
    void start(const QString &text, PdfModel *pdf);
    // Ends the search: the text becomes null and the running operation is cancelled and dropped.
    void stop();

    // The text searched now (null when no search runs).
    const QString &text() const { return m_text; }
    const std::shared_ptr<PDFSearchQueryOperation> &currentOperation() const { return m_operation; }

private:
    void cancelRunning();

    QString m_text;
    std::shared_ptr<PDFSearchQueryOperation> m_operation;
    std::weak_ptr<fnd::OperationQueue> m_queue;
};
