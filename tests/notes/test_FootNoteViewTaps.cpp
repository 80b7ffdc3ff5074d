// Clicks on a note card in the column, with real touches through the window: what each part of
// the card opens and when, what a review, a freed card or a cancelled touch leave, and that a
// click beside the card is not the card's.
#include "NoteLineFixture.h"

#include "base/HotWordScanner.h"
#include "notes/FootNoteTextView.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Window.h"

using vltest::NoteLineTest;
using vltest::PostRecorder;

namespace {

// Touches and animations run on the animation clock and delayed work on fnd::Clock; both are set
// by hand. That lets a test look at what was posted between the click and the end of its delay
// without really waiting.
class FootNoteViewTapsTest : public NoteLineTest
{
protected:
    void SetUp() override
    {
        NoteLineTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1124, kHeight));
        window->addSubview(tree);
    }
    // The note line and the window go first, while both clocks still stand still, so the cards are
    // gone before real time comes back.
    void TearDown() override
    {
        line.reset();
        window.reset();
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        NoteLineTest::TearDown();
    }
    // Presses at a window point and lifts there (cancel: the touch is cancelled instead).
    void click(const QPointF &at, bool cancel = false)
    {
        ui::AnimationClock::shared().setTime(m_time);
        const int id = window->beginTouch(at, m_time);
        // Read between press and lift, since the highlight is gone afterwards. A card for note N
        // must therefore exist whenever this helper is called.
        pressedHighlight = card("N")->noteFrameView()->touchHighlighted();
        if (cancel)
            window->cancelTouch(id, m_time + 0.02);
        else
            window->endTouch(id, at, m_time + 0.02);
        m_time += 0.1;
        // Only the animation clock moves here. fnd::Clock stays where it is, so work delayed on it
        // does not run until wait() is called.
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    // Moves both clocks by the same amount: m_time counts seconds, so 300 ms adds 0.3.
    void wait(int ms)
    {
        m_time += ms / 1000.0;
        ui::AnimationClock::shared().advanceTo(m_time);
        fnd::Clock::advance(ms);
    }
    static QPointF centreOf(const ui::View *v) { return v->convertPointTo(v->bounds().center(), nullptr); }
    // A window point on the first character of `word` in the text view.
    static QPointF onWord(FootNoteTextView *text, const QString &word)
    {
        // The line at half the view's height is walked point by point until a character of the
        // word is hit, then 2 points are added to land inside the glyph. The word must occur in
        // the text; if it is not on that line, the null point comes back, which the caller checks
        // for.
        const int start = int(text->text().indexOf(word));
        for (qreal x = 0; x < text->bounds().width(); x += 1) {
            const QPointF p(x, text->bounds().height() / 2);
            const int i = text->characterIndexAtPoint(p);
            if (i >= start && i < start + word.size())
                return text->convertPointTo(p + QPointF(2, 0), nullptr);
        }
        return {};
    }
    // The three comments stand in a fixed order that the tests rely on: 0 is the text, 1 the
    // render, 2 the picture. The child has no page, which sends its link row to the mind map.
    void showCard()
    {
        auto child = note("CHILD", "A child without a page");
        child->setTopicid("T1");
        auto n = note("N", "Title");
        n->setTopicid("T1");
        n->setMindlinks("CHILD");
        n->setNotes({ QVariantMap { { "type", "TextNote" }, { "text", "Light turns into sugar #bio" } },
            QVariantMap { { "type", "HtmlNote" }, { "html", "<p>x</p>" }, { "htmlSize", QSizeF(265, 40) } },
            QVariantMap { { "type", "PaintNote" }, { "paint", "none" }, { "size", QSizeF(280, 30) } } });
        line->UpdateNoteline({ entry(n, 200) }, false);
        // A second is far more than the slide needs. Without it a point worked out from the card's
        // place could be out of date by the time of the click.
        m_time += 1;
        ui::AnimationClock::shared().advanceTo(m_time); // the card has slid into place
        ASSERT_TRUE(card("N")->hasResource());
    }
    // The card is looked up on each call, so the pointer is good only until the card is filled
    // anew or removed.
    ui::View *comment(int i) const { return card("N")->commentViews().at(size_t(i)).get(); }

    std::shared_ptr<ui::Window> window;
    bool pressedHighlight = false;
    double m_time = 100;
};

