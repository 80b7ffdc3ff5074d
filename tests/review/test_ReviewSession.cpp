// What a flashcard review stores: a rating moves the card along the schedule and is on disk when
// it returns, and a card of a notebook that repeats by itself enters review when offered.
#include "model/ModelTestSupport.h"
#include "platform/foundation/Clock.h"
#include "review/ReviewSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// Checks the review rows that ReviewSession writes. card() saves a topic and a note, a test rates
// the note or offers it, and pendingOnDisk() reads the note's Activity row from the file, so a
// change left in memory would not pass. The clock stands still at this time, which lets due times
// be compared exactly.
const QDateTime kRatedAt(QDate(2025, 3, 3), QTime(10, 0), QTimeZone::utc());

class ReviewSessionTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        // The clock is fixed before the store opens and released after it closes, so the store
        // does not see real time in between.
        fnd::Clock::setManual(kRatedAt);
        StoreTest::SetUp();
        ASSERT_TRUE(main());
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }
    // options is the JSON text of the notebook's settings, kept in the topic's forumowner field;
    // when empty, the field is left out altogether.
    void card(const QString &noteId, const QString &topicId, const QString &options = {})
    {
        QVariantMap topic { { "topicid", topicId } };
        if (!options.isEmpty())
            topic.insert("forumowner", options);
        insert("Topic", topic);
        insert("BookNote", { { "noteid", noteId }, { "topicid", topicId } });
        ASSERT_TRUE(tool()->savedb());
    }
    // The note's pending review row as read from the file: {ivl, factor, due}, empty when none.
    QVariantMap pendingOnDisk(const QString &noteId) const
    {
        const auto row = onDisk("Activity", "noteid", noteId);
        // A visited row is a finished review, so it counts as nothing pending.
        if (!row || row->boolValue("visited"))
            return {};
        const QJsonObject info = QJsonDocument::fromJson(row->stringValue("info").toUtf8()).object();
        // A missing ivl reads as -1, which keeps it apart from a stored 0.
        return { { "ivl", info.value("ivl").toInt(-1) }, { "factor", info.value("factor").toDouble() },
            { "due", row->dateValue("time") } };
    }
};

} // namespace

// Each ease gets its own note and topic, so each rating is a first one. The stored ivl is 5
// although the card is due one day later, so the due time cannot be worked out by reading ivl as
// days.
TEST_F(ReviewSessionTest, AFirstRatingOfAnyEaseEntersTheCardDueADayLater)
{
    for (int ease = 0; ease <= 2; ++ease) {
        SCOPED_TRACE(ease);
        const QString id = QStringLiteral("c%1").arg(ease);
        card(id, QStringLiteral("T%1").arg(ease));
        EXPECT_TRUE(ReviewSession::rate(id, ease));
        const QVariantMap pending = pendingOnDisk(id);
        EXPECT_EQ(pending.value("ivl").toInt(), 5);
        EXPECT_DOUBLE_EQ(pending.value("factor").toDouble(), 1.3);
        EXPECT_EQ(pending.value("due").toDateTime(), kRatedAt.addDays(1));
    }
}

TEST_F(ReviewSessionTest, ARatingWithoutAStoreIsNotAccepted)
{
    AppStoreServices::setCurrent(nullptr);
    EXPECT_FALSE(ReviewSession::rate(QStringLiteral("c1"), 1));
    // The services are put back before TearDown, which runs with the store still open.
    AppStoreServices::setCurrent(m_services.get());
}

// The return value tells whether the card was taken. A refusal must leave no row behind, and a
// second offer of the same card is refused because its row is already pending.
TEST_F(ReviewSessionTest, OnlyANotebookThatRepeatsByItselfTakesAnOfferedCard)
{
    card("auto", "TA", R"({"AutoRepetition": true})");
    card("plain", "TP");
    EXPECT_FALSE(ReviewSession::offerForRepetition("plain", "TP"));
    EXPECT_TRUE(pendingOnDisk("plain").isEmpty());
    EXPECT_TRUE(ReviewSession::offerForRepetition("auto", "TA"));
    EXPECT_EQ(pendingOnDisk("auto").value("ivl").toInt(), 5) << "on disk when the offer returns";
    EXPECT_FALSE(ReviewSession::offerForRepetition("auto", "TA")) << "a card in review stays as it is";
}
