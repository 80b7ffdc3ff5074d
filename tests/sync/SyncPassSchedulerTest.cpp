// When passes run, on the fake clock: one pass 0.5 s after the last of a burst of marked saves,
// none without a mark, a pass asked during an upload run from its completion, the order by last
// failure, empty notebooks skipped, a held engine waiting for its release, and what follows a
// failed upload. The uploads are recorded by the notebook they were given; each completes when the
// test says so.
#include "sync/SyncPassScheduler.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "support/WaitUntil.h"
#include "sync/SuspendCounter.h"
#include "sync/SyncThreads.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>

namespace {

using cloud::CloudError;
using cloud::SyncPassScheduler;

// Drives a SyncPassScheduler whose surroundings are all callbacks in Parts, with a worker thread
// that really runs and a clock that moves by hand. A test marks a notebook, reports a save,
// advances the clock and reads which notebooks were handed to the upload callback. That callback
// parks its completion in m_pending, so an upload stays out until finishUpload runs the completion
// on the worker. Callbacks and test code can be on different threads, so the shared lists go
// through m_lock, and a test has to settle both threads before it reads a result.
class SyncPassSchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is made manual before the scheduler exists, so delays are measured from a
        // fixed instant and run out through advance().
        fnd::Clock::setManual(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
        // The hook reads m_scheduler when it is called, not now. The scheduler is built further
        // down because its Parts need the counter, so the count must not be released to zero
        // before SetUp ends.
        m_counter = std::make_unique<cloud::SuspendCounter>(
            cloud::SuspendCounter::Hooks { {}, [this] { m_scheduler->asyncMaybeDispatchNextOperation(); } });
        SyncPassScheduler::Parts parts;
        parts.counter = m_counter.get();
        parts.performBlock = [this](std::function<void()> fn) { m_threads.performBlock(std::move(fn)); };
        // As the engine does: what is still waiting when the engine goes is dropped.
        parts.after = [guard = QPointer<QObject>(m_engine.get())](int ms, std::function<void()> fn) {
            // The request may come from the worker, but the delay is started on the main thread.
            // The engine object is tested there as well, when the posted block runs, since it may
            // have gone while the block was queued.
            fnd::MainThread::runOrPost([guard, ms, fn = std::move(fn)] {
                if (guard)
                    fnd::MainThread::after(ms, guard.data(), fn);
            });
        };
        parts.enabled = [] { return true; };
        parts.candidates = [this] {
            QMutexLocker locker(&m_lock);
            return m_candidates;
        };
        parts.uploadable = [this](const QString &id) {
            QMutexLocker locker(&m_lock);
            return !m_empty.contains(id);
        };
        parts.lastFailure = [this](const QString &id) {
            QMutexLocker locker(&m_lock);
            // A notebook with no entry gives a null QDateTime, which stands for one that never
            // failed.
            return m_failures.value(id);
        };
        parts.upload = [this](const QString &id, std::function<void(const CloudError &)> done) {
            QMutexLocker locker(&m_lock);
            m_uploads.append(id);
            // There is one slot for a completion. A second upload started before finishUpload
            // would replace the first one's completion, so the tests keep one upload out at a
            // time.
            m_pending = std::move(done);
        };
        parts.recover = [this](const CloudError &error) {
            QMutexLocker locker(&m_lock);
            m_recovered.append(error.code);
        };
        parts.checkSync = [this] { ++m_checks; };
        m_scheduler = std::make_unique<SyncPassScheduler>(parts);
    }
    void TearDown() override
    {
        // The worker stops before the members are destroyed. A block still queued could otherwise
        // use the lock, the lists or the scheduler after they are gone. The clock is process-wide,
        // so it goes back to system time for the tests that follow.
        m_threads.stop();
        fnd::Clock::setSystem();
    }
    // Lets the worker and the main thread run what is queued.
    void settle()
    {
        // Work hops between threads: a worker block may post to the main thread, which may queue
        // on the worker again. Each round empties the worker and then the main queue, and three
        // rounds follow such a chain to its end.
        for (int round = 0; round < 3; ++round) {
            std::atomic<bool> done = false;
            m_threads.performBlock([&] { done = true; });
            ASSERT_TRUE(vltest::waitUntil([&] { return done.load(); }, 20000));
            QCoreApplication::processEvents();
        }
    }
    // Lets the worker run what is queued, leaving the main thread's queue as it is.
    void drainWorker()
    {
        std::atomic<bool> done = false;
        m_threads.performBlock([&] { done = true; });
        QDeadlineTimer deadline(20000);
        // Sleeping, unlike processing events, leaves blocks posted to the main thread undelivered.
        // The deadline runs on real time, as the fake clock stands still here.
        while (!done && !deadline.hasExpired())
            QThread::msleep(2);
        ASSERT_TRUE(done.load());
    }
    void advance(int ms)
    {
        fnd::Clock::advance(ms);
        settle();
    }
    void markAndSave(const QString &topicid)
    {
        m_scheduler->topicSetDirty(topicid);
        settle();
        m_scheduler->saveNotify();
        settle();
    }
    // Ends the upload that is out, with a default CloudError when none is given. The completion is
    // taken out under the lock but run after its release: it may start the next upload, whose
    // callback takes m_lock while this thread waits in settle().
    void finishUpload(const CloudError &error = {})
    {
        std::function<void(const CloudError &)> done;
        {
            QMutexLocker locker(&m_lock);
            done = std::move(m_pending);
        }
        ASSERT_TRUE(done);
        m_threads.performBlock([done, error] { done(error); });
        settle();
    }
    QStringList uploads()
    {
        QMutexLocker locker(&m_lock);
        return m_uploads;
    }
    void candidates(const QStringList &ids)
    {
        QMutexLocker locker(&m_lock);
        m_candidates = ids;
    }

