#include "QueryFixture.h"

#include "platform/foundation/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>

using fnd::Clock;

namespace {

class Review : public modeltest::QueryFixture
{
protected:
    static QDateTime local(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2025, 3, day), QTime(hour, minute));
    }
    QList<store::RecordPtr> rows(const char *format)
    {
        store::FetchRequest r("Activity", store::Predicate::fromFormat(format, {"n"}));
        r.setSortDescriptors({store::SortDescriptor::asc("time")});
        return main()->fetchObjects(r);
    }
    QList<store::RecordPtr> pending() { return rows("noteid = %@ and (visited = nil or visited = NO)"); }
    QList<store::RecordPtr> history() { return rows("noteid = %@ and visited = YES"); }
    static QJsonObject info(const store::RecordPtr &row)
    {
        return QJsonDocument::fromJson(row->stringValue("info").toUtf8()).object();
    }
    void schedule(const QDateTime &due, int ivl, double factor)
    {
        insert("Activity", {{"action", "SpacedRepetition"}, {"noteid", "n"}, {"topicid", "T1"}, {"time", due},
                            {"info", QString("{\"ivl\":%1,\"factor\":%2}").arg(ivl).arg(factor)}});
    }
    void SetUp() override
    {
        QueryFixture::SetUp();
        note("n", "T1");
    }
};

} // namespace

TEST_F(Review, FirstRatingSchedulesOneDayAheadForEveryEase)
{
    for (int ease : {-1, 0, 2}) {
        SCOPED_TRACE(ease);
        tool()->clearDueOfNote("n");
        Clock::setNow(local(4, 10));
        EXPECT_TRUE(tool()->studyNote("n", ease));
        ASSERT_EQ(pending().size(), 1);
        EXPECT_EQ(pending()[0]->dateValue("time"), local(5, 10));
        EXPECT_EQ(info(pending()[0]).value("ivl").toInt(), 5);
        EXPECT_DOUBLE_EQ(info(pending()[0]).value("factor").toDouble(), 1.3);
        EXPECT_TRUE(history().isEmpty());
    }
}

