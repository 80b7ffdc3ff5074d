/*
 * Checks that a signal given to a ConditionLock stays set: a wait that begins later succeeds at
 * once, and a wait without a signal fails at its time limit. The first test shows this on one
 * thread, the second with several waiters sharing one lock with a signaller.
 */
#include "platform/foundation/ConditionLock.h"

#include <QVariant>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using fnd::ConditionLock;

namespace {

TEST(ConditionLockTest, ASignalBeforeTheWaitIsKeptAndAnUnsignalledWaitEndsAtItsLimit)
{
    struct Case
    {
        const char *why;
        bool signalFirst;
        int timeoutMs;
        bool answer;
    };
    const Case kCases[] = {
        { "the answer came before the poster waited: no wait, no loss", true, 0, true },
        { "a negative limit counts as none, yet a kept signal still answers", true, -5, true },
        { "nobody answered: the wait ends instead of holding its poster", false, 0, false },
        { "a negative limit never waits for ever", false, -1, false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        ConditionLock lock;
        if (c.signalFirst)
            lock.signal();
        EXPECT_EQ(lock.wait(c.timeoutMs), c.answer);
        // A successful wait does not use the signal up; the lock still reports it afterwards.
        EXPECT_EQ(lock.isSignalled(), c.answer);
    }
}

TEST(ConditionLockTest, OneSignalFromAnotherThreadWakesEveryWaiter)
{
    // Shared ownership lets the QVariant below carry a pointer to this same lock, so signalling
    // through the carried value reaches the waiters here.
    auto lock = std::make_shared<ConditionLock>();
    std::atomic<int> woken { 0 };
    std::vector<std::thread> waiters;
    // The minute is only an upper bound. A thread that starts waiting after the signal still gets
    // true, so the start order does not matter.
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { woken += lock->wait(60000) ? 1 : 0; });
    // Travels as a notification value would.
    const QVariant carried = QVariant::fromValue(lock);
    std::thread signaller([carried] { carried.value<std::shared_ptr<ConditionLock>>()->signal(); });
    signaller.join();
    for (std::thread &t : waiters)
        t.join();
    EXPECT_EQ(woken, 3);
    EXPECT_TRUE(lock->wait(0)) << "a later waiter is answered at once";
}

} // namespace
