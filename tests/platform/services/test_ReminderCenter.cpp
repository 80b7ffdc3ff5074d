/*
 * Drives ReminderCenter with a hand-moved clock and a fake presenter that records what is shown,
 * then checks DBusReminderPresenter's sound hints and its behaviour without a bus. The fixture
 * sets the clock before it builds the center and resets it after the center is gone. A test
 * schedules reminders, moves time with run() and reads the presenter's shown() list and the
 * center's pending() list. The wall-clock test also moves the wall time by itself with
 * Clock::setNow. The two presenter tests at the end need neither the clock nor the fixture.
 */
#include "platform/services/ReminderCenter.h"

#include "platform/foundation/Clock.h"
#include "platform/services/DBusReminderPresenter.h"
#include "platform/services/FakeReminderPresenter.h"
#include "support/TestHome.h"

#include <QDBusConnection>
#include <QFile>
#include <QVariantMap>
#include <gtest/gtest.h>

using fnd::Clock;
using services::FakeReminderPresenter;
using services::Reminder;
using services::ReminderCenter;

namespace {

const QDate kToday(2026, 3, 9);
const QDateTime kTomorrow8(kToday.addDays(1), QTime(8, 0), Qt::LocalTime);
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;

// The two empty fields between the title and the user info are left out of these tests; the second
// is the sound file. Reminders built with the default id replace one another while pending, so a
// test that needs two at once must pass its own ids.
Reminder reminderAt(const QDateTime &due, const QString &id = QStringLiteral("repetition"))
{
    return { id, due, QStringLiteral("You have 3 note cards due for review"), {}, {},
        { { QStringLiteral("type"), QStringLiteral("repetition") } } };
}

// Time is an input: the clock is manual from 07:00 today; advancing it runs the due timer.
class ReminderCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setManual(QDateTime(kToday, QTime(7, 0), Qt::LocalTime));
        auto presenter = std::make_unique<FakeReminderPresenter>();
        // The center takes ownership of the presenter, so the raw pointer has to be taken before
        // the move. It is valid only while m_center lives.
        m_presenter = presenter.get();
        m_center = std::make_unique<ReminderCenter>(std::move(presenter));
    }
    void TearDown() override
    {
        // The center is destroyed while the clock is still manual, so it never runs on system
        // time. m_presenter dangles from here until the next SetUp().
        m_center.reset();
        Clock::setSystem();
    }
    // Moves the monotonic and wall clocks on by `ms` in steps of a minute at most, as the
    // running process would see them.
    void run(qint64 ms)
    {
        // The last step takes what is left: run(90000) advances 60000 ms and then 30000 ms. run(0)
        // does not touch the clock.
        for (qint64 left = ms; left > 0; left -= kMinute)
            Clock::advance(std::min(left, kMinute));
    }
    FakeReminderPresenter *m_presenter = nullptr;
    std::unique_ptr<ReminderCenter> m_center;
};

} // namespace

TEST_F(ReminderCenterTest, EightTomorrowFiresOnceOnTime)
{
    m_center->schedule(reminderAt(kTomorrow8));
    // From 07:00 today to 08:00 tomorrow is 25 hours, so this stops at 07:59 and the next minute
    // lands exactly on the due time.
    run(25 * kHour - kMinute);
    EXPECT_TRUE(m_presenter->shown().isEmpty()) << "not before 08:00";
    run(kMinute);
    ASSERT_EQ(m_presenter->shown().size(), 1) << "at 08:00";
    run(48 * kHour);
    EXPECT_EQ(m_presenter->shown().size(), 1) << "once only";
    EXPECT_TRUE(m_center->pending().isEmpty());
}

TEST_F(ReminderCenterTest, RemovingAllLeavesNone)
{
    m_center->schedule(reminderAt(kTomorrow8, "a"));
    // The ids must differ, or the second reminder would replace the first and pending() would hold
    // one.
    m_center->schedule(reminderAt(kTomorrow8.addDays(1), "b"));
    ASSERT_EQ(m_center->pending().size(), 2);
    m_center->removeAllPending();
    EXPECT_TRUE(m_center->pending().isEmpty());
    // 72 hours end at 07:00 three days on, past both due times (08:00 tomorrow and the day after),
    // so a reminder that survived the removal would show up here.
    run(72 * kHour);
    EXPECT_TRUE(m_presenter->shown().isEmpty());
}

