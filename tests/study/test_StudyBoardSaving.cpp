// The study workspace saves the store while the user studies: once after a run of edits, and by
// its idle rule while it is on screen. Time runs on the manual clock; what counts is what a
// fresh reading of the store file finds.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/StudyBoardSaving.h"

#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// The shell whose window was last touched at `lastTouch`; unset, the user is touching it now.
class IdleServices : public vltest::FakeAppServices
{
public:
    double timerIntervalFromLastTouch() const override
    {
        return lastTouch.isValid() ? lastTouch.msecsTo(fnd::Clock::now()) / 1000.0 : 0;
    }
    QDateTime lastTouch;
};

class StudyBoardSavingTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(kStart);
        topic = insert(entity::kTopic, { { attr::kTopicid, "T1" }, { attr::kTitle, "0" } });
        // The last save is now: unsaved time counts from here.
        ASSERT_TRUE(tool()->savedb());
        ASSERT_EQ(tool()->lastSaveDate(), kStart);
        board = std::make_shared<CvUIRidovezuzeController>();
    }
    void TearDown() override
    {
        board.reset();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // An edit of the notebook, told as every edit is.
    void edit(const QString &title)
    {
        topic->setValue(attr::kTitle, title);
        tool()->setTopicDirty("T1");
    }
    // An unsaved change that posts nothing.
    void quietChange(const QString &title) { topic->setValue(attr::kTitle, title); }
    QString titleOnDisk() const
    {
        const store::RecordPtr stored = topicOnDisk("T1");
        return stored ? stored->value(attr::kTitle).toString() : QString();
    }
    // Moves the clock in 100 ms steps and answers the clock times at which a save happened.
    QList<qint64> advanceCountingSaves(qint64 ms)
    {
        QList<qint64> saves;
        QDateTime last = tool()->lastSaveDate();
        for (qint64 done = 0; done < ms; done += 100) {
            fnd::Clock::advance(100);
            if (tool()->lastSaveDate() != last) {
                last = tool()->lastSaveDate();
                saves << kStart.msecsTo(last);
            }
        }
        return saves;
    }

    IdleServices services;
    store::RecordPtr topic;
    std::shared_ptr<CvUIRidovezuzeController> board;
};

TEST_F(StudyBoardSavingTest, TenEditsASecondApartAreSavedOnceThreeSecondsAfterTheLast)
{
    board->viewDidAppear(false);
    QList<qint64> saves;
    for (int i = 1; i <= 10; ++i) {
        edit(QString::number(i));
        if (i < 10)
            saves << advanceCountingSaves(1000);
    }
    saves << advanceCountingSaves(2900);
    EXPECT_TRUE(saves.isEmpty()) << saves.size() << " saves before the pause";
    EXPECT_EQ(titleOnDisk(), "0");
    saves << advanceCountingSaves(100);
    EXPECT_EQ(saves, QList<qint64>({ 12000 })) << "one save, 3 s after the tenth edit at 9 s";
    EXPECT_EQ(titleOnDisk(), "10");
}

TEST_F(StudyBoardSavingTest, TypingWithoutPausesStillSavesAtLeastEveryTwoMinutes)
{
    board->viewDidAppear(false);
    QList<qint64> saves;
    for (int i = 1; i <= 90; ++i) {
        edit(QString::number(i));
        saves << advanceCountingSaves(2000);
    }
    ASSERT_FALSE(saves.isEmpty());
    qint64 previous = 0;
    for (qint64 at : saves) {
        EXPECT_LE(at - previous, 125000) << "a save at " << at << " ms";
        previous = at;
    }
    EXPECT_LE(180000 - previous, 125000);
    EXPECT_NE(titleOnDisk(), "0");
}

TEST_F(StudyBoardSavingTest, TheIdleRuleSavesUnsavedChangesAtTheNextTick)
{
    struct Case
    {
        const char *why;
        qint64 unsavedBeforeMs; // since the last save when the workspace appears
        qint64 untouchedMs; // since the last input then; -1: the user keeps typing
        bool saved; // by the first tick, 5 s after appearing
    };
    const Case cases[] = {
        { "untouched for 20 s with changes", 20000, 20000, true },
        { "changes since launch and an idle user", 200000, 15000, true },
        { "the first pause after a minute unsaved", 60000, 0, true },
        { "typing, half a minute unsaved", 30000, -1, false },
        { "typing, a minute unsaved", 61000, -1, false },
        { "typing, two minutes unsaved", 115000, -1, true },
        { "idle 5 s, 5 s unsaved", 5000, 5000, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        quietChange("before");
        ASSERT_TRUE(tool()->savedb());
        fnd::Clock::advance(c.unsavedBeforeMs);
        services.lastTouch = c.untouchedMs < 0 ? QDateTime() : fnd::Clock::now().addMSecs(-c.untouchedMs);
        quietChange(c.why);
        board->viewDidAppear(false);
        fnd::Clock::advance(4900);
        EXPECT_EQ(titleOnDisk(), "before") << "nothing before the first tick";
        fnd::Clock::advance(100);
        EXPECT_EQ(titleOnDisk(), c.saved ? QString(c.why) : QString("before"));
        board->viewDidDisappear(false);
    }
}

TEST_F(StudyBoardSavingTest, TheCheckRunsOnlyWhileTheWorkspaceIsOnScreen)
{
    services.lastTouch = kStart.addSecs(-100);
    quietChange("away");
    fnd::Clock::advance(30000);
    EXPECT_EQ(titleOnDisk(), "0") << "not on screen yet";
    board->viewDidAppear(false);
    board->viewDidAppear(false);
    fnd::Clock::advance(5000);
    EXPECT_EQ(titleOnDisk(), "away");
    board->viewDidDisappear(false);
    quietChange("gone");
    fnd::Clock::advance(60000);
    EXPECT_EQ(titleOnDisk(), "away") << "off screen again";
}

TEST_F(StudyBoardSavingTest, ABusyStoreKeepsTheChangesAndTheNextTickSavesThem)
{
    main()->setSaveBusyTimeout(0);
    services.lastTouch = kStart;
    fnd::Clock::advance(20000);
    quietChange("kept");
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(m_services->storePath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    board->viewDidAppear(false);
    fnd::Clock::advance(5000);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(topic->value(attr::kTitle).toString(), "kept") << "the change stays pending";
    EXPECT_EQ(titleOnDisk(), "0");
    // The user is back at work: the rule alone would wait, the postponed save does not.
    services.lastTouch = QDateTime();
    fnd::Clock::advance(5000);
    EXPECT_EQ(titleOnDisk(), "kept");
}

} // namespace
