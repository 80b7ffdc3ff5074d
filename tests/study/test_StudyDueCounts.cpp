// The study board's review badge counts the due flashcards of the current notebook off the main
// thread; review changes reach the sync engines once per burst; the plan of review reminders is
// built from the store on the background task thread in the local time zone.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "library/LibraryNotifications.h"
#include "model/AsyncTaskManager.h"
#include "model/CorvaneSchema.h"
#include "model/CvActivity.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/LocalTimeZone.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "study/ReviewReminderPlan.h"
#include "study/StudyNotifications.h"
#include "support/CallRecorder.h"
#include "sync/iCloudSyncManager.h"

#include <QProcess>
#include <QTimeZone>

namespace {

// Due times, the clock and, unless a test says otherwise, the local zone all use this zone, so the
// day borders in these tests do not move with the zone of the machine.
const QTimeZone kBerlin(QByteArrayLiteral("Europe/Berlin"));

QDateTime berlin(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), kBerlin);
}

// Tests that count or plan insert their rows, call savedb() and only then start the work, because
// it runs on another thread and starts from the store. Results come back on the main thread, so
// each test has to pump events until they show.
class StudyDueCounts : public modeltest::StoreTest, public studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        m_services->applicationDidFinishLaunching();
        // The zone and the clock are fixed before the board is made. 10:00 in Berlin on 10 March
        // is 09:00 UTC, and the due times below are laid out around that moment.
        fnd::LocalTimeZone::override(kBerlin);
        fnd::Clock::setManual(berlin(2026, 3, 10, 10, 0).toUTC());
        // Two notebooks, so that a count for one can be told from a count for both.
        for (const char *id : { "T", "U" })
            insert(entity::kTopic, { { attr::kTopicid, id }, { attr::kTitle, id } });
        makeBoard(1200);
        // Both observers are registered under `this`, which lets TearDown remove them with a
        // single call.
        auto &center = fnd::NotificationCenter::defaultCenter();
        center.addObserver(this, notif::kUpdateUserNotifications, nullptr,
            [this](const fnd::Notification &n) { plans << n.value(QStringLiteral("notifyMap")).toMap(); });
        center.addObserver(this, notif::kBookMetaDirty, nullptr,
            [this](const fnd::Notification &) { metaDirty << fnd::Clock::monotonicMs(); });
    }
    void TearDown() override
    {
        // The observers go first: their blocks append to `plans` and `metaDirty`, which must not
        // be touched once the fixture is being torn down.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        closeBoard();
        // The zone and the clock are global, so both overrides are lifted here or the next test
        // would inherit them.
        fnd::LocalTimeZone::override(std::nullopt);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // A note of `topic` with `parts` question parts (1: a title only; 2: a title and a highlight),
    // due for review at `due`.
    void dueNote(
        const QString &id, const QString &topic, int parts, const QDateTime &due, bool hidden = false)
    {
        // The id doubles as the title, which is the note's first question part; the highlight
        // below is the second.
        QVariantMap values { { attr::kNoteid, id }, { attr::kTopicid, topic }, { attr::kNotetitle, id } };
        if (parts >= 2)
            values.insert(attr::kHighlightText, QStringLiteral("excerpt"));
        insert(entity::kBookNote, values);
        // Hiding changes the live object after the insert, so the caller's savedb() has to come
        // later to include it.
        if (hidden)
            tool()->getNoteFromId(id)->setHidden(true);
        review(id, topic, due);
    }
    // Adds one spaced repetition entry. An empty `noteid` leaves the attribute out altogether
    // instead of storing an empty string, which is how the plan test makes a review without a
    // note.
    void review(const QString &noteid, const QString &topic, const QDateTime &due)
    {
        QVariantMap values { { attr::kAction, CvActivity::kSpacedRepetition }, { attr::kTopicid, topic },
            { attr::kTime, due } };
        if (!noteid.isEmpty())
            values.insert(attr::kNoteid, noteid);
        insert(entity::kActivity, values);
    }
    // Counts for the notebook pane's notebook `topic` and waits for the badge to take the count.
    int countFor(const QString &topic)
    {
        board->fSearchViewController->setCurrTopic(topic);
        // No count can give -1, so it marks "no answer yet". Without it, a second count with the
        // same result as the first would look finished before it had run.
        board->setDueCount(-1);
        board->recalcDueCount();
        modeltest::pumpUntil([&] { return board->dueCount() != -1; });
        return board->dueCount();
    }
    // Runs the reminder plan and waits until the background task thread and the main thread are
    // done with it.
    void planReminders()
    {
        AsyncTaskManager *tasks = m_services->asyncTaskManager();
        // A fatal assertion can only leave a function that returns void, so this helper returns
        // nothing and the plans are read from the `plans` list.
        ASSERT_NE(tasks, nullptr);
        fnd::NotificationCenter::defaultCenter().post(notif::kUpdateRepetitionNotifications, nullptr);
        bool done = false;
        // The marker is queued behind the work started by the post and then hops to the main
        // thread behind that work's own result. This relies on both threads running blocks in
        // order. `done` is a local taken by reference, so the helper must not return before it is
        // set.
        tasks->performBlock([tasks, &done] { tasks->performBlockOnMain([&done] { done = true; }); });
        modeltest::pumpUntil([&] { return done; });
    }
    // One entry for each posted plan: the key is the local day at 08:00, the value the list of
    // note ids due that day.
    QList<QVariantMap> plans;
    // The monotonic time in milliseconds of each kBookMetaDirty post, so a test can check both how
    // many came and when.
    QList<qint64> metaDirty;
};

