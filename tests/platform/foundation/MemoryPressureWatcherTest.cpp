// The memory-pressure watcher over a pressure file the test writes: which contents warn, the
// repeat limit while the pressure stays high, and polling on the fake clock.
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fnd::Clock;
using fnd::MemoryPressureWatcher;

namespace {

// Gives each test its own pressure file, a manual clock to drive the polls, and a handler that
// counts the warnings posted to the default notification center.
class MemoryPressureWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setManual(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        m_token
            = fnd::NotificationCenter::defaultCenter().addHandler(MemoryPressureWatcher::kMemoryWarningName,
                nullptr, [this](const fnd::Notification &) { ++warnings; });
    }
    void TearDown() override
    {
        // The handler counts into this fixture, so it must be removed before the fixture goes; a
        // later warning would otherwise write to a destroyed object.
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_token);
        Clock::setSystem();
    }
    QString path() const { return m_dir.filePath(QStringLiteral("memory")); }
    // Replaces the whole file. The data is flushed and the file closed when the QFile goes out of
    // scope, so a poll after this call reads the full contents.
    void write(const QByteArray &contents)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    // Builds the file in the kernel's two-line form. Only the avg10 value of the some line varies;
    // the full line stays at zero, so it cannot be the cause of a warning.
    static QByteArray pressure(const char *someAvg10)
    {
        return QByteArray("some avg10=") + someAvg10 + " avg60=1.00 avg300=0.50 total=123456\n"
            + "full avg10=0.00 avg60=0.00 avg300=0.00 total=4567\n";
    }

    int warnings = 0;

private:
    QTemporaryDir m_dir;
    fnd::NotificationCenter::ObserverId m_token = 0;
};

TEST_F(MemoryPressureWatcherTest, WarnsWhenSomeTaskStalledForTheThresholdShare)
{
    // The rows at 9.99 and 10.00 pin the threshold as inclusive. The others show that a missing or
    // unreadable value counts as no pressure, not as an error.
    const struct
    {
        const char *why;
        QByteArray contents;
        bool warns;
    } cases[] = {
        { "a quiet system", pressure("0.00"), false },
        { "just under the threshold", pressure("9.99"), false },
        { "at the threshold", pressure("10.00"), true },
        { "well above it", pressure("63.20"), true },
        { "only the full line counts for nothing", "full avg10=80.00 avg60=0.00 avg300=0.00 total=1\n",
            false },
        { "a some line without avg10", "some avg60=80.00 total=1\n", false },
        { "a number that does not parse", "some avg10=high avg60=0.00\n", false },
        { "an empty file", "", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        warnings = 0;
        write(c.contents);
        // A new watcher for each row has no earlier warning behind it, so the repeat limit cannot
        // silence the second row that warns.
        MemoryPressureWatcher watcher(path());
        EXPECT_EQ(watcher.poll(), c.warns);
        EXPECT_EQ(warnings, c.warns ? 1 : 0);
    }
}

TEST_F(MemoryPressureWatcherTest, NoFileNoWarning)
{
    MemoryPressureWatcher watcher(path() + QStringLiteral("-absent"));
    EXPECT_FALSE(watcher.poll());
    EXPECT_EQ(warnings, 0);
}

TEST_F(MemoryPressureWatcherTest, LastingPressureWarnsAgainOnlyAfterTheRepeatInterval)
{
    write(pressure("50.00"));
    MemoryPressureWatcher watcher(path());
    watcher.start();
    Clock::advance(MemoryPressureWatcher::kPollIntervalMs);
    EXPECT_EQ(warnings, 1) << "the first poll, one interval after the start";
    // With P as the poll interval and R as the repeat interval, the first warning came at P and
    // the time is now R, so only R - P has passed since it. The next advance reaches R + P, a full
    // R after the first warning.
    Clock::advance(MemoryPressureWatcher::kRepeatIntervalMs - MemoryPressureWatcher::kPollIntervalMs);
    EXPECT_EQ(warnings, 1) << "polls within the repeat interval stay quiet";
    Clock::advance(MemoryPressureWatcher::kPollIntervalMs);
    EXPECT_EQ(warnings, 2) << "the squeeze lasts: a second warning";
    write(pressure("0.00"));
    Clock::advance(10 * MemoryPressureWatcher::kPollIntervalMs);
    EXPECT_EQ(warnings, 2) << "the pressure went";
    // The file reads high again before the stop, so the silence that follows cannot come from a
    // low value.
    write(pressure("50.00"));
    watcher.stop();
    Clock::advance(10 * MemoryPressureWatcher::kPollIntervalMs);
    EXPECT_EQ(warnings, 2) << "a stopped watcher reads nothing";
}

TEST_F(MemoryPressureWatcherTest, ReadsTheKernelsFileWhereItExists)
{
    // Reads the real file to check the parser against what the kernel writes. The value itself
    // depends on the machine, so the test asks only that one was found.
    QFile proc(QStringLiteral("/proc/pressure/memory"));
    if (!proc.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this kernel has no memory pressure file";
    EXPECT_TRUE(MemoryPressureWatcher::someAvg10(proc.readAll()).has_value())
        << "the file reads to its end although it reports size 0";
}

} // namespace