TEST_F(ReminderCenterTest, WallClockJumpsAndSuspendsAreNoticedWithinAMinute)
{
    struct Step
    {
        QDateTime wall; // the wall clock set to this (monotonic unchanged), when valid
        qint64 runMs; // then the process runs this long
    };
    struct Case
    {
        const char *why;
        std::vector<Step> steps;
        int shown;
    };
    const QDateTime nine(kTomorrow8.addSecs(3600));
    // A wall time is set first and then the process runs on from it. In the case that delays the
    // reminder, the wall reads 07:59 tomorrow, goes back to 06:00 today, and 26 hours later
    // reaches 08:00 tomorrow, so it shows once. In the last case 07:58 plus one minute is 07:59,
    // still short of the due time.
    const Case cases[] = {
        { "a wall jump past 08:00 shows it at the next check", { { nine, kMinute } }, 1 },
        { "a suspend over 08:00 (wall on, monotonic not) shows it at wake", { { nine.addDays(1), kMinute } },
            1 },
        { "a jump back after it showed never repeats it",
            { { nine, kMinute }, { QDateTime(kToday, QTime(7, 0), Qt::LocalTime), 26 * kHour } }, 1 },
        { "a jump back before it showed only delays it",
            { { kTomorrow8.addSecs(-60), 0 }, { QDateTime(kToday, QTime(6, 0), Qt::LocalTime), 26 * kHour } },
            1 },
        { "a jump that stops short of 08:00 shows nothing", { { kTomorrow8.addSecs(-120), kMinute } }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The framework sets the fixture up once per test, not per case, so each case rebuilds it
        // by hand to get an empty center and a clock back at 07:00. The framework's own TearDown()
        // then pairs with the last SetUp() here.
        TearDown();
        SetUp();
        m_center->schedule(reminderAt(kTomorrow8));
        for (const Step &s : c.steps) {
            if (s.wall.isValid())
                Clock::setNow(s.wall);
            run(s.runMs);
        }
        EXPECT_EQ(m_presenter->shown().size(), c.shown);
    }
}

TEST_F(ReminderCenterTest, RemindersShowInDueOrderAndAnIdentifierReplacesItsPendingReminder)
{
    // The later reminder is scheduled first, so showing them in the order of scheduling would fail
    // the test.
    m_center->schedule(reminderAt(kTomorrow8.addDays(1), "day2"));
    m_center->schedule(reminderAt(kTomorrow8, "day1"));
    Reminder moved = reminderAt(kTomorrow8.addDays(2), "day2");
    moved.title = QStringLiteral("moved");
    m_center->schedule(moved);
    // Four days pass all three due times, the replaced one included. Had "day2" not been replaced,
    // three reminders would be shown instead of two.
    run(4 * 24 * kHour);
    ASSERT_EQ(m_presenter->shown().size(), 2);
    EXPECT_EQ(m_presenter->shown()[0].identifier, "day1");
    EXPECT_EQ(m_presenter->shown()[1].title, "moved") << "the replaced reminder never shows";
}

TEST_F(ReminderCenterTest, ActivationHandsTheUserInfoToTheHandler)
{
    QList<QVariantMap> activated;
    m_center->setActivationHandler([&](const QVariantMap &info) { activated.append(info); });
    Reminder r = reminderAt(kToday.startOfDay().addSecs(8 * 3600));
    // The extra entry goes in before schedule(), and the whole map is compared at the end, so both
    // "type" and "notes" must come back through the handler.
    r.userInfo.insert(QStringLiteral("notes"), QStringList { "n1", "n2" });
    m_center->schedule(r);
    run(2 * kHour);
    ASSERT_EQ(m_presenter->shown().size(), 1);
    m_presenter->activate(0);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0], r.userInfo);
}

TEST(DBusReminderPresenter, TheSoundHintNamesAShippedPlayableFileElseTheThemeSound)
{
    const QString folder = QString::fromStdString(vltest::makeTempDir("sounds"));
    // The files stay empty, so the hints cannot depend on their content. beep.caf exists as well,
    // which means its fallback comes from the format and not from a missing file.
    for (const char *name : { "beep.wav", "beep.oga", "beep.caf" }) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString soundFile;
        const char *key;
        QString value;
        const char *why;
    };
    const Case cases[] = {
        { folder + "/beep.wav", "sound-file", folder + "/beep.wav", "a shipped WAV plays as it is" },
        { folder + "/beep.oga", "sound-file", folder + "/beep.oga", "so does Ogg Vorbis" },
        { folder + "/beep.caf", "sound-name", "message-new-instant", "a format the desktop cannot play" },
        { folder + "/missing.wav", "sound-name", "message-new-instant", "a file we did not ship" },
        { "beep.wav", "sound-name", "message-new-instant", "a relative name is not a shipped file" },
        { {}, "sound-name", "message-new-instant", "no sound named" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Reminder r;
        r.soundFile = c.soundFile;
        const QVariantMap hints = services::DBusReminderPresenter::hintsFor(r);
        // Exactly one hint is allowed: a sound file and a theme sound are never sent together.
        EXPECT_EQ(hints.size(), 1);
        EXPECT_EQ(hints.value(c.key).toString(), c.value);
    }
}

TEST(DBusReminderPresenter, WithoutABusNothingIsShownAndNothingBreaks)
{
    // A QDBusConnection made from a name that was never connected is a valid object in the
    // disconnected state. The test has no expectation to check: it passes when present() returns
    // normally.
    services::DBusReminderPresenter presenter(QDBusConnection(QStringLiteral("no-such-connection")));
    presenter.present(reminderAt(QDateTime::currentDateTimeUtc()));
}