TEST_F(StudyDueCounts, TheBadgeCountsDueCardsWithTwoPartsThatShow)
{
    // One hour before the fixed clock, so already due. LATE, at 23:30, is still ahead but falls on
    // the same day and counts; TOMORROW is one hour after LATE, past midnight, and does not.
    const QDateTime today = berlin(2026, 3, 10, 9, 0);
    dueNote("TWO", "T", 2, today);
    dueNote("ONE", "T", 1, today);
    dueNote("HIDDEN", "T", 2, today, true);
    dueNote("LATE", "T", 2, berlin(2026, 3, 10, 23, 30));
    dueNote("TOMORROW", "T", 2, berlin(2026, 3, 11, 0, 30));
    dueNote("OTHER", "U", 2, today);
    review("GONE", "T", today); // a review of a note that no longer exists
    ASSERT_TRUE(tool()->savedb());

    EXPECT_EQ(countFor("T"), 2) << "TWO and LATE: due by the end of today, two parts, shown";
    const ui::BadgeView *badge = board->badge();
    ASSERT_NE(badge->superview(), nullptr);
    // Both views share a parent, so their frames are in the same coordinates and can be compared
    // directly below.
    EXPECT_EQ(badge->superview(), board->reviewBtn()->superview());
    EXPECT_EQ(badge->text(), QStringLiteral("2"));
    const QRectF review = board->reviewBtn()->frame();
    EXPECT_EQ(badge->frame().x(), review.x() + 26);
    // The badge's top lies 20 points above the button's middle: for a button 44 points high that
    // is 22 - 20 = 2 points below its top edge.
    EXPECT_EQ(badge->frame().y(), review.y() + review.height() / 2 - 20);
    EXPECT_FALSE(badge->isUserInteractionEnabled());
    EXPECT_EQ(badge->style().text, QColor(Qt::white));
    EXPECT_EQ(badge->style().scale, 0.8);
    EXPECT_EQ(
        badge->style().inset, FlatUIKit::mix(toQColor(InterfaceTheme::defaultTintColor()), Qt::black, 0.85));

    // TWO and LATE from T plus OTHER from U; the hidden, the one-part and the missing note stay
    // out here too.
    EXPECT_EQ(countFor(QString()), 3) << "no notebook: every notebook's due cards";

    // Overlapping counts: the one that finishes last sets the badge.
    board->fSearchViewController->setCurrTopic("U");
    // The count for U would give 1 (OTHER) and the one for T gives 2, so a wrong winner can be
    // seen in the number.
    board->recalcDueCount();
    board->fSearchViewController->setCurrTopic("T");
    board->setDueCount(-1);
    board->recalcDueCount();
    modeltest::pumpUntil([&] { return board->dueCount() == 2; });
    // Seeing 2 once is not enough: the queue is drained and the pending events are delivered, so
    // that a late result of 1 for U would have overwritten it by now.
    pane->queue_search().waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(board->dueCount(), 2);
}

