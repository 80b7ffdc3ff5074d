/*
 * Tests calls that run later: DelayedCalls with its delays, cancelling and suspension,
 * MainThread's ways of handing work to the main thread, and the Clock both depend on. Most tests
 * set a manual clock, schedule calls that write to a log or set a flag, then move time with
 * Clock::advance and look at what ran. Where a call has to come from the event loop,
 * RunLoop::runOnce or pumpUntil gives it the chance. Pending calls belong to the thread that
 * scheduled them, so the tests with workers also check on which thread a call runs.
 */
#include "platform/foundation/DelayedCalls.h"
#include "PumpEvents.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerThread.h"

#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using fnd::Clock;
using fnd::DelayedCalls;
using fnd::MainThread;

namespace {

// Puts each test on a manual clock, so delays pass only when the test advances it, and goes back
// to the system clock afterwards.
class DelayedCallsTest : public ::testing::Test
{
protected:
    void SetUp() override { Clock::setManual(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC)); }
    void TearDown() override
    {
        // Suspensions are counted and held outside the fixture, so one resume may not be enough.
        // Any left over would hold back the calls of later tests.
        while (DelayedCalls::isSuspended())
            DelayedCalls::resume();
        Clock::setSystem();
    }
    // Records the name of a call when it runs.
    std::function<void()> rec(const QString &name)
    {
        // The call writes to this fixture's log, so it has to run or be dropped while the fixture
        // still exists.
        return [this, name] { log << name; };
    }
    QStringList log;
};

TEST_F(DelayedCallsTest, DueCallsRunInDueThenSchedulingOrder)
{
    DelayedCalls::after(30, rec("30"));
    DelayedCalls::after(10, rec("10a"));
    DelayedCalls::after(20, rec("20"));
    DelayedCalls::after(10, rec("10b"));

    // Time stands at 9, then 15, then 115 ms after scheduling. The second step reaches only the
    // two calls of 10 ms, the third reaches 20 and 30 in one pass.
    Clock::advance(9);
    EXPECT_TRUE(log.isEmpty()) << "nothing is due before its delay";
    Clock::advance(6);
    EXPECT_EQ(log, QStringList({ "10a", "10b" })) << "equal delays keep scheduling order";
    Clock::advance(100);
    EXPECT_EQ(log, QStringList({ "10a", "10b", "20", "30" }));
}

