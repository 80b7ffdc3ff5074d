// The outline's note card as the card editor uses it: the title and excerpt edits it stores, where
// its boxes open, and the clicks near its edges that page to the neighbouring card.
#include "model/ModelTestSupport.h"
#include "support/FakeCoachingCounters.h"

#include "model/CvBookNote.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "outline/DigestView.h"
#include "outline/DigestViewNeighbor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Window.h"

#include <QTimeZone>

namespace {

// Stands in for the card's neighbour and writes down each call by name, so a test can compare both
// which calls came and their order.
class Neighbour : public DigestViewNeighbor
{
public:
    void prevPage() override { calls << "prevPage"; }
    void nextPage() override { calls << "nextPage"; }
    void noteOperation() override { calls << "noteOperation"; }
    void startNoteEditMode(const QVariantMap &) override { calls << "startNoteEditMode"; }
    QStringList calls;
};

class DigestViewTest : public modeltest::StoreTest
{
protected:
    // The clock is pinned before the store is set up, so setup already runs on manual time;
    // TearDown undoes the two in reverse. The title flag lives in the shared defaults and would
    // outlast a test, so it is removed here.
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        StoreTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(DigestView::kLastTitleFirstKey);
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }
    // Gives a note of T1 on page 1. Entries in `more` replace defaults with the same key, and ids
    // count up from n1 in each test, because gtest builds a new fixture object for each one.
    std::shared_ptr<CvBookNote> note(const QVariantMap &more = {})
    {
        QVariantMap values { { "noteid", QStringLiteral("n%1").arg(++m_ids) }, { "topicid", "T1" },
            { "startpage", 1 }, { "startpos", "10,10" } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }
    static QVariantMap rich(const QString &html)
    {
        return { { "type", CvBookNote::kHtmlNote }, { "html", html } };
    }
    int m_ids = 0;
};

} // namespace

TEST_F(DigestViewTest, TitleEditsAreCleanedAndStoredInOneUndoStep)
{
    const QString longTitle(300, QLatin1Char('t'));
    struct Case
    {
        const char *why;
        QString old;
        QString text;
        QString stored;
        bool changed;
    };
    // Line breaks are removed without a space in their place: " two\nlines\r\n " becomes "
    // twolines " and, trimmed, "twolines". The 300-character title keeps its first 250. The two
    // unchanged cases come first, before any edit in this test has given the undo manager a step.
    const Case kCases[] = {
        { "the same title is no change", "Same", "Same", "Same", false },
        { "empty over empty is no change", "", "", "", false },
        { "line breaks go, ends are trimmed", "Old", " two\nlines\r\n ", "twolines", true },
        { "cut to 250 characters", "Old", longTitle, longTitle.left(250), true },
        { "an empty text clears the title", "Old", "", "", true },
    };
    DigestView card(QRectF(0, 0, 300, 400), true);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const auto n = note({ { "notetitle", c.old } });
        ASSERT_TRUE(tool()->savedb());
        card.setNotes({ n });
        // One card serves all the cases, so its render count keeps growing and only the difference
        // across the edit is meaningful.
        const int renders = card.renderCount();
        card.setNoteTitle(c.text, n);
        EXPECT_EQ(n->notetitle(), c.stored);
        EXPECT_EQ(card.renderCount() - renders, c.changed ? 1 : 0) << "the card renders what changed";
        EXPECT_EQ(CvUndoManager::sharedInstance()->canUndo(), c.changed);
        if (c.changed) {
            CvUndoManager::sharedInstance()->undo();
            EXPECT_EQ(n->notetitle(), c.old) << "one step takes it back";
        }
    }
}

TEST_F(DigestViewTest, ATitleTypedOverThePageDatesTheNoteOnceWhenItIsStored)
{
    DigestView card(QRectF(0, 0, 300, 400), true);
    const auto n = note({ { "notetitle", "Old" } });
    ASSERT_TRUE(tool()->savedb());
    card.setNotes({ n });
    // Moves a second past the note's creation, so that the date of the edit can be told from the
    // one the note may already carry.
    fnd::Clock::advance(1000);
    const QDateTime typed = fnd::Clock::now();
    card.setNoteTitle("New", n);
    EXPECT_EQ(store::recordCast<CvBookNote>(noteOnDisk(n->noteid()))->note_date(), typed)
        << "stored and dated when the box closes";
    // The other panes are told a moment later; that is no second change of the note.
    fnd::Clock::advance(1000);
    // Another second has passed, so a follow-up that dated the note again would leave a time one
    // second after `typed`. The check waits until the card has no delayed call left.
    modeltest::pumpUntil([&] { return fnd::DelayedCalls::pendingCount(&card) == 0; });
    EXPECT_EQ(n->note_date(), typed);
}

