// The tile workers' two lanes: tasks for the screen start at once and before background tasks;
// background tasks wait until the paint that asked for them is over (the event loop turns) and run
// on at most half the threads, so the screen's tiles and the main thread keep cores.
#include "platform/uikit/TileWorkers.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>

using ui::TileWorkers;

TEST(TileWorkers, BackgroundTasksStartAfterThePaintThatAskedForThem)
{
    TileWorkers workers(1);
    QMutex mutex;
    QStringList order;
    const auto record = [&](const QString &name) {
        return [&, name] {
            QMutexLocker lock(&mutex);
            order << name;
        };
    };
    // Asked for in one paint: the tile ahead of need first, then the one on screen.
    workers.start(record("ahead"), 10, TileWorkers::Lane::Background);
    workers.start(record("on screen"), 0, TileWorkers::Lane::Screen);
    QCoreApplication::processEvents(); // the paint is over
    workers.waitForDone();
    EXPECT_EQ(order, (QStringList { "on screen", "ahead" }))
        << "the idle worker took the screen's tile, not the one asked for first";
}

TEST(TileWorkers, BackgroundTasksTakeAtMostHalfTheThreadsAndLeaveTheRestToTheScreen)
{
    TileWorkers workers(4);
    ASSERT_EQ(workers.backgroundLimit(), 2);
    QSemaphore gate, entered, screenRan;
    std::atomic<int> running { 0 }, peak { 0 };
    const auto background = [&] {
        const int now = ++running;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
        entered.release();
        gate.acquire();
        --running;
    };
    for (int i = 0; i < 6; ++i)
        workers.start(background, 0, TileWorkers::Lane::Background);
    workers.releaseBackground();
    entered.acquire(2);
    // Two threads are free for the screen while the background holds its two.
    workers.start([&] { screenRan.release(); }, 0, TileWorkers::Lane::Screen);
    workers.start([&] { screenRan.release(); }, 0, TileWorkers::Lane::Screen);
    screenRan.acquire(2);
    // One background task ends at a time; the next one takes its place.
    for (int i = 0; i < 4; ++i) {
        gate.release();
        entered.acquire();
    }
    gate.release(2);
    workers.waitForDone();
    EXPECT_EQ(peak.load(), 2) << "never more than half the threads drew ahead of need";
}
