// Starting and stopping the book search: a new search cancels the running one before its own is
// queued, stopping cancels and forgets, and a reader without a PDF or a queue starts nothing. The
// pane's serial queue is held by a gate operation, so the searches stay queued while they are
// looked at.
#include "reader/PageViewFixture.h"
#include "reader/ReaderDocument.h"

#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"
#include "reader/BookSearch.h"
#include "reader/PDFSearchQueryOperation.h"

#include <QSemaphore>

using namespace vltest;

namespace {

class SearchStartTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        queue = std::make_shared<fnd::OperationQueue>(QStringLiteral("search"));
        queue->setMaxConcurrentOperationCount(1);
        // Holds the serial queue: what is queued after it waits.
        queue->addOperation([this] { m_gate.acquire(); });
        reader->search().setSearchQueue(queue);
    }
    void TearDown() override
    {
        // A search still queued would run against the fixture's document and report to the main
        // thread, which waits for the queue here: stop it first.
        reader->search().stopSearch();
        m_gate.release();
        queue->waitUntilAllOperationsAreFinished();
        queue.reset();
        PageViewTest::TearDown();
    }

    std::shared_ptr<fnd::OperationQueue> queue;

private:
    QSemaphore m_gate;
};

} // namespace

TEST_F(SearchStartTest, ASecondSearchCancelsTheFirstBeforeQueueingItsOwn)
{
    reader->search().searchText(QStringLiteral("first"));
    const std::shared_ptr<PDFSearchQueryOperation> first = reader->search().currentSearchOpt();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->query(), QStringLiteral("first"));
    EXPECT_EQ(queue->operationCount(), 2);

    reader->search().searchText(QStringLiteral("second"));
    const std::shared_ptr<PDFSearchQueryOperation> second = reader->search().currentSearchOpt();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isCancelled()) << "cancelled while still queued";
    EXPECT_FALSE(second->isCancelled());
    EXPECT_EQ(queue->operationCount(), 3) << "one operation per search, after the gate";
    EXPECT_EQ(reader->search().searchText(), QStringLiteral("second"));
}

TEST_F(SearchStartTest, StoppingCancelsAndForgetsTheSearch)
{
    reader->search().searchText(QStringLiteral("word"));
    const std::shared_ptr<PDFSearchQueryOperation> running = reader->search().currentSearchOpt();
    ASSERT_TRUE(running);
    reader->search().stopSearch();
    EXPECT_TRUE(running->isCancelled());
    EXPECT_EQ(reader->search().currentSearchOpt(), nullptr);
    EXPECT_TRUE(reader->search().searchText().isNull()) << "no search runs";
    reader->search().stopSearch(); // nothing left to stop
    EXPECT_EQ(reader->search().currentSearchOpt(), nullptr);
}

TEST_F(SearchStartTest, WithoutAPdfOrAQueueNoSearchStarts)
{
    struct Case
    {
        const char *why;
        bool pdf;
        bool queue;
    };
    const Case cases[] = {
        { "no PDF open", false, true },
        { "the pane's queue is gone", true, false },
    };
    PdfModel *handle = reader->pdfHandle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        reader->search().searchText(QStringLiteral("earlier"));
        const auto earlier = reader->search().currentSearchOpt();
        ASSERT_TRUE(earlier);
        reader->document().setHandle(c.pdf ? handle : nullptr);
        if (!c.queue)
            reader->search().setSearchQueue({});
        reader->search().searchText(QStringLiteral("word"));
        EXPECT_EQ(reader->search().currentSearchOpt(), nullptr);
        EXPECT_TRUE(earlier->isCancelled()) << "the earlier search stops all the same";
        EXPECT_EQ(reader->search().searchText(), QStringLiteral("word"));
        reader->document().setHandle(handle);
        reader->search().setSearchQueue(queue);
    }
}