TEST_F(Review, RatingsOnAndAfterTheDueDay)
{
    struct Case {
        const char *why;
        int ivl;
        double factor;
        QDateTime now;
        int ease;
        int dueDays, nextIvl;
        double nextFactor;
    };
    const Case cases[] = {
        {"due day, ease 1: ivl 5 becomes 6", 5, 1.3, local(5, 23), 1, 5, 6, 1.3},
        {"ease 0, K 5, W 0: R 6, factor clamped up to 1.3", 5, 1.3, local(5, 9), 0, 5, 6, 1.3},
        {"ease 2, K 10, F 2.5, 3.5 days overdue: R 35, factor clamped to 2.5", 10, 2.5, local(8, 21), 2, 10, 35, 2.5},
        {"ease -1 on the due day at 00:01 counts as ease 1", 5, 1.3, local(5, 0, 1), -1, 5, 6, 1.3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        tool()->clearDueOfNote("n");
        schedule(local(5, 9), c.ivl, c.factor);
        Clock::setNow(c.now);
        ASSERT_TRUE(tool()->studyNote("n", c.ease));
        ASSERT_EQ(pending().size(), 1);
        EXPECT_EQ(pending()[0]->dateValue("time"), c.now.addDays(c.dueDays));
        EXPECT_EQ(info(pending()[0]).value("ivl").toInt(), c.nextIvl);
        EXPECT_NEAR(info(pending()[0]).value("factor").toDouble(), c.nextFactor, 1e-9);
        QJsonObject done;
        for (const auto &row : history()) {
            if (row->dateValue("time") == c.now)
                done = info(row);
        }
        EXPECT_EQ(done.value("ivl").toInt(), c.ivl) << "the pending row became history";
    }
}

TEST_F(Review, EarlyReviews)
{
    schedule(local(6, 9), 5, 1.3);
    Clock::setNow(local(5, 23, 59));
    EXPECT_FALSE(tool()->studyNote("n", -1)) << "not due yet: nothing changes";
    EXPECT_TRUE(history().isEmpty());
    EXPECT_TRUE(tool()->studyNote("n", 1)) << "early with no history: K 1, F 1.3";
    EXPECT_EQ(pending()[0]->dateValue("time"), local(6, 23, 59));
    EXPECT_EQ(info(pending()[0]).value("ivl").toInt(), 5);

    // At the very time of the previous review the last applied interval and factor hold.
    tool()->clearDueOfNote("n");
    schedule(local(10, 9), 8, 2.0);
    Clock::setNow(history().last()->dateValue("time"));
    const QJsonObject last = info(history().last());
    ASSERT_TRUE(tool()->studyNote("n", 1));
    EXPECT_EQ(info(history().last()).value("ivl").toInt(), last.value("ivl").toInt());
    EXPECT_NEAR(info(history().last()).value("factor").toDouble(), last.value("factor").toDouble(), 1e-9);
}

TEST_F(Review, TwoPendingRowsAndEasyRatingsNeverWrapIntoThePast)
{
    schedule(local(5, 9), 5, 1.3);
    schedule(local(7, 9), 9, 1.3);
    Clock::setNow(local(8, 9));
    ASSERT_TRUE(tool()->studyNote("n", 1));
    EXPECT_EQ(pending().size(), 1) << "the later pending row is deleted";
    EXPECT_EQ(info(history().last()).value("ivl").toInt(), 5) << "the earlier one is converted";

    for (int i = 0; i < 60; ++i) {
        Clock::setNow(pending()[0]->dateValue("time"));
        ASSERT_TRUE(tool()->studyNote("n", 2));
        ASSERT_GT(pending()[0]->dateValue("time"), Clock::now()) << "review " << i;
    }
}

TEST_F(Review, DueQueueAndReminderCutOffs)
{
    insert("Activity", {{"action", "SpacedRepetition"}, {"noteid", "today"}, {"topicid", "T1"}, {"time", local(5, 12)}});
    insert("Activity", {{"action", "SpacedRepetition"}, {"noteid", "later"}, {"topicid", "T2"}, {"time", local(9, 12)}});
    insert("Activity", {{"action", "SpacedRepetition"}, {"noteid", "done"}, {"topicid", "T1"}, {"time", local(1, 12)},
                        {"visited", true}});
    Clock::setNow(local(5, 7, 59));
    EXPECT_EQ(tool()->getDueNotes("").keys(), QStringList{"today"}) << "all notebooks; history rows are no due";
    EXPECT_EQ(tool()->getQueueNotes("").keys(), (QStringList{"later", "today"}));
    EXPECT_EQ(tool()->getQueueNotes("T2").keys(), QStringList{"later"});
    EXPECT_EQ(tool()->getNotificationNotes({}).size(), 2) << "07:59: today's row still gets its reminder";
    Clock::setNow(local(5, 8, 0));
    EXPECT_EQ(tool()->getNotificationNotes({}).size(), 1) << "08:00: only rows due after today";
    EXPECT_TRUE(tool()->getSpacedRepetitionByDate(local(1, 12)));
    EXPECT_FALSE(tool()->getSpacedRepetitionByDate(local(1, 12).addMSecs(1)));
}

TEST_F(Review, AutomaticEntryNeedsTheNotebookOption)
{
    int posted = 0;
    int token = 0;
    const auto id = fnd::NotificationCenter::defaultCenter().addObserver(
        &token, "RepetitionDirty", nullptr, [&](const fnd::Notification &) { ++posted; });
    EXPECT_FALSE(tool()->checkStudyOfNote("n", "T1")) << "no options";
    tool()->getTopicFromId("T1")->setString("forumowner", "{\"AutoRepetition\":true}");
    EXPECT_TRUE(tool()->checkStudyOfNote("n", "T1"));
    EXPECT_FALSE(tool()->checkStudyOfNote("n", "T1")) << "already in review";
    EXPECT_EQ(posted, 1);
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(&token));
    (void)id;
}
