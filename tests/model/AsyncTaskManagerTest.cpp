/*
 * Checks that blocks given to an AsyncTaskManager run one at a time on its worker thread, that
 * blocks meant for the main thread run there, and that a save on the worker reaches records the
 * main context already holds. The fixture builds a manager over the base fixture's store services,
 * and drain() sends a marker through the worker and back, so everything queued before it has
 * finished. The tests pump the main run loop while they wait, because it delivers what the worker
 * posts. The last test builds its own services, for a store that can open only after the worker
 * has started.
 */
#include "ModelTestSupport.h"

#include "model/AsyncTaskManager.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <QFile>
#include <QSemaphore>
#include <QTimeZone>
#include <atomic>

using fnd::Clock;
using modeltest::pumpUntil;

namespace {

class AsyncTasks : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(main());
        m_manager = std::make_unique<AsyncTaskManager>(m_services.get());
    }
    void TearDown() override
    {
        // The manager holds on to services it was given as a bare pointer, so it goes before the
        // base fixture tears down.
        m_manager.reset();
        StoreTest::TearDown();
    }
    // Queues a marker behind everything queued so far and waits for it on the main thread.
    void drain()
    {
        bool done = false;
        // The flag is set and read on the main thread only, so a plain bool will do.
        m_manager->performBlock([&] { m_manager->performBlockOnMain([&] { done = true; }); });
        pumpUntil([&] { return done; });
    }
    std::unique_ptr<AsyncTaskManager> m_manager;
};

} // namespace

TEST_F(AsyncTasks, BlocksRunSeriallyInOrderOnTheWorker)
{
    std::atomic<int> inside { 0 };
    std::atomic<int> overlaps { 0 };
    std::atomic<int> wrongThread { 0 };
    QList<int> order;
    QMutex orderLock;
    auto block = [&](int n) {
        return [&, n] {
            // A count other than zero on entry means another block is still between here and its
            // fetch_sub.
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            if (QThread::currentThread() != m_manager->queueThread())
                ++wrongThread;
            // Yielding stretches each block, which gives a second one the chance to overlap if the
            // queue allowed it.
            for (int i = 0; i < 2000; ++i)
                QThread::yieldCurrentThread();
            {
                QMutexLocker lock(&orderLock);
                order << n;
            }
            inside.fetch_sub(1);
        };
    };
    modeltest::runOnThreadBlocking([&] {
        // Blocks from the other thread carry 1000 to 1019 and those from the main thread 0 to 19,
        // so the sender can be told from the number.
        for (int i = 0; i < 20; ++i)
            m_manager->performBlock(block(1000 + i));
    });
    for (int i = 0; i < 20; ++i)
        m_manager->performBlock(block(i));
    drain();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(wrongThread.load(), 0);
    ASSERT_EQ(order.size(), 40);
    QList<int> fromOther, fromMain;
    for (int n : order)
        (n >= 1000 ? fromOther : fromMain) << n;
    EXPECT_TRUE(std::is_sorted(fromOther.begin(), fromOther.end())) << "queue order kept per sender";
    EXPECT_TRUE(std::is_sorted(fromMain.begin(), fromMain.end()));
}

TEST_F(AsyncTasks, PerformOnMain)
{
    bool ran = false;
    m_manager->performBlockOnMain([&] { ran = true; });
    EXPECT_TRUE(ran) << "synchronous on the main thread";

    // The main thread does not run its loop until the worker's call has returned, so a block
    // that ran synchronously would have to have run on the worker, and one that waited for the
    // main thread would never return (the semaphore guard turns that hang into a failure).
    std::atomic<bool> ranOnMain { false };
    std::atomic<bool> ranBeforeReturn { false };
    QSemaphore returned;
    m_manager->performBlock([&] {
        m_manager->performBlockOnMain([&] { ranOnMain = QThread::currentThread() == qApp->thread(); });
        // Copied right after the call returns: it is true only if the block had already run on the
        // main thread by then.
        ranBeforeReturn = ranOnMain.load();
        returned.release();
    });
    ASSERT_TRUE(returned.tryAcquire(1, 30000)) << "performBlockOnMain must not wait for the main thread";
    EXPECT_FALSE(ranBeforeReturn) << "asynchronous from the worker";
    // The block writes to a local of this test, so it has to run before the test returns.
    pumpUntil([&] { return ranOnMain.load(); });
}

