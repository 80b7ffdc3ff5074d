// The due count of the shelf's badge: which pending reviews count as due cards today, counted on a
// queue's thread from what the store file holds, and handed to the main thread.
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/QueryFixture.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"
#include "review/CalcReviewCountOperation.h"

#include <QCoreApplication>
#include <QThread>

using fnd::Clock;

namespace {

// Each test fills the store with notes and Activity rows, then checks the number of due cards.
// card() and due() write the data, and countOnQueue() saves it, runs the operation on a queue and
// pumps the main event loop until the result arrives. Due times are judged against the clock that
// SetUp() fixes, so a case gives the same count on whatever day it runs.
class ReviewCount : public modeltest::QueryFixture
{
public:
    // Today is the 4th of March, 10:00 local time.
    static QDateTime local(int day, int hour, int minute = 0, int second = 0)
    {
        return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second));
    }
    void SetUp() override
    {
        QueryFixture::SetUp();
        Clock::setNow(local(4, 10));
    }

public:
    using QueryFixture::note;
    // A card: a title and an excerpt.
    void card(const QString &id, const QVariantMap &more = {})
    {
        QVariantMap values { { "notetitle", "Question " + id }, { "highlight_text", "Answer" } };
        // Keys in `more` replace the defaults above, so a case can add a zindex without restating
        // the title and excerpt.
        values.insert(more);
        note(id, "T1", values);
    }
    void due(const QString &noteid, const QDateTime &time, const QVariant &visited = {})
    {
        QVariantMap row { { "action", "SpacedRepetition" }, { "noteid", noteid }, { "topicid", "T1" },
            { "time", time } };
        // An invalid `visited` leaves the key out of the row, which lets a case tell an absent
        // value from a stored false.
        if (visited.isValid())
            row.insert("visited", visited);
        insert("Activity", row);
    }

protected:
    // The count as the shelf gets it: counted on a queue's thread from the store file, received on
    // the main thread.
    int countOnQueue(bool *receivedOnMain = nullptr)
    {
        // The operation reads the store file, so rows still unsaved here would be missing from the
        // count.
        EXPECT_TRUE(EditCommit::save().isStored());
        fnd::OperationQueue queue(QStringLiteral("search"));
        queue.setMaxConcurrentOperationCount(1);
        // No count is negative, so -1 means "nothing delivered yet" and stays distinct from a true
        // result of 0.
        int received = -1;
        bool onMain = false;
        queue.addOperation(std::make_shared<CalcReviewCountOperation>(QString(), [&](int count) {
            received = count;
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        }));
        // This wait does not run the main thread's events, so a callback posted there is still
        // pending afterwards. A callback run directly on the worker would already have changed
        // `received`.
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(received, -1) << "the count waits for the main thread";
        // The rounds are limited so that a lost delivery returns -1 and fails the comparison
        // instead of hanging the test.
        for (int i = 0; i < 100 && received < 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (receivedOnMain)
            *receivedOnMain = onMain;
        return received;
    }
};

} // namespace

TEST_F(ReviewCount, CountsTheQuestionCardsDueByTheEndOfToday)
{
    struct Case
    {
        const char *what;
        std::function<void(ReviewCount &)> fill;
        int count;
    };
    const Case cases[] = {
        { "no review rows give 0", [](ReviewCount &) {}, 0 },
        { "a card due at 23:59 today counts",
            [](ReviewCount &t) {
                t.card("a");
                t.due("a", local(4, 23, 59, 59));
            },
            1 },
        { "a card due tomorrow at 00:00 does not",
            [](ReviewCount &t) {
                // One second after the previous case's 23:59:59 the count drops from 1 to 0, which
                // pins the limit at midnight.
                t.card("a");
                t.due("a", local(5, 0));
            },
            0 },
        { "an absent visited is pending, a visited row is done",
            [](ReviewCount &t) {
                t.card("a");
                t.due("a", local(3, 9));
                t.card("b");
                t.due("b", local(3, 9), true);
                t.card("c");
                t.due("c", local(2, 9), false);
            },
            2 },
        { "a title with an excerpt counts, an excerpt alone does not",
            [](ReviewCount &t) {
                t.card("a");
                t.due("a", local(4, 8));
                t.note("b", "T1", { { "highlight_text", "Only a passage" } });
                t.due("b", local(4, 8));
            },
            1 },
        { "a hidden card does not count",
            [](ReviewCount &t) {
                // The top bit of zindex marks the card hidden here. As a qint32 the value is
                // negative, -2147483645.
                t.card("a", { { "zindex", qint32(0x80000003) } });
                t.due("a", local(4, 8));
            },
            0 },
        { "a row of a deleted note neither counts nor stops the count",
            [](ReviewCount &t) {
                // This row names a note that was never stored. Card "a" is added after it and must
                // still give 1.
                t.due("gone", local(3, 8));
                t.card("a");
                t.due("a", local(4, 8));
            },
            1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one test body, so the store is rebuilt by hand for each. The framework's
        // own SetUp() before the loop and TearDown() after it keep the calls paired.
        TearDown();
        SetUp();
        c.fill(*this);
        bool onMain = false;
        EXPECT_EQ(countOnQueue(&onMain), c.count);
        EXPECT_TRUE(onMain) << "the count reaches the main thread";
        EXPECT_EQ(CalcReviewCountOperation::countDueCards(*tool(), QString()), c.count)
            << "the same rule on the main thread";
    }
}

TEST_F(ReviewCount, AHiddenDueCardCountsOnceUnhidden)
{
    card("a", { { "zindex", qint32(0x80000003) } });
    due("a", local(4, 8));
    ASSERT_EQ(countOnQueue(), 0);
    // This changes the note in the main thread's model, and the save inside the next
    // countOnQueue() brings it to the file. The due row is untouched, so the step from 0 to 1
    // comes from the hidden state alone.
    tool()->getNoteFromId("a")->setHidden(false);
    EXPECT_EQ(countOnQueue(), 1) << "the next count sees what the main thread saved";
}
