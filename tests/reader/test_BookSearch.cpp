// The book search on its own, over the fixture's open document: what runs on the queue after a
// start, a restart, a stop and the search's own end. The serial queue is held by a gate operation,
// so the searches stay queued while they are looked at.
#include "reader/BookSearch.h"

#include "reader/PageViewFixture.h"

#include "platform/foundation/OperationQueue.h"
#include "reader/PDFSearchQueryOperation.h"
#include "reader/ReaderDocument.h"

#include <QSemaphore>

using namespace vltest;

namespace {

class BookSearchTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        queue = std::make_shared<fnd::OperationQueue>(QStringLiteral("search"));
        queue->setMaxConcurrentOperationCount(1);
        // The semaphore starts at zero and the queue runs one operation at a time, so this gate
        // takes the sole slot and what is added later waits until TearDown releases it.
        queue->addOperation([this] { m_gate.acquire(); });
        search = std::make_unique<BookSearch>(reader->document());
        search->setSearchQueue(queue);
    }
    // The order matters. With the gate opened first, a queued search could start on the document
    // before its cancellation. The queue is then waited for while the fixture still lives, because
    // the gate operation uses m_gate through the captured this.
    void TearDown() override
    {
        search.reset(); // cancels what is still queued before the gate opens
        m_gate.release();
        queue->waitUntilAllOperationsAreFinished();
        queue.reset();
        PageViewTest::TearDown();
    }

    std::shared_ptr<fnd::OperationQueue> queue;
    std::unique_ptr<BookSearch> search;

private:
    QSemaphore m_gate;
};

TEST_F(BookSearchTest, OneSearchRunsAtATimeAndNoneWithoutADocumentOrAQueue)
{
    PdfModel *const pdf = reader->pdfHandle();
    ASSERT_TRUE(pdf);
    struct Step
    {
        const char *why;
        const char *text;
        bool pdf;
        bool queue;
        bool runs;
    } const steps[] = {
        { "a search queues its operation", "first", true, true, true },
        { "a new one cancels it and queues its own", "second", true, true, true },
        { "no document: the text is kept, nothing runs", "third", false, true, false },
        { "no queue: likewise", "fourth", true, false, false },
    };
    std::shared_ptr<PDFSearchQueryOperation> previous;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        // The search is given a weak pointer, so the fixture's own shared pointer has to keep the
        // queue alive. A default-made weak pointer plays the part of a missing queue.
        search->setSearchQueue(
            s.queue ? std::weak_ptr<fnd::OperationQueue>(queue) : std::weak_ptr<fnd::OperationQueue>());
        // The handle is taken away just for the searchText call and put back at once, so the
        // document is the same for the checks and the next step.
        reader->document().setHandle(s.pdf ? pdf : nullptr);
        search->searchText(QString::fromLatin1(s.text));
        reader->document().setHandle(pdf);
        EXPECT_EQ(search->searchText(), QString::fromLatin1(s.text));
        if (previous) {
            EXPECT_TRUE(previous->isCancelled()) << "the earlier search never runs on";
        }
        EXPECT_EQ(bool(search->currentSearchOpt()), s.runs);
        if (s.runs) {
            EXPECT_EQ(search->currentSearchOpt()->query(), QString::fromLatin1(s.text));
            EXPECT_FALSE(search->currentSearchOpt()->isCancelled());
        }
        // Null after the third step, so the fourth has no earlier search to check. The second
        // search is checked in the third step, which shows that a start that fails still cancels.
        previous = search->currentSearchOpt();
    }
    // Cancelled operations still count while the gate blocks the queue: gate, "first" and "second"
    // make 3, and the third and fourth steps add nothing.
    EXPECT_EQ(queue->operationCount(), 3) << "the gate and the two searches that started";
}

TEST_F(BookSearchTest, StoppingOrDestroyingTheSearchCancelsWhatRuns)
{
    search->searchText(QStringLiteral("word"));
    // This own shared pointer keeps the operation alive, so that its cancelled flag can still be
    // read once the search has let go of it.
    const std::shared_ptr<PDFSearchQueryOperation> first = search->currentSearchOpt();
    ASSERT_TRUE(first);
    search->stopSearch();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_TRUE(search->searchText().isNull()) << "no search runs";
    EXPECT_EQ(search->currentSearchOpt(), nullptr);

    search->searchText(QStringLiteral("again"));
    const std::shared_ptr<PDFSearchQueryOperation> second = search->currentSearchOpt();
    ASSERT_TRUE(second);
    search.reset();
    EXPECT_TRUE(second->isCancelled()) << "a reader that goes leaves no search of its own running";
}

} // namespace
