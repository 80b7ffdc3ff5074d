// The reader's note line refresh: deferred requests with equal parameters collapse, a zero delay
// posts at once without "asyncUpdate", and nothing is even scheduled while the pane hides the
// column or for a reader that is not the active one. Time runs on the manual clock.
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"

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
        fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
            notif::kUpdateNoteline, nullptr, [this](const fnd::Notification &n) {
                EXPECT_EQ(n.sender(), static_cast<const void *>(reader.get()));
                EXPECT_TRUE(n.userInfo().contains("noteline"));
                QStringList params;
                const QVariantMap p = n.value("params").toMap();
                for (auto it = p.cbegin(); it != p.cend(); ++it)
                    params << it.key() + "=" + it.value().toString();
                posted << (n.userInfo().contains("params") ? params.join(' ') : QStringLiteral("(none)"));
            });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        pane.reset();
        reader.reset();
        fnd::Clock::setSystem();
    }

    std::shared_ptr<BookViewController> reader;
    std::shared_ptr<CvUIDetailViewController> pane;
    QStringList posted;
};

} // namespace

TEST_F(NoteLineRefreshTest, AZeroDelayPostsAtOnceWithTheParametersAsGiven)
{
    reader->refreshNotelineAsync(QVariantMap { { "NotesDirty", true } }, 0);
    EXPECT_EQ(posted, QStringList { "NotesDirty=true" }) << "no asyncUpdate";
    posted.clear();
    reader->refreshNotelineAsync(QVariant(), 0);
    EXPECT_EQ(posted, QStringList { "(none)" }) << "without parameters the user info holds only the entries";
}

TEST_F(NoteLineRefreshTest, EqualRequestsWithinTheDelayPostOnceAndDifferentOnesSeparately)
{
    struct Case
    {
        const char *why;
        QVariantMap second;
        QStringList posted;
    };
    const Case cases[] = {
        { "equal parameters: the later request replaces the pending one", { { "inScroll", true } },
            { "asyncUpdate=true inScroll=true" } },
        { "parameters differing in one value: both run", { { "inScroll", false } },
            { "asyncUpdate=true inScroll=true", "asyncUpdate=true inScroll=false" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        posted.clear();
        reader->refreshNotelineAsync(QVariantMap { { "inScroll", true } }, 0.05);
        fnd::Clock::advance(30);
        reader->refreshNotelineAsync(c.second, 0.05);
        fnd::Clock::advance(30);
        EXPECT_EQ(posted.size(), c.posted.size() - 1) << "the first of two different requests is due";
        fnd::Clock::advance(30);
        EXPECT_EQ(posted, c.posted);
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
