// Memory freed on a worker thread goes back to the system: at once through trimNow, and a pause
// after the last input through the application's filter, on the fake clock. What is measured is the
// process's resident size, as the system counts it.
#include "platform/foundation/IdleMemoryTrim.h"
#include "platform/foundation/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QObject>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using fnd::Clock;
using fnd::IdleMemoryTrim;

namespace {

constexpr qint64 kMb = 1024 * 1024;
constexpr int kBlocks = 1024;
constexpr size_t kBlockBytes = 64 * 1024; // under the C library's threshold for blocks of their own

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// 64 MB written and freed on a thread of its own, as a worker frees a picture it drew: one block at
// the end stays, so the thread's arena cannot simply shrink from its top. Answers that block.
void *freedOnAWorker()
{
    void *kept = nullptr;
    std::thread worker([&] {
        std::vector<void *> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(std::malloc(kBlockBytes));
            std::memset(blocks.back(), 1, kBlockBytes);
        }
        kept = std::malloc(kBlockBytes);
        for (void *b : blocks)
            std::free(b);
    });
    worker.join();
    return kept;
}

class IdleMemoryTrimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setManual(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        IdleMemoryTrim::trimNow(); // what earlier tests freed
    }
    void TearDown() override
    {
        std::free(m_kept);
        Clock::setSystem();
    }
    // The resident size before and after the worker's memory was freed: the freed memory is still
    // counted (else there is nothing to give back and the test proves nothing).
    qint64 freeOnAWorker()
    {
        const qint64 before = residentBytes();
        m_kept = freedOnAWorker();
        const qint64 after = residentBytes();
        EXPECT_GT(after - before, 32 * kMb) << "the freed memory stays with the process";
        return after;
    }
    void *m_kept = nullptr;
};

} // namespace

TEST_F(IdleMemoryTrimTest, TrimNowGivesAWorkersFreedMemoryBack)
{
    const qint64 held = freeOnAWorker();
    EXPECT_TRUE(IdleMemoryTrim::trimNow());
    EXPECT_LT(residentBytes(), held - 32 * kMb);
}

TEST_F(IdleMemoryTrimTest, APauseAfterTheLastKeyGivesItBack)
{
    IdleMemoryTrim trim;
    trim.start();
    QObject target;
    const auto key = [&] {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&target, &release);
    };
    const qint64 held = freeOnAWorker();
    key();
    Clock::advance(IdleMemoryTrim::kQuietMs - 1);
    EXPECT_GT(residentBytes(), held - 8 * kMb) << "no trim while the user is still at it";
    key(); // the pause starts again
    Clock::advance(IdleMemoryTrim::kQuietMs - 1);
    EXPECT_GT(residentBytes(), held - 8 * kMb);
    Clock::advance(1);
    EXPECT_LT(residentBytes(), held - 32 * kMb) << "trimmed once the pause was long enough";
}
