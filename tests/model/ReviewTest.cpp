/*
 * Checks the spaced-repetition and activity-stream calls of `tool()` by moving a manual clock,
 * rating one note and reading the Activity rows that result. A review lives in those rows: a
 * pending one carries the due time and, as JSON in `info`, the interval and factor for the rating
 * to come. Rating a note in review turns its pending row into history and leaves a new pending row
 * behind. Review holds the helpers that plant and fetch such rows, and Activities adds a stream of
 * rows for the search tests.
 */
#include "QueryFixture.h"
#include "model/CvActivity.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>

using fnd::Clock;

namespace {

class Review : public modeltest::QueryFixture
{
protected:
    // Without a zone argument the QDateTime is local time, unlike the fixture's UTC start time.
    // Reviews fall due by local calendar day, so times built in UTC would shift the midnight cases
    // on a machine in another zone.
    static QDateTime local(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2025, 3, day), QTime(hour, minute));
    }
    // The format takes one argument, the id "n", so it must hold exactly one %@. Ascending time
    // makes history().last() the latest review, which several tests rely on.
    QList<store::RecordPtr> rows(const char *format)
    {
        store::FetchRequest r("Activity", store::Predicate::fromFormat(format, { "n" }));
        r.setSortDescriptors({ store::SortDescriptor::asc("time") });
        return main()->fetchObjects(r);
    }
    // Rows planted by schedule() have no `visited` value at all, so the nil branch is what finds
    // them.
    QList<store::RecordPtr> pending() { return rows("noteid = %@ and (visited = nil or visited = NO)"); }
    QList<store::RecordPtr> history() { return rows("noteid = %@ and visited = YES"); }
    // Text that is empty or not JSON gives an empty object, so a missing key reads as 0 and fails
    // the comparison instead of crashing the test.
    static QJsonObject info(const store::RecordPtr &row)
    {
        return QJsonDocument::fromJson(row->stringValue("info").toUtf8()).object();
    }
    // Plants a pending row as an earlier rating would have left it. QString::arg writes the double
    // with a decimal point in any locale, which keeps the text valid JSON: 5 and 1.3 give
    // {"ivl":5,"factor":1.3}.
    void schedule(const QDateTime &due, int ivl, double factor)
    {
        insert("Activity",
            { { "action", "SpacedRepetition" }, { "noteid", "n" }, { "topicid", "T1" }, { "time", due },
                { "info", QString("{\"ivl\":%1,\"factor\":%2}").arg(ivl).arg(factor) } });
    }
    void SetUp() override
    {
        QueryFixture::SetUp();
        note("n", "T1");
    }
};

} // namespace

// The new row is due in 1 day but stores ivl 5: `ivl` is not the gap that led to this row, it is
// the gap to apply when the row is rated on time.
TEST_F(Review, FirstRatingSchedulesOneDayAheadForEveryEase)
{
    for (int ease : { -1, 0, 2 }) {
        SCOPED_TRACE(ease);
        // Drops the pending row of the previous round, so that each ease meets a note out of
        // review; otherwise the second round would be an early review.
        tool()->clearDueOfNote("n");
        Clock::setNow(local(4, 10));
        EXPECT_TRUE(tool()->studyNote("n", ease));
        ASSERT_EQ(pending().size(), 1);
        EXPECT_EQ(pending()[0]->dateValue("time"), local(5, 10));
        EXPECT_EQ(tool()->getNoteFromId("n")->dueDate(), local(5, 10)) << "the note answers its due time";
        EXPECT_EQ(info(pending()[0]).value("ivl").toInt(), 5);
        EXPECT_DOUBLE_EQ(info(pending()[0]).value("factor").toDouble(), 1.3);
        EXPECT_TRUE(history().isEmpty());
    }
    tool()->clearDueOfNote("n");
    EXPECT_FALSE(tool()->getNoteFromId("n")->dueDate().isValid()) << "out of review";
}