TEST_F(StudyDueCounts, ACountOfNoneRemovesTheBadgeAndAThemeChangeRedrawsIt)
{
    dueNote("TWO", "T", 2, berlin(2026, 3, 10, 9, 0));
    ASSERT_TRUE(tool()->savedb());
    ASSERT_EQ(countFor("T"), 1);
    ASSERT_NE(board->badge()->superview(), nullptr);

    // The theme is global, so the old one is kept and put back at the end of this part.
    const QString before = InterfaceTheme::currentTheme();
    InterfaceTheme::setCurrentTheme(QStringLiteral("Green"), nullptr);
    board->RefreshTheme();
    // Worked out after the switch, so it uses the tint of the new theme; a badge that kept its old
    // style would differ.
    const QColor green = FlatUIKit::mix(toQColor(InterfaceTheme::defaultTintColor()), Qt::black, 0.85);
    EXPECT_EQ(board->badge()->style().inset, green);
    EXPECT_EQ(board->badge()->text(), QStringLiteral("1"));
    ASSERT_NE(board->badge()->superview(), nullptr);
    InterfaceTheme::setCurrentTheme(before, nullptr);

    tool()->getNoteFromId("TWO")->setHidden(true);
    ASSERT_TRUE(tool()->savedb());
    // The recount is started by the notification here, not by a direct call as in countFor().
    fnd::NotificationCenter::defaultCenter().post(notif::kRecalcDueCount, nullptr);
    modeltest::pumpUntil([&] { return board->dueCount() == 0; });
    EXPECT_EQ(board->badge()->superview(), nullptr) << "no badge for no due cards";
}

TEST_F(StudyDueCounts, ABurstOfReviewChangesReachesTheSyncEnginesOnceTenSecondsAfterTheLast)
{
    vltest::CallRecorder calls;
    iCloudSyncManager engine;
    const qint64 start = fnd::Clock::monotonicMs();
    // The posts fall at 0, 2, 4, 6 and 8 s. Each gap is shorter than 10 s, so every new change has
    // to restart the wait.
    for (int i = 0; i < 5; ++i) {
        fnd::NotificationCenter::defaultCenter().post(notif::kRepetitionDirty, nullptr);
        if (i < 4)
            fnd::Clock::advance(2000);
    }
    // 8000 + 9999 = 17999 ms after the start, one millisecond short of the end of the wait; the
    // next step reaches 18000.
    fnd::Clock::advance(9999);
    EXPECT_TRUE(metaDirty.isEmpty());
    fnd::Clock::advance(1);
    // A long stretch with no further change, to show that no second post follows.
    fnd::Clock::advance(30000);
    EXPECT_EQ(metaDirty, QList<qint64>({ start + 18000 })) << "one post, 10 s after the fifth change";
    EXPECT_EQ(calls.count("iCloudSyncManager::BookMetaDirty"), 1) << "the iCloud engine heard it";
}

