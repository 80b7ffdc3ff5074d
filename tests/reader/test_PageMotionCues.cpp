// The note badges and the book header while the pages move: what the other panes are told, when,
// and whether the header shows.
#include "reader/PageMotionCues.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The reader's side as the cues see it, with active open to the tests. It returns itself as the
// sender, which is the object the fixture's handlers listen for.
struct CuesReader : PageMotionCues::Reader
{
    explicit CuesReader(std::shared_ptr<ui::View> view)
        : header(std::move(view))
    {
    }
    bool isActive() const override { return active; }
    const void *sender() const override { return this; }
    void dropPendingNoteLineRefreshes() override { }
    ui::View *bookHeader() const override { return header.get(); }

    bool active = true;
    std::shared_ptr<ui::View> header;
};

// Fixture in which cues owns the CuesReader and reader is a plain pointer to it, valid until cues
// is reset. Members are initialised in the order they stand: the header goes into the reader, and
// the reader into cues.
class PageMotionCuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        for (const QString &name : { notif::kCloseAllFootBadge, notif::kOpenAllFootBadge })
            m_tokens << fnd::NotificationCenter::defaultCenter().addHandler(
                name, reader, [this](const fnd::Notification &n) { posted << n.name(); });
    }
    void TearDown() override
    {
        for (const auto token : m_tokens)
            fnd::NotificationCenter::defaultCenter().removeObserverById(token);
        cues.reset();
        fnd::Clock::setSystem();
    }
    // Adding 0.5 before the cast rounds to the nearest millisecond; plain truncation could lose
    // one when the product falls just short of a whole number.
    static void advance(double seconds) { fnd::Clock::advance(qint64(seconds * 1000 + 0.5)); }

    std::shared_ptr<ui::View> header = std::make_shared<ui::View>(QRectF(0, 0, 300, 30));
    CuesReader *reader = new CuesReader(header);
    std::unique_ptr<PageMotionCues> cues
        = std::make_unique<PageMotionCues>(std::unique_ptr<CuesReader>(reader));
    QStringList posted;

private:
    QList<fnd::NotificationCenter::ObserverId> m_tokens;
};

} // namespace

TEST_F(PageMotionCuesTest, BadgesCloseAtOnceAndReturnHalfASecondAfterTheLastEndOfTheActiveReader)
{
    using Step = std::pair<const char *, double>; // event, then seconds of waiting
    // Steps run in order, each followed by its wait. In the restart case the calls come at 0, 0.3
    // and 0.6 s and the clock stops at 1.1 s, so a single notice shows that the first two waits
    // were dropped.
    struct Case
    {
        const char *why;
        bool active;
        std::vector<Step> steps;
        QStringList posted;
    } cases[] = {
        { "not before half a second", true, { { "close", 0.1 }, { "open", 0.49 } }, { "CloseAllFootBadge" } },
        { "after half a second", true, { { "close", 0.1 }, { "open", 0.5 } },
            { "CloseAllFootBadge", "OpenAllFootBadge" } },
        { "a close cancels the pending return", true, { { "open", 0.3 }, { "close", 0.5 } },
            { "CloseAllFootBadge" } },
        { "each end restarts the wait", true, { { "open", 0.3 }, { "open", 0.3 }, { "open", 0.5 } },
            { "OpenAllFootBadge" } },
        { "an inactive reader never tells", false, { { "close", 0.1 }, { "open", 0.6 } }, {} },
    };
    const std::map<std::string, std::function<void()>> events = {
        { "close", [&] { cues->closeFootBadges(); } },
        { "open", [&] { cues->scheduleOpenFootBadge(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->active = c.active;
        posted.clear();
        for (const auto &[event, wait] : c.steps) {
            events.at(event)();
            advance(wait);
        }
        EXPECT_EQ(posted, c.posted);
        // The first case ends with a return still 10 ms away. Letting it run out here, to be
        // cleared at the start of the next case, keeps it from counting there.
        advance(1);
    }
}

TEST_F(PageMotionCuesTest, TheHeaderHidesDuringADragAndShowsHalfASecondAfterTheLastEnd)
{
    reader->active = true;
    cues->hideBookHeader();
    EXPECT_TRUE(header->isHidden());
    cues->scheduleShowHeader();
    // The ends come at 0 and 0.3 s: at 0.6 s the first wait would be over, yet the header stays
    // hidden until 0.8 s.
    advance(0.3);
    cues->scheduleShowHeader();
    advance(0.3);
    EXPECT_TRUE(header->isHidden()) << "the second end restarted the wait";
    advance(0.2);
    EXPECT_FALSE(header->isHidden());

    cues->hideBookHeader();
    cues->scheduleShowHeader();
    cues->scheduleOpenFootBadge();
    cues->cancelPending();
    advance(1);
    EXPECT_TRUE(header->isHidden()) << "a closed book drops what was pending";
    EXPECT_EQ(posted, QStringList());

    cues->scheduleShowHeader();
    // This destroys the CuesReader too, but the fixture's own share of the header keeps it alive
    // for the check.
    cues.reset();
    advance(1);
    EXPECT_TRUE(header->isHidden()) << "a part that is gone shows nothing";
}
