// Folder changes and refresh requests on a fake clock: the debounce, the delayed save and the
// PopulateShelf delays, read from what the hooks were asked.
#include "library/LibraryRefresh.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using fnd::Clock;

// Drives a LibraryRefresh on a manual clock and records what it asks for. The populate and save
// hooks append a line with the elapsed milliseconds to m_log, so a test checks both the order and
// the timing of the calls by comparing strings. Time passes only through advance(), which also
// turns the event loop; without it a delayed call never comes due.
class Refresh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        LibraryRefresh::Hooks hooks;
        hooks.populate = [this](bool background) {
            m_log << QStringLiteral("%1 populate %2").arg(elapsed()).arg(background ? "bg" : "now");
        };
        hooks.savedbWaiting = [this] { m_log << QStringLiteral("%1 save").arg(elapsed()); };
        hooks.libraryShows = [this] { return m_libraryShows; };
        hooks.showWait = [this] { ++m_waits; };
        m_refresh = std::make_unique<LibraryRefresh>(&m_owner, std::move(hooks));
        m_start = Clock::now();
        // The five seconds in which folder changes are ignored count from this moment, which is
        // also the zero point of the logged times.
        m_refresh->setAppStartTime(m_start);
    }
    void TearDown() override
    {
        // The object goes first, while the clock is still manual and the members its hooks use
        // still exist. The delete lock belongs to a shared instance and the clock is global, so
        // both are put back for the tests that follow, even after a failure.
        m_refresh.reset();
        CvModelTool::sharedInstance()->setDeleteLockFlag(false);
        Clock::setSystem();
    }
    qint64 elapsed() const { return m_start.msecsTo(Clock::now()); }
    // In 50 ms steps, so a hook logs the time it ran at to within a step.
    void advance(qint64 ms)
    {
        // The last step is cut to fit: 4999 ms is 99 steps of 50 and one of 49. Events are
        // processed after each step, so a call that becomes due runs before the clock moves on.
        for (qint64 done = 0; done < ms; done += kStepMs) {
            Clock::advance(std::min(kStepMs, ms - done));
            QCoreApplication::processEvents();
        }
    }
    static constexpr qint64 kStepMs = 50;

    int m_owner = 0;
    QDateTime m_start;
    std::unique_ptr<LibraryRefresh> m_refresh;
    QStringList m_log;
    bool m_libraryShows = true;
    int m_waits = 0;
};

} // namespace

TEST_F(Refresh, ChangesInTheFirstFiveSecondsAreIgnored)
{
    // One millisecond short of the five-second limit.
    advance(4999);
    m_refresh->folderChanged();
    advance(20000);
    EXPECT_EQ(m_log, QStringList());
    EXPECT_EQ(m_waits, 0) << "no wait display either";
}

TEST_F(Refresh, TenChangesOneSecondApartRebuildOnceAndSaveOnce)
{
    advance(6000);
    // The changes come at 6, 7 and so on up to 15 s, each one restarting the wait. The rebuild
    // follows five seconds after the last, at 20 s, and the save five seconds after that.
    for (int i = 0; i < 10; ++i) {
        m_refresh->folderChanged();
        advance(1000);
    }
    // The last change came at 15 s.
    advance(30000);
    EXPECT_EQ(m_log, QStringList({ "20000 populate bg", "25000 save" }));
    EXPECT_EQ(m_waits, 10) << "the wait display shows over the library";
}

TEST_F(Refresh, NoWaitDisplayWhileTheWorkspaceShows)
{
    m_libraryShows = false;
    advance(6000);
    m_refresh->folderChanged();
    advance(10000);
    EXPECT_EQ(m_waits, 0);
    EXPECT_EQ(m_log, QStringList({ "11000 populate bg", "16000 save" }));
}

TEST_F(Refresh, ChangeUnderTheDeleteLockIsDropped)
{
    advance(6000);
    CvModelTool::sharedInstance()->setDeleteLockFlag(true);
    m_refresh->folderChanged();
    // Released before any time passes, so a change that had merely been put off would still show
    // up in the log.
    CvModelTool::sharedInstance()->setDeleteLockFlag(false);
    advance(20000);
    EXPECT_EQ(m_log, QStringList()) << "dropped, not deferred";
}

TEST_F(Refresh, PopulateShelfDelays)
{
    struct Case
    {
        QVariantMap info;
        QStringList atOnce; // before the event loop turns
        QStringList nextTurn; // after one turn, clock unmoved
        QStringList later; // after 1 s
        const char *why;
    };
    const Case cases[] = {
        { { { "nodelay", true } }, { "0 populate now" }, {}, {}, "nodelay: at once, synchronously" },
        { { { "delay", 0 } }, {}, { "0 populate bg" }, {}, "delay 0: next turn of the loop" },
        { {}, {}, {}, { "1000 populate bg" }, "no delay key: after 1 s" },
        { { { "delay", 0.25 } }, {}, {}, { "250 populate bg" }, "delay read as seconds" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Back to the start for each case, so the expected times count from 0.
        Clock::setManual(m_start);
        m_log.clear();
        m_refresh->populateShelf(c.info);
        EXPECT_EQ(m_log, c.atOnce);
        m_log.clear();
        // The clock has not moved, so only a call with no delay left can run in this turn.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_log, c.nextTurn);
        m_log.clear();
        advance(1000);
        EXPECT_EQ(m_log, c.later);
    }
}

TEST_F(Refresh, UpdateBooksRebuildsNowAndCancelsTheDebouncedOne)
{
    advance(6000);
    m_refresh->folderChanged();
    advance(1000);
    m_refresh->updateBooks();
    // Checked straight after the call, with no turn of the event loop between, so both the rebuild
    // and the save ran inside updateBooks(). The pending rebuild would have come at 11000.
    EXPECT_EQ(m_log, QStringList({ "7000 populate bg", "7000 save" }));
    advance(20000);
    EXPECT_EQ(m_log.size(), 2) << "the debounced rebuild and save were cancelled";
}

TEST_F(Refresh, NodelayCancelsAPendingPopulate)
{
    m_refresh->populateShelf({});
    m_refresh->populateShelf({ { "nodelay", true } });
    // Well past the 1000 ms at which the first request would have run.
    advance(5000);
    EXPECT_EQ(m_log, QStringList({ "0 populate now" }));
}
