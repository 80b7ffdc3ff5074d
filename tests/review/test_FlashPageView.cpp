// Turning a flashcard page: how far a drag turns it, when a released card turns over or falls
// back, where on the answer side a drag turns it back and where the content scrolls, drags that
// meet a running flip or are cancelled, what the editor hears at rest, and the page's image on the
// back frame. Scripted touches on the animation clock; the side is read from the flip's stack.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Window.h"
#include "review/AnimationFrame.h"
#include "review/FlashAnimationDelegate.h"
#include "review/FlashPageHost.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Points of vertical drag that turn the card completely (input 250 at sensitivity 40).
constexpr qreal kFullTurnPoints = 250 / FlashPageView::kDragFactor;
const QColor kCardColour(90, 160, 230), kQuestionColour(250, 240, 200);

// The editor's side of the page: which side each rest came to.
class RestRecorder : public FlashPageHost
{
public:
    void flipCameToRest(FlashPageView &, bool answerSide) override
    {
        rests << (answerSide ? "answer" : "question");
    }
    QStringList rests;
};

// A window holding one 600 x 800 page: a card with a scrolling content of 600 x 2000 points, and
// a flip view over it (inset by 50 points on both sides) on its question side.
class FlashPageViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(time);
        page = std::make_shared<FlashPageView>(QRectF(0, 0, 600, 800));
        card = std::make_shared<ui::View>(page->bounds());
        card->setBackgroundColor(kCardColour);
        content = std::make_shared<ui::ScrollView>(card->bounds());
        content->setContentSize(QSizeF(600, 2000));
        card->addSubview(content);
        page->addSubview(card);
        window->addSubview(page);
        setUpFlip();
        page->enableFlipDrag();
    }
    // A new flip as the card editor makes one: a blank back frame, then the question.
    void setUpFlip()
    {
        auto driver = std::make_shared<FlashAnimationDelegate>(2, 1);
        driver->setPerspectiveDepth(2000);
        driver->setController(host);
        page->setAnimationDelegate(driver);
        auto flip = std::make_shared<FlipView>(0, QRectF(50, 0, 500, 800));
        driver->setTransformView(flip.get());
        page->setFlipView(flip);
        QImage clear(500, 800, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        flip->printText(QString(), clear, Qt::white, Qt::black);
        page->setBackFrame(flip->sharedCurrentFrame());
        flip->printText(QStringLiteral("Who keeps the bees?"), QImage(), kQuestionColour, Qt::black);
        host->rests.clear();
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
    bool onQuestion() const
    {
        return !page->isAnswerSide() && !page->flipView()->isHidden() && card->isHidden();
    }
    bool onAnswer() const
    {
        return page->isAnswerSide() && page->flipView()->isHidden() && !card->isHidden();
    }
    // Turns the page to its answer with a flip and lets it rest.
    void flipToAnswer()
    {
        page->startFlipAnimation();
        page->startAnimation(0, 1);
        wait(1);
        host->rests.clear();
    }
    // The colour at the middle of the back frame's top half, as its image face carries it.
    QColor backFrameColour() const
    {
        const QImage top = page->backFrame()->backLayer1()->contents();
        return top.isNull() ? QColor() : top.pixelColor(top.width() / 2, top.height() / 2);
    }

    double time = 50;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 800));
    std::shared_ptr<RestRecorder> host = std::make_shared<RestRecorder>();
    std::shared_ptr<FlashPageView> page;
    std::shared_ptr<ui::View> card;
    std::shared_ptr<ui::ScrollView> content;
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
    const Case cases[] = {
        { "down past the middle: the answer", { 0, 0.7 * kFullTurnPoints }, "answer" },
        { "up past the middle: the answer too", { 0, -0.7 * kFullTurnPoints }, "answer" },
        { "short of the middle: back to the question", { 0, 0.4 * kFullTurnPoints }, "question" },
        { "sideways: the pages' business", { 0.7 * kFullTurnPoints, 10 }, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        setUpFlip();
        ASSERT_TRUE(onQuestion());
        const QPointF from(300, 300);
        const int finger = drag(from, c.by);
        const FlashAnimationDelegate *driver = page->animationDelegate();
        if (c.rest.isEmpty()) {
            EXPECT_FALSE(page->isFlipping()) << "untouched";
        } else {
            EXPECT_NEAR(driver->value(), std::abs(c.by.y()) * 10 / kFullTurnPoints, 1e-6)
                << "the card turns with the finger";
            EXPECT_EQ(driver->currentDirection(), c.by.y() > 0 ? 1 : 2) << "down folds the top half";
            EXPECT_TRUE(card->isHidden()) << "the flip view shows the page's image instead";
            EXPECT_EQ(backFrameColour(), kCardColour) << "the page's image on the back frame";
        }
        wait(1);
        EXPECT_TRUE(host->rests.isEmpty()) << "a finger at rest holds the card";
        release(finger, from + c.by);
        EXPECT_EQ(host->rests, c.rest.isEmpty() ? QStringList() : QStringList { c.rest });
        EXPECT_EQ(onAnswer(), c.rest == "answer");
        EXPECT_EQ(onQuestion(), c.rest != "answer");
        EXPECT_FALSE(page->isFlipping());
    }
}