TEST_F(AsyncTasks, DelayedBlockRunsOnMainAfterTheDelay)
{
    Clock::setManual(QDateTime(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc()));
    std::atomic<bool> requested { false };
    bool ran = false;
    bool onMain = false;
    m_manager->performBlock([&] {
        m_manager->performBlock(
            [&] {
                ran = true;
                onMain = QThread::currentThread() == qApp->thread();
            },
            0.2);
        // Set after the delayed request is made, so the clock cannot move before the request
        // exists.
        requested = true;
    });
    pumpUntil([&] { return requested.load(); });
    fnd::RunLoop::runOnce(); // the main thread picks the request up
    fnd::RunLoop::runOnce();
    // The delay of 0.2 s is 200 ms: after 199 ms the block must still wait, and one more
    // millisecond makes it due.
    Clock::advance(199);
    fnd::RunLoop::runOnce();
    EXPECT_FALSE(ran) << "not before its delay";
    Clock::advance(1);
    pumpUntil([&] { return ran; });
    EXPECT_TRUE(onMain);
    Clock::setSystem();
}

TEST_F(AsyncTasks, WorkerSaveReachesMainContext)
{
    auto topic = store::recordCast<CvTopic>(insert("Topic", { { "topicid", "T1" }, { "title", "main" } }));
    ASSERT_TRUE(tool()->savedb());
    std::atomic<bool> saved { false };
    m_manager->performBlock([&] {
        auto t = CvModelTool::sharedInstance()->getTopicFromId("T1");
        t->setTitle("worker");
        auto note = CvModelTool::sharedInstance()->managedObjectContext()->insertNewObject("BookNote");
        note->setValue("noteid", "N-bg");
        saved = CvModelTool::sharedInstance()->savedb();
    });
    drain();
    EXPECT_TRUE(saved);
    // The record was fetched before the worker saved and is not fetched again, so the new title
    // can only come from the merge.
    EXPECT_EQ(topic->title(), "worker") << "merged into the registered main record";
    EXPECT_TRUE(tool()->getNoteFromId("N-bg"));
    // Merging the worker's save must not count as an edit of the main context's own.
    EXPECT_FALSE(main()->hasChanges());
}

TEST(AsyncTasksLateStore, MergeObserverAttachesOnceTheStoreOpens)
{
    // The store cannot open when the thread starts (a file blocks the folder) and opens later.
    const QString folder = QString::fromStdString(vltest::makeTempDir("late")) + "/data";
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppStoreServices services(folder);
    services.setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
    AppStoreServices::setCurrent(&services);
    {
        AsyncTaskManager manager(&services);
        std::atomic<bool> started { false };
        manager.performBlock([&] { started = true; });
        // Once a block has run, the worker has started while the file still stood in the folder's
        // place.
        pumpUntil([&] { return started.load(); });
        QFile::remove(folder);
        auto main = services.managedObjectContext();
        ASSERT_TRUE(main);
        auto topic = main->insertNewObject("Topic");
        topic->setValue("topicid", "T1");
        ASSERT_TRUE(main->save());
        bool done = false;
        manager.performBlock([&] {
            CvModelTool::sharedInstance()->getTopicFromId("T1")->setValue("title", "late");
            CvModelTool::sharedInstance()->savedb();
            manager.performBlockOnMain([&] { done = true; });
        });
        pumpUntil([&] { return done; });
        EXPECT_EQ(topic->stringValue("title"), "late");
    }
    // The services are a local, so the shared pointer is cleared before they go; the inner scope
    // has already ended the manager.
    AppStoreServices::setCurrent(nullptr);
}
