// The reader's note line refresh: deferred requests with equal parameters collapse, a zero delay
// hands the entries over at once, and nothing is even scheduled while the pane hides the
// column or for a reader that is not the active one. Time runs on the manual clock.
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "support/FakeNoteLineLink.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

namespace {

class NoteLineRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        reader = std::make_shared<BookViewController>();
        pane = std::make_shared<CvUIDetailViewController>();
        pane->setBookViewController(reader);
        pane->setNotemode(1);
        // In the pane's note line's place.
        line->installOn(*reader);
    }
    void TearDown() override
    {
        pane.reset();
        reader.reset();
        fnd::Clock::setSystem();
    }

    std::shared_ptr<BookViewController> reader;
    std::shared_ptr<CvUIDetailViewController> pane;
    std::shared_ptr<vltest::FakeNoteLineLink> line = std::make_shared<vltest::FakeNoteLineLink>();
    QList<vltest::FakeNoteLineLink::Update> &posted = line->updates;
};

} // namespace

TEST_F(NoteLineRefreshTest, AZeroDelayPostsAtOnceWithTheParametersAsGiven)
{
    reader->refreshNotelineAsync(QVariantMap { { "NotesDirty", true } }, 0);
    EXPECT_EQ(line->dirtyFlags(), QList<bool> { true }) << "at once, the cards to be made anew";
    posted.clear();
    reader->refreshNotelineAsync(QVariant(), 0);
    EXPECT_EQ(line->dirtyFlags(), QList<bool> { false }) << "without parameters the cards move";
}

TEST_F(NoteLineRefreshTest, EqualRequestsWithinTheDelayPostOnceAndDifferentOnesSeparately)
{
    struct Case
    {
        const char *why;
        QVariantMap second;
        int posted;
    };
    const Case cases[] = {
        { "equal parameters: the later request replaces the pending one", { { "inScroll", true } }, 1 },
        { "parameters differing in one value: both run", { { "inScroll", false } }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        posted.clear();
        reader->refreshNotelineAsync(QVariantMap { { "inScroll", true } }, 0.05);
        fnd::Clock::advance(30);
        reader->refreshNotelineAsync(c.second, 0.05);
        fnd::Clock::advance(30);
        EXPECT_EQ(posted.size(), c.posted - 1) << "the first of two different requests is due";
        fnd::Clock::advance(30);
        EXPECT_EQ(posted.size(), c.posted);
    }
}

TEST_F(NoteLineRefreshTest, NothingIsScheduledWhileThePaneHidesTheColumnOrForAnotherReader)
{
    pane->setNotemode(0);
    reader->refreshNotelineAsync(QVariant(), 0.2);
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(reader.get()), 0);
    reader->refreshNoteline(QVariant());
    EXPECT_TRUE(posted.isEmpty()) << "a direct refresh does nothing either";

    pane->setNotemode(1);
    auto other = std::make_shared<BookViewController>();
    other->setReaderPane(pane);
    other->refreshNoteline(QVariant());
    EXPECT_TRUE(posted.isEmpty()) << "only the active reader posts entries";
    reader->refreshNoteline(QVariant());
    EXPECT_EQ(posted.size(), 1);
}