// Each click is checked twice, right after the lift and again 0.3 s later, which tells an
// immediate opening from a delayed one. The delays are 0.2 s for the editor and 0.1 s for a link
// row, so both are over by the second look.
TEST_F(FootNoteViewTapsTest, EachPartOfTheCardOpensWhatItShowsWhenItShouldOpen)
{
    showCard();
    struct Case
    {
        const char *why;
        // A function rather than a point, so the place is worked out when its case runs and not
        // when the table is built.
        std::function<QPointF()> where;
        int review;
        QStringList atOnce; // posted before the tap delay is over
        QStringList later; // posted by 0.3 s after the click
    };
    // Ends at the equals sign because the note's printed value is of no interest here; the loop
    // cuts the recorded posts at the same place.
    const QString popup = "PopupEditNote hasNoteLine=true note=";
    const Case cases[] = {
        { "a hashtag runs its search and opens no editor",
            [&] { return onWord(static_cast<FootNoteTextView *>(comment(0)), "#bio"); }, 0,
            { "UpdateSearch text=#bio" }, {} },
        { "plain text opens the card editor 0.2 s later",
            [&] { return onWord(static_cast<FootNoteTextView *>(comment(0)), "Light"); }, 0, {}, { popup } },
        { "a rendered comment opens it at once", [&] { return centreOf(comment(1)); }, 0, { popup }, {} },
        { "a picture opens it through the card's frame", [&] { return centreOf(comment(2)); }, 0, {},
            { popup } },
        { "a link row opens its note 0.1 s later, in the mind map without a page",
            [&] { return centreOf(card("N")->linkRows().at(0).button.get()); }, 0, {},
            { "OpenBookDigestView MindMap=true noselect=false noteid=CHILD topicid=T1" } },
        { "during a review nothing opens", [&] { return centreOf(comment(1)); }, 1, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        line->setReviewMode(c.review);
        PostRecorder posts({ "PopupEditNote", "UpdateSearch", "OpenBookDigestView" });
        // Otherwise the note focused by the previous case would still be there and hide a missing
        // focus.
        host->focusNote.reset();
        const QPointF at = c.where();
        ASSERT_FALSE(at.isNull());
        click(at);
        QStringList now = posts.take();
        // Everything after "note=" is cut off and the key put back. The link row's post has
        // "noteid=" but no "note=", so it stays whole and its id is compared too.
        for (QString &p : now)
            p = p.section("note=", 0, 0) + (p.contains("note=") ? "note=" : "");
        EXPECT_EQ(now, c.atOnce);
        EXPECT_FALSE(card("N")->noteFrameView()->touchHighlighted()) << "the highlight goes with the touch";
        wait(300);
        QStringList later = posts.take();
        for (QString &p : later)
            p = p.section("note=", 0, 0) + (p.contains("note=") ? "note=" : "");
        EXPECT_EQ(later, c.later);
        const bool opened = c.atOnce.contains(popup) || c.later.contains(popup);
        EXPECT_EQ(host->focusNote, opened ? card("N")->bookNote() : nullptr) << "the reader focuses the note";
        // Review mode, the open editor and any delayed work are cleared away here, so the next
        // case starts from a card at rest.
        line->setReviewMode(0);
        line->CancelEditNote();
        wait(1000);
    }
}

// Three ways for a tap to come to nothing. The picture is clicked in the first two because it
// opens the editor only after a delay, which leaves time for the card to go.
TEST_F(FootNoteViewTapsTest, AFreedCardACancelledTouchAndAClickBesideRunNothing)
{
    showCard();
    PostRecorder posts({ "PopupEditNote" });
    click(centreOf(comment(2)), true);
    EXPECT_TRUE(pressedHighlight) << "a touch shows the highlight while it lasts";
    EXPECT_FALSE(card("N")->noteFrameView()->touchHighlighted()) << "cancelled: no highlight is left";
    wait(300);
    EXPECT_TRUE(posts.take().isEmpty()) << "and nothing runs";

    click(centreOf(comment(2)));
    // An empty list of entries removes the card. fnd::Clock has not moved since the click, so the
    // 0.2 s delay is still running and ends only in the wait below.
    line->UpdateNoteline({}, false); // the card goes within the delay
    ASSERT_EQ(card("N"), nullptr);
    wait(300);
    EXPECT_TRUE(posts.take().isEmpty()) << "a freed card runs no tap";

    showCard();
    FootNoteView *c = card("N");
    // 40 points under the frame's lower edge, taken through the window and back, as a real touch
    // would reach the card.
    const QPointF beside
        = c->convertPointTo(QPointF(150, c->noteFrameView()->frame().bottom() + 40), nullptr);
    EXPECT_EQ(c->hitTest(c->convertPointFrom(beside, nullptr), nullptr), nullptr)
        << "below the card: not the card's";
    const QPointF onFrame = centreOf(c->noteFrameView());
    EXPECT_NE(c->hitTest(c->convertPointFrom(onFrame, nullptr), nullptr), nullptr)
        << "on its content: the card's";
}

TEST_F(FootNoteViewTapsTest, OnlyWebAddressesOpenFromACardsTextAndNothingDuringAReview)
{
    showCard();
    FootNoteView *c = card("N");
    struct Case
    {
        int hotWord;
        const char *word;
        int review;
        QStringList posted;
    };
    const Case cases[] = {
        { HotWordLink, "https://example.org/a", 0, { "WebDownload url=https://example.org/a" } },
        { HotWordLink, "www.example.org", 0, { "WebDownload url=http://www.example.org" } },
        { HotWordLink, "javascript:alert(1)", 0, {} },
        { HotWordLink, "file:///etc/passwd", 0, {} },
        { HotWordHandle, "@someone", 0, {} },
        { HotWordHashtag, "#bio", 0, { "UpdateSearch text=#bio" } },
        { HotWordHashtag, "#bio", 1, {} },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.word);
        line->setReviewMode(k.review);
        // A new recorder for each case keeps the posts of one word from being counted for the
        // next.
        PostRecorder posts({ "WebDownload", "UpdateSearch" });
        c->hotWordTapped(k.hotWord, k.word);
        EXPECT_EQ(posts.take(), k.posted);
        line->setReviewMode(0);
    }
}

} // namespace