TEST_F(DigestViewTest, AFirstTitleOnANoteWithoutCommentsIsRemembered)
{
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    DigestView card(QRectF(0, 0, 300, 400), true);
    // Neither note in this test has a title, so the comment is the only thing that can make the
    // outcomes differ. The commented note goes first because the flag, once set, would hide a
    // wrong answer for it.
    const auto commented = note(
        { { "notes", QVariantList { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "c" } } } } });
    card.setNoteTitle("First", commented);
    EXPECT_FALSE(defaults.boolForKey(DigestView::kLastTitleFirstKey)) << "the note has a comment";
    card.setNoteTitle("First", note());
    EXPECT_TRUE(defaults.boolForKey(DigestView::kLastTitleFirstKey));
}

TEST_F(DigestViewTest, OnlyAFirstTitleCountsAsATitleEntered)
{
    vltest::FakeCoachingCounters counters;
    DigestView card(QRectF(0, 0, 300, 400), true);
    struct Case
    {
        const char *why;
        QString old;
        QString text;
        int counted;
    };
    // What counts is the step from an empty title to a filled one. Both ends matter: "Old" to
    // "New" starts filled, and "Old" to "" ends empty.
    const Case kCases[] = {
        { "a first title counts", "", "First", 1 },
        { "a changed title does not", "Old", "New", 0 },
        { "clearing a title does not", "Old", "", 0 },
        { "an unchanged title does not", "Same", "Same", 0 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        counters.counts.clear();
        card.setNoteTitle(c.text, note({ { "notetitle", c.old } }));
        EXPECT_EQ(counters.count(CoachingTask::NoteTitle), c.counted);
    }
}

TEST_F(DigestViewTest, AnEmptyExcerptEditKeepsTheExcerpt)
{
    DigestView card(QRectF(0, 0, 300, 400), true);
    const auto n = note({ { "highlight_text", "kept words" } });
    const QDateTime before = n->note_date();
    // Without this second a wrongly renewed date could equal the old one, and the check that the
    // note is not dated would prove nothing.
    fnd::Clock::advance(1000);
    card.setNoteHighlight("", n);
    EXPECT_EQ(n->highlight_text(), "kept words");
    EXPECT_EQ(n->note_date(), before) << "nor is the note dated: nothing changed";
    card.setNoteHighlight("new words", n);
    EXPECT_EQ(n->highlight_text(), "new words");
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(n->highlight_text(), "kept words");
}

TEST_F(DigestViewTest, ClicksNearTheEdgesPageToTheNeighbour)
{
    // Touches and animations are timed by this shared clock, so it is made manual before the
    // window exists and handed back at the end for the tests that follow.
    ui::AnimationClock::shared().setManual(true);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 500));
    auto card = std::make_shared<DigestView>(QRectF(0, 0, 400, 500), true);
    window->addSubview(card);
    Neighbour neighbour;
    // Taps at half height for 0.05 s, then moves the clock to 0.5 s after the touch began, so that
    // the tap is settled and the next case's tap is not taken together with it.
    auto click = [&](qreal x) {
        const double t = ui::AnimationClock::shared().now();
        const int id = window->beginTouch(QPointF(x, 250), t);
        window->endTouch(id, QPointF(x, 250), t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 0.5);
    };
    struct Case
    {
        const char *why;
        qreal x;
        bool neighbour;
        QStringList calls;
    };
    // The card is 400 wide, so the strips are probed at x = 53 and x = 347, with 55 already
    // outside the left one. The last case taps at 10, well inside the strip, so only the absent
    // neighbour can explain the empty list.
    const Case kCases[] = {
        { "the left strip pages back", 53, true, { "prevPage" } },
        { "the right strip pages on", 400 - 53, true, { "nextPage" } },
        { "the middle belongs to the note", 200, true, {} },
        { "just outside the left strip", 55, true, {} },
        { "no neighbour, no paging", 10, false, {} },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        neighbour.calls.clear();
        card->setNeighborDelegate(c.neighbour ? &neighbour : nullptr);
        click(c.x);
        EXPECT_EQ(neighbour.calls, c.calls);
    }
    // The neighbour is declared after the card and so is destroyed before it; the card must let go
    // of the pointer first.
    card->setNeighborDelegate(nullptr);
    ui::AnimationClock::shared().setManual(false);
}