    cloud::SyncThreads m_threads;
    std::unique_ptr<QObject> m_engine = std::make_unique<QObject>(); // the scheduler's owner
    std::unique_ptr<cloud::SuspendCounter> m_counter;
    std::unique_ptr<SyncPassScheduler> m_scheduler;
    QMutex m_lock; // guards the five below
    QStringList m_candidates;
    QStringList m_empty;
    QHash<QString, QDateTime> m_failures;
    QStringList m_uploads;
    std::function<void(const CloudError &)> m_pending;
    QList<int> m_recovered;
    std::atomic<int> m_checks = 0;
};

TEST_F(SyncPassSchedulerTest, ABurstOfMarkedSavesGivesOnePassHalfASecondAfterTheLast)
{
    candidates({ "A" });
    for (int save = 0; save < 3; ++save) {
        markAndSave("A");
        if (save < 2)
            advance(200);
    }
    // The saves came at 0, 200 and 400 ms, so this reaches 899 ms. A start counted from the first
    // save would have come at 500 ms and one from the second at 700 ms; the last save's is due at
    // 900 ms.
    advance(499);
    EXPECT_TRUE(uploads().isEmpty()) << "each save put the start off";
    advance(1);
    EXPECT_EQ(uploads(), QStringList { "A" });
    finishUpload();

    m_scheduler->saveNotify();
    settle();
    advance(1000);
    EXPECT_EQ(uploads(), QStringList { "A" }) << "a save without a mark starts nothing";
}

TEST_F(SyncPassSchedulerTest, ASaveNoticedJustBeforeTheEngineGoesStartsNothingAfterIt)
{
    candidates({ "A" });
    // markAndSave is not used here because its settle() would already deliver the start to the
    // main thread, and the test needs it still queued there.
    m_scheduler->topicSetDirty("A");
    m_scheduler->saveNotify();
    drainWorker(); // the start is on its way to the main thread
    m_scheduler.reset();
    m_engine.reset();
    // The queued start is delivered during this advance and finds its guard null, so no delay is
    // set up.
    advance(1000);
    EXPECT_TRUE(uploads().isEmpty());
}

TEST_F(SyncPassSchedulerTest, APassAskedDuringAnUploadRunsFromItsCompletion)
{
    candidates({ "A" });
    markAndSave("A");
    advance(500);
    ASSERT_EQ(uploads(), QStringList { "A" });
    markAndSave("A"); // an edit while the upload is out
    advance(500);
    EXPECT_EQ(uploads(), QStringList { "A" }) << "one upload at a time";
    // The clock does not move between the completion and the next check, so the second upload
    // cannot come from a new delay.
    finishUpload();
    EXPECT_EQ(uploads(), (QStringList { "A", "A" })) << "the remembered pass ran from the completion";
    finishUpload();
    // Two marks were made, and finishing the uploads does not take the count back.
    EXPECT_EQ(m_scheduler->changeCount("A"), 2u);
}

TEST_F(SyncPassSchedulerTest, TheOrderPutsTheLatestFailureLastAndSkipsEmptyNotebooks)
{
    struct Case
    {
        const char *why;
        QStringList candidates;
        QStringList empty;
        QStringList failedAgo; // failed 10 minutes ago
        QString first;
    };
    const Case cases[] = {
        { "the one that failed goes after the other", { "OLD", "FRESH" }, {}, { "OLD" }, "FRESH" },
        { "an empty notebook is skipped", { "EMPTY", "FULL" }, { "EMPTY" }, {}, "FULL" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        {
            QMutexLocker locker(&m_lock);
            m_candidates = c.candidates;
            m_empty = c.empty;
            m_failures.clear();
            for (const QString &id : c.failedAgo)
                m_failures.insert(id, fnd::Clock::now().addSecs(-600));
            m_uploads.clear();
        }
        // The marked notebook is the one that must not go first (OLD, then EMPTY), so the result
        // shows the ordering at work and not merely the mark.
        markAndSave(c.candidates.first());
        advance(500);
        ASSERT_FALSE(uploads().isEmpty());
        EXPECT_EQ(uploads().first(), c.first);
        // With no candidates left, the completion cannot start the other notebook and leave an
        // upload out when the next case begins.
        candidates({});
        finishUpload();
    }
}

TEST_F(SyncPassSchedulerTest, AHeldEngineWaitsForItsRelease)
{
    candidates({ "A" });
    m_counter->suspend();
    markAndSave("A");
    advance(500);
    EXPECT_TRUE(uploads().isEmpty());
    // The delay ran out at 500 ms while the count was 1. Going to 0 calls the counter's hook,
    // which dispatches the waiting pass with no further time passing.
    m_counter->resume();
    settle();
    EXPECT_EQ(uploads(), QStringList { "A" }) << "releasing the last suspension starts the pass";
}

TEST_F(SyncPassSchedulerTest, AFailedUploadRecoversAndChecksAgainWhileAnUntriedNotebookRemains)
{
    candidates({ "A", "B" });
    markAndSave("A");
    advance(500);
    ASSERT_EQ(uploads(), QStringList { "A" });
    // The failure is not entered in m_failures, so lastFailure still answers a null date for both
    // notebooks.
    finishUpload(CloudError::of(CloudError::NetworkFailure));
    {
        QMutexLocker locker(&m_lock);
        EXPECT_EQ(m_recovered, QList<int> { CloudError::NetworkFailure });
    }
    advance(2999);
    EXPECT_EQ(m_checks, 0);
    advance(1);
    EXPECT_EQ(m_checks, 1) << "B was never tried: the status check comes 3 s later";
}

} // namespace