TEST_F(FlashPageViewTest, AFlickSidewaysAtTheReleaseCarriesAShortDragOver)
{
    const QPointF from(300, 300);
    const int finger = drag(from, { 0, 0.4 * kFullTurnPoints });
    const QPointF flicked = from + QPointF(30, 0.4 * kFullTurnPoints);
    wait(0.01);
    window->moveTouch(finger, flicked, time); // 3000 points a second sideways: speed 5.5
    release(finger, flicked);
    EXPECT_EQ(host->rests, QStringList { "answer" });
}

TEST_F(FlashPageViewTest, AReleaseAtAFullTurnRestsOnceOnTheAnswer)
{
    const QPointF from(300, 200);
    const int finger = drag(from, { 0, 1.2 * kFullTurnPoints });
    wait(1);
    release(finger, from + QPointF(0, 1.2 * kFullTurnPoints));
    EXPECT_EQ(host->rests, QStringList { "answer" });
    EXPECT_TRUE(onAnswer());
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
    const qreal far = 0.8 * kFullTurnPoints;
    const Case cases[] = {
        { "down at the top", 0, far, true },
        { "up at the bottom", 1200, -far, true },
        { "down in the middle: the content scrolls", 600, far, false },
        { "up at the top: the content scrolls", 0, -far, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        setUpFlip();
        flipToAnswer();
        ASSERT_TRUE(onAnswer());
        content->setContentOffset(QPointF(0, c.offset));
        const QPointF from(300, 400);
        const int finger = drag(from, { 0, c.dy });
        EXPECT_EQ(content->contentOffset().y() == c.offset, c.turnsBack)
            << "the content waits for the page's drag to fail";
        release(finger, from + QPointF(0, c.dy));
        EXPECT_EQ(host->rests, c.turnsBack ? QStringList { "question" } : QStringList());
        EXPECT_EQ(onQuestion(), c.turnsBack);
    }
}

TEST_F(FlashPageViewTest, AnEditOnTheAnswerShowsOnTheNextFlipsBackFrame)
{
    flipToAnswer();
    ASSERT_TRUE(onAnswer());
    const QColor edited(30, 140, 70);
    card->setBackgroundColor(edited);
    page->startFlipAnimation();
    page->startAnimation(0, 1);
    EXPECT_EQ(backFrameColour(), edited) << "the back frame is imaged at the flip's start";
    wait(1);
    EXPECT_TRUE(onQuestion()) << "the flip from the answer uncovers the question";
    EXPECT_EQ(host->rests, QStringList { "question" });
}

TEST_F(FlashPageViewTest, ADragDuringAFlipIsIgnoredAndACancelledOneSettlesWithoutSpeed)
{
    page->startFlipAnimation();
    page->startAnimation(0, 1);
    wait(0.05);
    const QPointF from(300, 300);
    int finger = drag(from, { 0, 0.2 * kFullTurnPoints });
    release(finger, from + QPointF(0, 0.2 * kFullTurnPoints));
    EXPECT_EQ(host->rests, QStringList { "answer" }) << "the flip alone came to rest";

    for (const qreal share : { 0.7, 0.3 }) {
        SCOPED_TRACE(share);
        setUpFlip();
        finger = drag(from, { 0, share * kFullTurnPoints });
        window->cancelTouch(finger, time);
        wait(1);
        EXPECT_FALSE(page->isFlipping()) << "the driver is free again";
        EXPECT_EQ(host->rests, QStringList { share > 0.5 ? "answer" : "question" })
            << "over past the middle, back short of it";
        host->rests.clear();
        page->startFlipAnimation();
        page->startAnimation(0, 1);
        wait(1);
        EXPECT_EQ(host->rests.size(), 1) << "the next flip works";
    }
}

TEST_F(FlashPageViewTest, APageWithoutAFlipViewOrWithoutTheDragEnabledDoesNotTurn)
{
    page->setFlipView(nullptr);
    const QPointF from(300, 300);
    int finger = drag(from, { 0, 200 });
    release(finger, from + QPointF(0, 200));
    EXPECT_TRUE(host->rests.isEmpty());

    auto fresh = std::make_shared<FlashPageView>(QRectF(0, 0, 600, 800));
    page->removeFromSuperview();
    page = fresh;
    page->addSubview(card);
    window->addSubview(page);
    setUpFlip();
    finger = drag(from, { 0, 200 });
    release(finger, from + QPointF(0, 200));
    EXPECT_TRUE(host->rests.isEmpty()) << "the drag is off until a flip is set up";
}