TEST_F(DelayedCallsTest, CancelMatchesTargetActionAndArgument)
{
    int a = 0, b = 0;
    // One cancel request and the names of the calls that must still run after it. The five calls
    // share a due time, so the survivors are listed in scheduling order.
    struct Case
    {
        const char *why;
        const void *target;
        QByteArray action;
        QVariant argument;
        QStringList survivors;
    };
    const Case cases[] = {
        { "exact match cancels only that call", &a, "show", 1,
            { "a-show-2", "a-hide-1", "b-show-1", "a-show-null" } },
        { "another argument cancels nothing", &a, "show", 3,
            { "a-show-1", "a-show-2", "a-hide-1", "b-show-1", "a-show-null" } },
        { "a null argument matches only null", &a, "show", QVariant(),
            { "a-show-1", "a-show-2", "a-hide-1", "b-show-1" } },
        { "another action cancels nothing of that action", &a, "hide", 1,
            { "a-show-1", "a-show-2", "b-show-1", "a-show-null" } },
        { "another target keeps a's calls", &b, "show", 1,
            { "a-show-1", "a-show-2", "a-hide-1", "a-show-null" } },
        { "argument types must agree", &a, "show", QStringLiteral("one"),
            { "a-show-1", "a-show-2", "a-hide-1", "b-show-1", "a-show-null" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        log.clear();
        DelayedCalls::perform(&a, "show", 1, 10, rec("a-show-1"));
        DelayedCalls::perform(&a, "show", 2, 10, rec("a-show-2"));
        DelayedCalls::perform(&a, "hide", 1, 10, rec("a-hide-1"));
        DelayedCalls::perform(&b, "show", 1, 10, rec("b-show-1"));
        DelayedCalls::perform(&a, "show", QVariant(), 10, rec("a-show-null"));
        DelayedCalls::cancel(c.target, c.action, c.argument);
        // All remaining calls fall due here, which empties the queue before the next row schedules
        // the same five again.
        Clock::advance(10);
        EXPECT_EQ(log, c.survivors);
    }
}

TEST_F(DelayedCallsTest, CancelAllAndCancelByIdDropOnlyTheirCalls)
{
    int a = 0;
    DelayedCalls::perform(&a, "x", 1, 5, rec("a1"));
    DelayedCalls::perform(&a, "y", 2, 5, rec("a2"));
    const auto keep = DelayedCalls::after(5, rec("free"));
    const auto drop = DelayedCalls::after(5, rec("dropped"));
    // Only the calls made with perform for this target count; the two from after have no target
    // and are left alone by cancelAll as well.
    EXPECT_EQ(DelayedCalls::pendingCount(&a), 2);
    EXPECT_EQ(DelayedCalls::cancelAll(&a), 2);
    EXPECT_TRUE(DelayedCalls::cancelById(drop));
    EXPECT_FALSE(DelayedCalls::cancelById(drop)) << "a cancelled id is gone";
    Clock::advance(5);
    EXPECT_EQ(log, QStringList({ "free" }));
    EXPECT_FALSE(DelayedCalls::cancelById(keep)) << "a call that ran cannot be cancelled";
}

TEST_F(DelayedCallsTest, CallCancelledByAnEarlierCallOfTheSamePassDoesNotRun)
{
    int a = 0;
    DelayedCalls::after(5, [&] {
        log << "first";
        DelayedCalls::cancel(&a, "later", QVariant());
    });
    DelayedCalls::perform(&a, "later", QVariant(), 6, rec("later"));
    // Both calls, due at 5 and 6 ms, are due within this one advance. The first takes the second
    // out before its turn, so a pass that set aside all due calls at its start would still run it.
    Clock::advance(10);
    EXPECT_EQ(log, QStringList({ "first" }));
}

TEST_F(DelayedCallsTest, DestroyedQObjectTargetDropsItsCalls)
{
    auto target = std::make_unique<QObject>();
    DelayedCalls::perform(target.get(), "refresh", QVariant(), 5, rec("refresh"));
    // The target goes while its call is still pending, and the call must go with it, or it would
    // run later for an object that no longer exists.
    target.reset();
    Clock::advance(5);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(DelayedCallsTest, ZeroDelayRescheduleWaitsForTheNextPass)
{
    int runs = 0;
    // The function captures itself and the counter by reference, so both must live until the third
    // run, the one that schedules nothing more.
    std::function<void()> again = [&] {
        if (++runs < 3)
            DelayedCalls::after(0, again);
    };
    DelayedCalls::after(0, again);
    // The second call is scheduled during this pass with no delay, so it is already due, yet it is
    // left for the next one. Each runOnce below then adds one run: 2, then 3.
    Clock::advance(1);
    EXPECT_EQ(runs, 1) << "a self-rescheduling call must not starve the event loop";
    fnd::RunLoop::runOnce(); // the next pass comes from the event loop, without a clock move
    fnd::RunLoop::runOnce();
    EXPECT_EQ(runs, 3);
}

TEST_F(DelayedCallsTest, SuspendedCallsRunOnlyAfterTheLastResume)
{
    DelayedCalls::after(10, rec("during"));
    DelayedCalls::suspend(); // a modal opens
    DelayedCalls::suspend(); // a menu inside it
    Clock::advance(20);
    EXPECT_TRUE(log.isEmpty()) << "due calls wait while a modal is open";
    // Scheduling still works while suspended. This call is due at 25 ms and the first at 10 ms, so
    // they keep that order when released.
    DelayedCalls::after(5, rec("scheduled-in-modal"));
    Clock::advance(5);
    DelayedCalls::resume();
    fnd::RunLoop::runOnce();
    EXPECT_TRUE(log.isEmpty()) << "one resume of two keeps them waiting";
    DelayedCalls::resume();
    EXPECT_TRUE(log.isEmpty()) << "they run from the event loop, not inside resume()";
    fnd::RunLoop::runOnce();
    EXPECT_EQ(log, QStringList({ "during", "scheduled-in-modal" }));
}

TEST_F(DelayedCallsTest, SuspensionGuardResumesOnScopeExit)
{
    {
        // The guard suspends for as long as it is in scope, so a block that is left early cannot
        // forget its resume.
        DelayedCalls::Suspension modal;
        DelayedCalls::after(1, rec("x"));
        Clock::advance(1);
        EXPECT_TRUE(DelayedCalls::isSuspended());
    }
    EXPECT_FALSE(DelayedCalls::isSuspended());
    fnd::RunLoop::runOnce();
    EXPECT_EQ(log, QStringList({ "x" }));
}

TEST_F(DelayedCallsTest, CallsScheduledOnAWorkerRunThereAndIgnoreSuspension)
{
    fnd::WorkerThread worker("delayed-worker");
    std::atomic<bool> scheduled { false };
    std::atomic<bool> ran { false };
    std::atomic<bool> onWorker { false };
    worker.post([&] {
        // Scheduled from inside the worker, so the call belongs to that thread's queue and must
        // run there.
        DelayedCalls::after(50, [&] {
            // Stored before ran, so once the main thread sees ran as true, this answer is set too.
            onWorker = worker.isCurrentThread();
            ran = true;
        });
        scheduled = true;
    });
    // The clock may move only after the worker has scheduled its call. Otherwise the 50 ms would
    // start from the advanced time and never pass on the manual clock.
    fndtest::pumpUntil([&] { return scheduled.load(); });
    // TearDown takes this suspension back.
    DelayedCalls::suspend(); // modal suspension is a main-thread matter
    Clock::advance(50); // wakes the worker through its event loop
    fndtest::pumpUntil([&] { return ran.load(); });
    EXPECT_TRUE(onWorker);
}

TEST_F(DelayedCallsTest, CancellingFromAnotherThreadDoesNotTouchThisThreadsCalls)
{
    int a = 0;
    DelayedCalls::perform(&a, "x", QVariant(), 5, rec("kept"));
    // The target is the same, but the other thread has no pending calls of its own, so it finds 0
    // to cancel.
    std::thread other([&] { EXPECT_EQ(DelayedCalls::cancelAll(&a), 0); });
    other.join();
    Clock::advance(5);
    EXPECT_EQ(log, QStringList({ "kept" }));
}

TEST(DelayedCallsSystemClockTest, CallsFireFromRealTimersInOrder)
{
    ASSERT_FALSE(Clock::isManual());
    // The gaps between the delays are far wider than the time the three calls take to schedule,
    // even on a loaded machine, so the deadlines keep the order of their delays.
    QStringList log;
    // Scheduled out of order on purpose: 200, 0, 40 must come out as 0, 40, 200, which only the
    // deadlines can bring about.
    DelayedCalls::after(200, [&] { log << "200"; });
    DelayedCalls::after(0, [&] { log << "0"; });
    DelayedCalls::after(40, [&] { log << "40"; });
    fndtest::pumpUntil([&] { return log.size() == 3; });
    EXPECT_EQ(log, QStringList({ "0", "40", "200" }));
}

TEST(MainThreadTest, AsyncRunsLaterInQueueOrder)
{
    QStringList log;
    MainThread::async([&] { log << "1"; });
    MainThread::async([&] { log << "2"; });
    EXPECT_TRUE(log.isEmpty()) << "async never runs inline";
    fnd::RunLoop::runOnce();
    EXPECT_EQ(log, QStringList({ "1", "2" }));
}

TEST(MainThreadTest, SyncOnTheMainThreadRunsInline)
{
    bool ran = false;
    // Queuing the call and waiting for it would never end here, because the thread that waits is
    // the one that would have to run it.
    MainThread::sync([&] { ran = true; });
    EXPECT_TRUE(ran);
    bool posted = false;
    MainThread::runOrPost([&] { posted = true; });
    EXPECT_TRUE(posted) << "runOrPost on the main thread runs at once";
}

TEST(MainThreadTest, SyncFromAWorkerBlocksUntilTheMainThreadRanIt)
{
    std::atomic<bool> done { false };
    bool ranOnMain = false;
    bool sawResult = false;
    std::thread worker([&] {
        MainThread::sync([&] { ranOnMain = MainThread::isMainThread(); });
        sawResult = ranOnMain; // visible without a race: sync returned after the call
        done = true;
    });
    // The main thread has to keep handling events while the worker is blocked in sync; joining the
    // worker first would leave both waiting for each other.
    fndtest::pumpUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(sawResult);
}

TEST(MainThreadTest, AsyncWithContextDropsWorkOfADestroyedContext)
{
    auto context = std::make_unique<QObject>();
    bool ran = false;
    MainThread::async(context.get(), [&] { ran = true; });
    // The work is still queued when its context is destroyed, so the next turn of the event loop
    // must drop it.
    context.reset();
    fnd::RunLoop::runOnce();
    EXPECT_FALSE(ran);
}

TEST(MainThreadTest, AfterFromAWorkerRunsOnTheMainThreadCountingFromPickUp)
{
    Clock::setManual(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    std::atomic<bool> queued { false };
    bool ran = false, onMain = false;
    std::thread worker([&] {
        MainThread::after(200, [&] {
            ran = true;
            onMain = MainThread::isMainThread();
        });
        queued = true;
    });
    // After the join the request is surely queued but not yet picked up. It is picked up at 500
    // ms, so it is due at 700: at 699 it has not run, at 700 it has.
    worker.join();
    Clock::advance(500); // before the main thread picked the request up: does not count
    fnd::RunLoop::runOnce(); // pick-up: scheduled now for 200 ms later
    EXPECT_FALSE(ran);
    Clock::advance(199);
    EXPECT_FALSE(ran);
    Clock::advance(1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
    Clock::setSystem();
}

TEST(ClockTest, ManualClockMovesOnlyWhenAdvanced)
{
    const QDateTime start(QDate(2030, 2, 3), QTime(4, 5, 6, 7), Qt::UTC);
    Clock::setManual(start);
    // The monotonic clock's starting value is not assumed; every later check is relative to this
    // reading.
    const qint64 m0 = Clock::monotonicMs();
    EXPECT_EQ(Clock::now(), start);
    Clock::advance(1500);
    EXPECT_EQ(Clock::now(), start.addMSecs(1500));
    EXPECT_EQ(Clock::monotonicMs(), m0 + 1500);
    Clock::advance(-5);
    EXPECT_EQ(Clock::monotonicMs(), m0 + 1500) << "time never runs back";
    // Setting the wall clock back a day leaves the monotonic clock where it was, so delays
    // measured on it are not disturbed.
    Clock::setNow(start.addDays(-1));
    EXPECT_EQ(Clock::now(), start.addDays(-1)) << "the wall clock may be set back (dates in the past)";
    EXPECT_EQ(Clock::monotonicMs(), m0 + 1500);
    Clock::setSystem();
    EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTimeUtc())), 60);
}

} // namespace