TEST_F(Review, RatingsOnAndAfterTheDueDay)
{
    struct Case
    {
        const char *why;
        int ivl;
        double factor;
        QDateTime now;
        int ease;
        // `dueDays` is the gap from this rating to the next due time and equals the old row's
        // `ivl`; `nextIvl` is what the new row stores for the rating after that. In the third case
        // the old 10 puts the next review on 18 March 21:00, and 35 waits in the new row.
        int dueDays, nextIvl;
        double nextFactor;
    };
    // The planted row falls due on 5 March at 09:00 in each case. The last case is rated almost
    // nine hours before that and is still on time, because the day decides and not the hour.
    const Case cases[] = {
        { "due day, ease 1: ivl 5 becomes 6", 5, 1.3, local(5, 23), 1, 5, 6, 1.3 },
        { "ease 0, K 5, W 0: R 6, factor clamped up to 1.3", 5, 1.3, local(5, 9), 0, 5, 6, 1.3 },
        { "ease 2, K 10, F 2.5, 3.5 days overdue: R 35, factor clamped to 2.5", 10, 2.5, local(8, 21), 2, 10,
            35, 2.5 },
        { "ease -1 on the due day at 00:01 counts as ease 1", 5, 1.3, local(5, 0, 1), -1, 5, 6, 1.3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Removes the pending row only; history rows of the earlier cases stay.
        tool()->clearDueOfNote("n");
        schedule(local(5, 9), c.ivl, c.factor);
        Clock::setNow(c.now);
        ASSERT_TRUE(tool()->studyNote("n", c.ease));
        ASSERT_EQ(pending().size(), 1);
        EXPECT_EQ(pending()[0]->dateValue("time"), c.now.addDays(c.dueDays));
        EXPECT_EQ(info(pending()[0]).value("ivl").toInt(), c.nextIvl);
        EXPECT_NEAR(info(pending()[0]).value("factor").toDouble(), c.nextFactor, 1e-9);
        QJsonObject done;
        // The converted row is stamped with the time of the rating, so it is found by `c.now`.
        // history().last() would not do: the second case is rated at 09:00, and the first case's
        // row at 23:00 sorts after it.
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
    // The 5 days of the pending row are not used. With no earlier review to measure from, the next
    // one comes 1 day after the rating, from 5 March 23:59 to 6 March 23:59.
    EXPECT_EQ(pending()[0]->dateValue("time"), local(6, 23, 59));
    EXPECT_EQ(info(pending()[0]).value("ivl").toInt(), 5);

    // At the very time of the previous review the last applied interval and factor hold.
    tool()->clearDueOfNote("n");
    schedule(local(10, 9), 8, 2.0);
    // The history row of the rating above survived the clearing, so the clock returns to 5 March
    // 23:59 and no time has passed since that review. The planted 8 and 2.0 must give way to its
    // values.
    Clock::setNow(history().last()->dateValue("time"));
    // Read before the rating, which adds a history row of its own.
    const QJsonObject last = info(history().last());
    ASSERT_TRUE(tool()->studyNote("n", 1));
    EXPECT_EQ(info(history().last()).value("ivl").toInt(), last.value("ivl").toInt());
    EXPECT_NEAR(info(history().last()).value("factor").toDouble(), last.value("factor").toDouble(), 1e-9);
}

TEST_F(Review, TwoPendingRowsAndEasyRatingsNeverWrapIntoThePast)
{
    // The intervals 5 and 9 mark the two rows, so that the history shows which one was converted.
    schedule(local(5, 9), 5, 1.3);
    schedule(local(7, 9), 9, 1.3);
    Clock::setNow(local(8, 9));
    ASSERT_TRUE(tool()->studyNote("n", 1));
    EXPECT_EQ(pending().size(), 1) << "the later pending row is deleted";
    EXPECT_EQ(info(history().last()).value("ivl").toInt(), 5) << "the earlier one is converted";

    // An interval of 5 days growing 2.5-fold each time would pass the 32-bit range after 22
    // rounds, and a wrapped negative value would put the due time before now. Sixty rounds go well
    // beyond that point.
    for (int i = 0; i < 60; ++i) {
        Clock::setNow(pending()[0]->dateValue("time"));
        ASSERT_TRUE(tool()->studyNote("n", 2));
        ASSERT_GT(pending()[0]->dateValue("time"), Clock::now()) << "review " << i;
    }
}

TEST_F(Review, DueQueueAndReminderCutOffs)
{
    // No BookNote is made for these three ids, so the results below come from the Activity rows
    // alone.
    insert("Activity",
        { { "action", "SpacedRepetition" }, { "noteid", "today" }, { "topicid", "T1" },
            { "time", local(5, 12) } });
    insert("Activity",
        { { "action", "SpacedRepetition" }, { "noteid", "later" }, { "topicid", "T2" },
            { "time", local(9, 12) } });
    insert("Activity",
        { { "action", "SpacedRepetition" }, { "noteid", "done" }, { "topicid", "T1" },
            { "time", local(1, 12) }, { "visited", true } });
    Clock::setNow(local(5, 7, 59));
    EXPECT_EQ(tool()->getDueNotes("").keys(), QStringList { "today" })
        << "all notebooks; history rows are no due";
    // The expected list is in alphabetical order, not by due time. T2 is hidden, yet the call
    // without a notebook includes its row, unlike searchActivities.
    EXPECT_EQ(tool()->getQueueNotes("").keys(), (QStringList { "later", "today" }));
    EXPECT_EQ(tool()->getQueueNotes("T2").keys(), QStringList { "later" });
    EXPECT_EQ(tool()->getNotificationNotes({}).size(), 2) << "07:59: today's row still gets its reminder";
    Clock::setNow(local(5, 8, 0));
    EXPECT_EQ(tool()->getNotificationNotes({}).size(), 1) << "08:00: only rows due after today";
    // A history row is found too, but only at its exact millisecond.
    EXPECT_TRUE(tool()->getSpacedRepetitionByDate(local(1, 12)));
    EXPECT_FALSE(tool()->getSpacedRepetitionByDate(local(1, 12).addMSecs(1)));
}

TEST_F(Review, AutomaticEntryNeedsTheNotebookOption)
{
    int posted = 0;
    // The address of `token` identifies the observer for its removal. The lambda holds `posted` by
    // reference, so it has to be unregistered before these locals go; the checks in between are
    // EXPECTs, which do not leave the test early.
    int token = 0;
    const auto id = fnd::NotificationCenter::defaultCenter().addObserver(
        &token, notif::kRepetitionDirty, nullptr, [&](const fnd::Notification &) { ++posted; });
    EXPECT_FALSE(tool()->checkStudyOfNote("n", "T1")) << "no options";
    tool()->getTopicFromId("T1")->setString("forumowner", "{\"AutoRepetition\":true}");
    EXPECT_TRUE(tool()->checkStudyOfNote("n", "T1"));
    EXPECT_FALSE(tool()->checkStudyOfNote("n", "T1")) << "already in review";
    EXPECT_EQ(posted, 1);
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(&token));
    (void)id;
}

TEST_F(Review, HideHighlightsOption)
{
    struct Case
    {
        const char *why;
        // A QVariant, so that the first case can store nil rather than a text.
        QVariant options;
        bool hidden;
    };
    const Case cases[] = {
        { "no options", QVariant(), false },
        { "option on", "{\"HideHighlights\":true}", true },
        { "option off", "{\"HideHighlights\":false}", false },
        { "key absent", "{\"AutoRepetition\":true}", false },
        { "not JSON", "HideHighlights", false },
        { "JSON but no object", "[true]", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        tool()->getTopicFromId("T1")->setValue("forumowner", c.options);
        EXPECT_EQ(tool()->isHideHighlightsOfTopic("T1"), c.hidden);
    }
    EXPECT_FALSE(tool()->isHideHighlightsOfTopic("nothing")) << "unknown notebook";
}

namespace {

class Activities : public Review
{
protected:
    // One stream row per day of March at 09:00 local time, stamped by the clock as the sync
    // would; every other one already seen.
    void SetUp() override
    {
        Review::SetUp();
        topic("T3", kBookC, {}); // visible, but its book is not in the library
        topic("T4", kBookB, {}); // visible, short identity
        const struct
        {
            const char *topic;
            int day;
            bool seen;
        } rows[] = { { "T1", 1, true }, { "T1", 2, false }, { "T2", 3, false }, { "T3", 4, false },
            { "T4", 5, true }, { "T1", 6, false }, { "T4", 7, false } };
        for (const auto &r : rows) {
            Clock::setNow(local(r.day, 9));
            QVariantMap values { { "action", "comment" }, { "topicid", r.topic }, { "time", Clock::now() } };
            if (r.seen)
                values.insert("visited", true);
            insert("Activity", values);
        }
        // A pending review row of T1 counts as new; a history row does not.
        insert("Activity",
            { { "action", "SpacedRepetition" }, { "noteid", "n" }, { "topicid", "T1" },
                { "time", local(8, 9) } });
        insert("Activity",
            { { "action", "SpacedRepetition" }, { "noteid", "n" }, { "topicid", "T1" },
                { "time", local(9, 9) }, { "visited", true } });
    }
    // The rows lie on separate days from 1 to 9 March, so a list of day numbers shows both which
    // rows came back and in what order.
    static QList<int> days(const QList<std::shared_ptr<CvActivity>> &rows)
    {
        QList<int> out;
        for (const auto &row : rows)
            out.append(row->time().toLocalTime().date().day());
        return out;
    }
};

} // namespace

TEST_F(Activities, SearchNewestFirst)
{
    struct Case
    {
        const char *why;
        QString topic;
        int offset, maxcnt;
        bool onlyNew;
        QList<int> days;
    };
    // A `maxcnt` of 0 sets no limit. Offset 1 and count 2 cut { 9, 8, 6, 2, 1 } down to { 8, 6 }.
    // Without a notebook, day 3 drops out because T2 is hidden and day 4 because T3's book has no
    // Book row; T4 stays, matched by its short identity.
    const Case cases[] = {
        { "one notebook, every row and action", "T1", 0, 0, false, { 9, 8, 6, 2, 1 } },
        { "only rows not seen yet", "T1", 0, 0, true, { 8, 6, 2 } },
        { "offset and count page through", "T1", 1, 2, false, { 8, 6 } },
        { "offset past the end", "T1", 9, 0, false, {} },
        { "no notebook: visible ones whose book is in the library", QString(), 0, 0, false,
            { 9, 8, 7, 6, 5, 2, 1 } },
        { "no notebook, only new", QString(), 0, 0, true, { 8, 7, 6, 2 } },
        { "a hidden notebook by its id", "T2", 0, 0, false, { 3 } },
        { "an id with quotes matches literally", "T1' or '1'='1", 0, 0, false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(days(tool()->searchActivities(c.topic, c.offset, c.maxcnt, c.onlyNew)), c.days);
    }
}

TEST_F(Activities, GetActivityByExactTime)
{
    struct Case
    {
        const char *why;
        QDateTime time;
        QString topic;
        bool found;
    };
    const Case cases[] = {
        { "the row's own time and notebook", local(2, 9), "T1", true },
        { "one millisecond later", local(2, 9).addMSecs(1), "T1", false },
        { "another notebook", local(2, 9), "T4", false },
        { "the same instant in UTC", local(2, 9).toUTC(), "T1", true },
        { "an id with quotes matches literally", local(2, 9), "T1' or '1'='1", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto row = tool()->getActivity(c.time, c.topic);
        // Asserts the null cases as well, so the block below checks the notebook only when a row
        // was expected.
        ASSERT_EQ(bool(row), c.found);
        if (row) {
            EXPECT_EQ(row->topicid(), c.topic);
        }
    }
}

TEST_F(Review, ClearingWithoutANoteIdLeavesOrphanRowsAlone)
{
    insert("Activity", { { "action", "SpacedRepetition" }, { "topicid", "T1" }, { "time", local(5, 9) } });
    schedule(local(6, 9), 1, 2.5);
    tool()->clearDueOfNote(QString());
    tool()->clearDueOfNote(QLatin1String(""));
    // Counts without a predicate, since pending() asks for the id "n" and would miss the orphan
    // row. The fixture adds no Activity rows, so 2 is exactly the pair above.
    const auto rowCount = [&] { return main()->count(store::FetchRequest("Activity")); };
    EXPECT_EQ(rowCount(), 2);
    tool()->clearDueOfNote("n");
    EXPECT_EQ(rowCount(), 1) << "only the note's own pending row goes";
}