TEST_F(DigestViewTest, BoxesScrollTheirElementIntoView)
{
    struct Case
    {
        const char *why;
        bool title;
        QRectF element;
        DigestView::BoxPlacement placed;
    };
    // The view is 400 high. The first title spans 12 to 430, yet scrolls by 12 only, since more
    // would push its top out of view. The excerpt ending at 395 scrolls by 15 to end at 380,
    // leaving 20 below it. In the last case that same 15 takes the top from 5 to -10, so 10 is cut
    // off: it starts at 0 and its height drops from 390 to 380.
    const Case kCases[] = {
        { "a title 30 below the view and 12 from its top scrolls by 12", true, QRectF(10, 12, 280, 418),
            { QRectF(10, 0, 280, 418), 12 } },
        { "a title inside the view stays", true, QRectF(10, 50, 280, 30), { QRectF(10, 50, 280, 30), 0 } },
        { "an excerpt 5 above the bottom scrolls by 15", false, QRectF(10, 300, 280, 95),
            { QRectF(10, 285, 280, 95), 15 } },
        { "one that then starts above the view is cut to start at 0", false, QRectF(10, 5, 280, 390),
            { QRectF(10, 0, 280, 380), 15 } },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.title ? DigestView::titleBoxPlacement(c.element, 400)
                          : DigestView::highlightBoxPlacement(c.element, 400),
            c.placed);
    }
}

TEST_F(DigestViewTest, WithoutAPagePlaceTheTitleBoxFindsNothing)
{
    DigestView card(QRectF(0, 0, 300, 400), true);
    const auto n = note();
    card.setNotes({ n });
    // The card has its note but no page has reported where the title stands, so the answer is an
    // empty rectangle and not a guess. An index that fits no note gets the same answer.
    EXPECT_EQ(card.itemRectOfIndex(0), QRectF());
    EXPECT_EQ(card.itemRectOfIndex(-2), QRectF());
    EXPECT_FALSE(card.highlightBoxRect(n)) << "no page, no excerpt box";
    // Asking to edit anyway must be harmless: with no rectangle to open on, no box appears and the
    // card does not count as writing.
    card.editNoteHighlight(n);
    EXPECT_FALSE(card.writing());
}

TEST_F(DigestViewTest, RefreshTriggersFollowTheNotebookAndIgnoreTheCardsOwnViews)
{
    auto card = std::make_shared<DigestView>(QRectF(0, 0, 300, 400), true);
    auto inside = std::make_shared<ui::View>(QRectF(0, 0, 10, 10));
    card->addSubview(inside);
    // The note belongs to T1, which makes T1 the notebook that the cases below compare against.
    card->setNotes({ note() });
    // Its address serves as a sender that is neither the card nor a view inside it; the value is
    // not used.
    const int other = 0;
    struct Case
    {
        const char *why;
        const void *sender;
        QVariantMap info;
        int renders;
    };
    const Case kCases[] = {
        { "a view inside the card: ignored", inside.get(), { { "topicid", "T1" } }, 0 },
        { "the card itself: ignored", card.get(), { { "topicid", "T1" } }, 0 },
        { "without a notebook: refreshes", &other, {}, 1 },
        { "its notebook: refreshes", &other, { { "topicid", "T1" } }, 1 },
        { "another notebook: nothing", &other, { { "topicid", "T2" } }, 0 },
    };
    // The count is read straight after the post with no time passing, so a refresh has to happen
    // inside the post itself. Both ignored cases name the card's own notebook, which leaves the
    // sender as the only reason to ignore them.
    for (const Case &c : kCases) {
        const int before = card->renderCount();
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange, c.sender, c.info);
        EXPECT_EQ(card->renderCount() - before, c.renders) << c.why;
    }
}
