// Turning a flashcard page by dragging: how far a drag turns it, when a released card turns over
// or falls back, where on the answer side a drag turns it back and where the content scrolls,
// and drags that meet a running flip or are cancelled. Scripted touches on the animation clock.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Window.h"
#include "review/FlashPageView.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A window holding one 600 x 800 page: a card with a scrolling content of 600 x 2000 points, and
// a flip view over it on its question side.
class FlashPageViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(time);
        page = std::make_shared<FlashPageView>(QRectF(0, 0, 600, 800));
        card = std::make_shared<ui::View>(page->bounds());
        content = std::make_shared<ui::ScrollView>(card->bounds());
        content->setContentSize(QSizeF(600, 2000));
        card->addSubview(content);
        page->addSubview(card);
        flip = std::make_shared<ui::View>(QRectF(50, 0, 500, 800));
        page->setFlipView(flip);
        page->setRestHandler(
            [this](FlashPageView &, bool answerSide) { rests << (answerSide ? "answer" : "question"); });
        page->enableFlipDrag();
        window->addSubview(page);
    }

    // Moves the clock on and lets animations run.
    void wait(double seconds)
    {
        time += seconds;
        ui::AnimationClock::shared().advanceTo(time);
    }
    // A finger put down at `from` and moved by `by` in ten steps of 20 ms, left down.
    int drag(const QPointF &from, const QPointF &by)
    {
        const int id = window->beginTouch(from, time);
        for (int step = 1; step <= 10; ++step) {
            wait(0.02);
            window->moveTouch(id, from + by * (step / 10.0), time);
        }
        return id;
    }
    // Lifts the finger where it is and lets the card come to rest.
    void release(int id, const QPointF &at)
    {
        wait(0.02);
        window->endTouch(id, at, time);
        wait(1);
    }
    bool onQuestion() const { return !flip->isHidden() && flip->alpha() == 1; }
    // Puts the page back on its question side, at rest.
    void showQuestion()
    {
        flip->setHidden(false);
        flip->setAlpha(1);
        page->setFlipView(nullptr);
        page->setFlipView(flip);
        rests.clear();
    }
    // Turns the page to its answer with a flip and lets it rest.
    void flipToAnswer()
    {
        page->startFlipAnimation();
        page->startAnimation(0, 1);
        wait(1);
        rests.clear();
    }

    double time = 50;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 800));
    std::shared_ptr<FlashPageView> page;
    std::shared_ptr<ui::View> card;
    std::shared_ptr<ui::ScrollView> content;
    std::shared_ptr<ui::View> flip;
    QStringList rests;
};

} // namespace

TEST_F(FlashPageViewTest, ADragTurnsTheCardWithTheFingerAndTurnsItOverPastTheMiddle)
{
    struct Case
    {
        const char *why;
        QPointF by;
        QString rest; // empty: the drag does not turn the card
    };
    const qreal full = FlashPageView::kFullTurnPoints;
    const Case cases[] = {
        { "down past the middle: the answer", { 0, 0.7 * full }, "answer" },
        { "up past the middle: the answer too", { 0, -0.7 * full }, "answer" },
        { "short of the middle: back to the question", { 0, 0.4 * full }, "question" },
        { "sideways: the pages' business", { 0.7 * full, 10 }, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        showQuestion();
        const QPointF from(300, 300);
        const int finger = drag(from, c.by);
        if (c.rest.isEmpty()) {
            EXPECT_EQ(flip->alpha(), 1) << "untouched";
        } else {
            EXPECT_NEAR(flip->alpha(), 1 - std::abs(c.by.y()) / full, 1e-6)
                << "the question fades as it turns";
            EXPECT_FALSE(card->isHidden()) << "the card shows through";
        }
        release(finger, from + c.by);
        EXPECT_EQ(rests, c.rest.isEmpty() ? QStringList() : QStringList { c.rest });
        EXPECT_EQ(flip->isHidden(), c.rest == "answer");
        EXPECT_EQ(card->isHidden(), c.rest != "answer");
        EXPECT_FALSE(page->isFlipping());
    }
}

TEST_F(FlashPageViewTest, AFlickSidewaysAtTheReleaseCarriesAShortDragOver)
{
    const QPointF from(300, 300);
    const int finger = drag(from, { 0, 0.4 * FlashPageView::kFullTurnPoints });
    const QPointF flicked = from + QPointF(30, 0.4 * FlashPageView::kFullTurnPoints);
    wait(0.01);
    window->moveTouch(finger, flicked, time); // 3000 points a second sideways: speed 5.5
    release(finger, flicked);
    EXPECT_EQ(rests, QStringList { "answer" });
}

TEST_F(FlashPageViewTest, OnTheAnswerADragTurnsBackOnlyAtTheEndsOfTheContent)
{
    struct Case
    {
        const char *why;
        qreal offset; // of the content
        qreal dy;
        bool turnsBack;
    };
    const qreal far = 0.8 * FlashPageView::kFullTurnPoints;
    const Case cases[] = {
        { "down at the top", 0, far, true },
        { "up at the bottom", 1200, -far, true },
        { "down in the middle: the content scrolls", 600, far, false },
        { "up at the top: the content scrolls", 0, -far, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        showQuestion();
        flipToAnswer();
        ASSERT_TRUE(flip->isHidden());
        content->setContentOffset(QPointF(0, c.offset));
        const QPointF from(300, 400);
        const int finger = drag(from, { 0, c.dy });
        EXPECT_EQ(content->contentOffset().y() == c.offset, c.turnsBack)
            << "the content waits for the page's drag to fail";
        release(finger, from + QPointF(0, c.dy));
        EXPECT_EQ(rests, c.turnsBack ? QStringList { "question" } : QStringList());
        EXPECT_EQ(onQuestion(), c.turnsBack);
    }
}

TEST_F(FlashPageViewTest, ADragDuringAFlipIsIgnoredAndACancelledOneSettlesWithoutSpeed)
{
    page->startAnimation(0, 1);
    wait(0.05);
    const QPointF from(300, 300);
    int finger = drag(from, { 0, 0.9 * FlashPageView::kFullTurnPoints });
    release(finger, from + QPointF(0, 0.9 * FlashPageView::kFullTurnPoints));
    EXPECT_EQ(rests, QStringList { "answer" }) << "the flip alone came to rest";

    showQuestion();
    for (const qreal share : { 0.7, 0.3 }) {
        SCOPED_TRACE(share);
        finger = drag(from, { 0, share * FlashPageView::kFullTurnPoints });
        window->cancelTouch(finger, time);
        wait(1);
    }
    EXPECT_EQ(rests, QStringList({ "answer", "answer" })) << "over past the middle, back short of it";
}

TEST_F(FlashPageViewTest, APageWithoutAFlipViewOrWithoutTheDragEnabledDoesNotTurn)
{
    page->setFlipView(nullptr);
    const QPointF from(300, 300);
    int finger = drag(from, { 0, 200 });
    release(finger, from + QPointF(0, 200));
    EXPECT_TRUE(rests.isEmpty());

    auto fresh = std::make_shared<FlashPageView>(QRectF(0, 0, 600, 800));
    fresh->setFlipView(std::make_shared<ui::View>(QRectF(50, 0, 500, 800)));
    fresh->setRestHandler([this](FlashPageView &, bool) { rests << "fresh"; });
    page->removeFromSuperview();
    window->addSubview(fresh);
    finger = drag(from, { 0, 200 });
    release(finger, from + QPointF(0, 200));
    EXPECT_TRUE(rests.isEmpty()) << "the drag is off until a flip is set up";
}