TEST_F(StudyDueCounts, TheReminderPlanGroupsPendingReviewsByLocalDayAtEight)
{
    struct Row
    {
        // An empty string stands for a review that belongs to no note.
        const char *noteid;
        QDateTime due;
    };
    struct Case
    {
        const char *why;
        QDateTime now;
        QTimeZone zone;
        QList<Row> rows;
        QVariantMap plan;
    };
    const QTimeZone tokyo(QByteArrayLiteral("Asia/Tokyo"));
    // In the summer time case 29 March has only 23 hours. Counting 24 hours from its midnight
    // would reach 01:00 on the 30th and pull NEXT, due at 00:30, into the wrong day. In the Tokyo
    // case 18:00 in Berlin is 17:00 UTC and so 02:00 on 12 March in Tokyo, which moves the review
    // to the next key.
    const Case cases[] = {
        { "two reviews tomorrow: one day, in order of due time", berlin(2026, 3, 10, 10, 0), kBerlin,
            { { "LATER", berlin(2026, 3, 11, 15, 20) }, { "EARLIER", berlin(2026, 3, 11, 9, 0) } },
            { { "2026-03-11T08:00:00", QStringList { "EARLIER", "LATER" } } } },
        { "before 08:00 today's reviews are planned", berlin(2026, 3, 10, 6, 30), kBerlin,
            { { "TODAY", berlin(2026, 3, 10, 18, 0) } },
            { { "2026-03-10T08:00:00", QStringList { "TODAY" } } } },
        { "after 08:00 they are not", berlin(2026, 3, 10, 9, 0), kBerlin,
            { { "TODAY", berlin(2026, 3, 10, 18, 0) } }, {} },
        { "a review without a note still makes its day", berlin(2026, 3, 10, 10, 0), kBerlin,
            { { "", berlin(2026, 3, 12, 10, 0) } }, { { "2026-03-12T08:00:00", QStringList() } } },
        { "the day of the local zone on the change to summer time", berlin(2026, 3, 28, 12, 0), kBerlin,
            { { "EARLY", berlin(2026, 3, 29, 0, 30) }, { "LATE", berlin(2026, 3, 29, 23, 30) },
                { "NEXT", berlin(2026, 3, 30, 0, 30) } },
            { { "2026-03-29T08:00:00", QStringList { "EARLY", "LATE" } },
                { "2026-03-30T08:00:00", QStringList { "NEXT" } } } },
        { "another zone, another day", berlin(2026, 3, 10, 10, 0), tokyo,
            { { "EVENING", berlin(2026, 3, 11, 18, 0) } },
            { { "2026-03-12T08:00:00", QStringList { "EVENING" } } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Rows of the case before are deleted, otherwise their reviews would add days to this
        // plan.
        for (const auto &row : StoreQuery(main(), entity::kActivity).objects())
            main()->deleteObject(row);
        for (const Row &row : c.rows)
            review(QString::fromUtf8(row.noteid), "T", row.due);
        ASSERT_TRUE(tool()->savedb());
        // Clock and zone are set after the rows are saved and before the plan runs: the plan
        // depends on both, while the rows hold fixed moments in time.
        fnd::Clock::setNow(c.now.toUTC());
        fnd::LocalTimeZone::override(c.zone);
        plans.clear();
        planReminders();
        ASSERT_EQ(plans.size(), 1) << "an empty plan is posted too";
        EXPECT_EQ(plans.first(), c.plan);
    }
    // Each key is a local date-time without offset: 08:00 on the clock of that day.
    EXPECT_EQ(ReviewReminderPlan::dayKey(berlin(2026, 3, 29, 12, 0), kBerlin),
        QStringLiteral("2026-03-29T08:00:00"));
}

TEST_F(StudyDueCounts, AFailedStoreQueryPostsNoPlanSoTheScheduledRemindersStay)
{
    review("N", "T", berlin(2026, 3, 12, 10, 0));
    ASSERT_TRUE(tool()->savedb());
    // A first run with the table in place shows that this row does lead to a plan, so the silence
    // later can only come from the failed query.
    planReminders();
    ASSERT_EQ(plans.size(), 1);

    // The review rows' table goes missing under the running store: the query fails.
    QProcess sqlite;
    // A separate sqlite3 process renames the table in the store file, so the running model is not
    // told. The sqlite3 program must be on the machine's path.
    sqlite.start(QStringLiteral("sqlite3"),
        { m_services->storePath(), QStringLiteral("ALTER TABLE e_Activity RENAME TO e_Activity_gone") });
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    plans.clear();
    planReminders();
    EXPECT_TRUE(plans.isEmpty()) << "no plan, not an empty one";
}

} // namespace
