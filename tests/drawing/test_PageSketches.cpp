// Recorded page sketches: the stored form read back (JSON, colours, flags, bad input), the
// conversion to a reader at another zoom, and the replay check that follows the strokes to their
// pages on the replaceable clock.
#include "drawing/FakeDrawingHost.h"

#include "base/JSONExtended.h"
#include "drawing/DrawAction.h"
#include "drawing/HighlightViewController.h"
#include "drawing/PageSketches.h"
#include "drawing/SketchReplay.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using drawingtest::FakeDrawingHost;

namespace {

// One sample in page form: the position in PDF points with y counted from the page's foot, and the
// pen size at zoom 1.
QVariantMap pagePoint(QPointF at, double t, double penSize = 3)
{
    return { { DrawAction::kTouchPoint, at }, { DrawAction::kTimestamp, t }, { DrawAction::kForce, 0.0 },
        { DrawAction::kPenSize, penSize } };
}

// A stored stroke on `page` from `from` to 100 points right of it, starting at `t` and drawn over
// one second.
QVariantMap sketchStroke(int page, QPointF from, double t, const QString &book = QStringLiteral("b00k"))
{
    QVariantList moved;
    for (int i = 1; i <= 4; ++i)
        moved.append(pagePoint(from + QPointF(20 * i, 0), t + 0.2 * i));
    // Flags are numbers and the colour is text here, as in the stored form, so the tests also
    // cover turning them back into a bool and a QColor.
    return { { DrawAction::kStartPoint, pagePoint(from, t) }, { DrawAction::kMovedPoints, moved },
        { DrawAction::kEndPoint, pagePoint(from + QPointF(100, 0), t + 1) }, { DrawAction::kLineWidth, 3.0 },
        { DrawAction::kEraserWidth, 30.0 }, { DrawAction::kEraserMode, 0 }, { DrawAction::kInvarWidth, 1 },
        { DrawAction::kStraightMode, 0 }, { DrawAction::kBrushColor, QStringLiteral("1 0 0 0.7") },
        { PageSketches::kPageNo, page }, { PageSketches::kBookMd5, book } };
}

class PageSketchesTest : public testing::Test
{
public:
    void SetUp() override
    {
        // Set before the controller is made, so that its replay runs on the manual clock and moves
        // only by advance().
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 1600));
        host = std::make_shared<FakeDrawingHost>();
        controller = std::make_shared<HighlightViewController>();
        controller->view()->setFrame(window->bounds());
        window->addSubview(controller->view());
        controller->setBookViewController(host);
        // The null sender lets the notification through from anyone, so the callback itself checks
        // that it came from this controller.
        fnd::NotificationCenter::defaultCenter().addObserver(
            this, notif::kChangeCurrentTopic, nullptr, [this](const fnd::Notification &n) {
                EXPECT_EQ(n.sender(), controller.get());
                topicChanges.append(n.userInfo());
            });
    }
    void TearDown() override
    {
        // The callback captures the fixture, so it is removed before anything is torn down; a
        // later notification would otherwise reach a destroyed object.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        controller.reset();
        fnd::Clock::setSystem();
    }
    // The replay clock moves on to `seconds` of the recording, 0.1 s at a time (checks run on the
    // way).
    void replayUntil(double seconds)
    {
        // Rounded, because a difference such as 38.9 - 30 may come out just below 8.9 and
        // truncation would lose a step. The count is fixed before the first step, so a replay that
        // stops on the way does no harm; a target already passed gives no steps.
        const qint64 steps = std::llround((seconds - controller->replay().replayClock()) * 10);
        for (qint64 i = 0; i < steps; ++i)
            fnd::Clock::advance(100);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<FakeDrawingHost> host;
    std::shared_ptr<HighlightViewController> controller;
    // What each topic change carried, in the order of arrival.
    QList<QVariantMap> topicChanges;
};

TEST_F(PageSketchesTest, AlphaAndTheBrushFlagSurviveTheStoredJson)
{
    const QByteArray json = JSONExtended::jsonData(QVariantList { sketchStroke(1, { 100, 700 }, 2) });
    const QVariantList decoded = PageSketches::decode(json);
    ASSERT_EQ(decoded.size(), 1);
    const QVariantList drawn = PageSketches::toLayer(decoded, *host, *controller->view());
    ASSERT_EQ(drawn.size(), 1);
    const QVariantMap action = drawn.front().toMap();
    // QColor keeps alpha in 16 bits, so 0.7 comes back as about 0.70001.
    EXPECT_NEAR(action.value(DrawAction::kBrushColor).value<QColor>().alphaF(), 0.7, 0.001);
    EXPECT_TRUE(action.value(DrawAction::kInvarWidth).toBool());
    EXPECT_FALSE(action.value(DrawAction::kBackColor).value<QColor>().isValid()) << "no background kept";
}

TEST_F(PageSketchesTest, ASketchRecordedAt100PercentReplaysInPlaceAt200WithStrokesTwiceAsWide)
{
    // Recorded from a drawing at zoom 1: a stroke at layer point (100, 100) on page 1.
    QVariantMap recorded = sketchStroke(1, { 100, 700 }, 0);
    // The zoom is changed just before the conversion because toLayer uses the reader's zoom at the
    // time of the call; the recorded stroke itself carries none.
    const QVariantList atTwo = [&] {
        host->zoom = 2;
        return PageSketches::toLayer({ recorded }, *host, *controller->view());
    }();
    ASSERT_EQ(atTwo.size(), 1);
    const QVariantMap action = atTwo.front().toMap();
    const QVariantMap start = action.value(DrawAction::kStartPoint).toMap();
    // On a page 800 points high, y 700 from the foot is 100 from the top. Twice that, and twice x
    // 100, gives (200, 200).
    EXPECT_EQ(start.value(DrawAction::kTouchPoint).toPointF(), QPointF(200, 200)) << "the same page place";
    EXPECT_EQ(start.value(DrawAction::kBounds).toRectF(), controller->view()->bounds());
    EXPECT_DOUBLE_EQ(start.value(DrawAction::kPenSize).toDouble(), 6);
    EXPECT_DOUBLE_EQ(action.value(DrawAction::kLineWidth).toDouble(), 6);
    EXPECT_DOUBLE_EQ(action.value(DrawAction::kEraserWidth).toDouble(), 60);
}

TEST_F(PageSketchesTest, WrongInputIsSkippedWhereWrongAndTheRestDraws)
{
    // Each bad stroke is a good one with a single thing spoiled, so nothing else can be the reason
    // it is dropped.
    QVariantMap badColor = sketchStroke(1, { 100, 700 }, 0);
    badColor.insert(DrawAction::kBrushColor, QStringLiteral("crimson"));
    QVariantMap noStart = sketchStroke(1, { 100, 700 }, 0);
    noStart.remove(DrawAction::kStartPoint);
    QVariantMap pointless = sketchStroke(1, { 100, 700 }, 0);
    pointless.insert(DrawAction::kMovedPoints, QVariantList { 4, QStringLiteral("x") });
    const struct
    {
        const char *why;
        QVariant action;
        // Page 400 is well formed and could exist in another book, so decode keeps it and toLayer
        // drops it for this reader. Page 0 exists in no book, so decode already drops it.
        bool shape = true; // wrong in itself (else only for this reader)
    } bad[] = {
        { "an unknown colour text", badColor },
        { "no start point", noStart },
        { "moved points that are no points", pointless },
        { "a page outside the book", sketchStroke(400, { 100, 700 }, 0), false },
        { "a page number below 1", sketchStroke(0, { 100, 700 }, 0) },
        { "not an action", QStringLiteral("stroke") },
        { "a list in place of an action", QVariantList { 1, 2 } },
    };
    const QVariant good = sketchStroke(2, { 100, 700 }, 0);
    for (const auto &c : bad) {
        SCOPED_TRACE(c.why);
        // The bad action stands before the good one, so a conversion that gave up at the first
        // error would return 0 and not 1.
        EXPECT_EQ(PageSketches::toLayer({ c.action, good }, *host, *controller->view()).size(), 1);
        const QByteArray json = JSONExtended::jsonData(QVariantList { c.action, good });
        EXPECT_EQ(PageSketches::decode(json).size(), c.shape ? 1 : 2);
    }
    // From nothing at all to valid JSON whose start is no point: input without a usable stroke
    // gives an empty list.
    for (const char *text : { "", "not json", "{\"an\": \"object\"}", "[1, 2", "[{\"startPoint\": 3}]" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(PageSketches::decode(QByteArray(text)).isEmpty());
    }
}

TEST_F(PageSketchesTest, AStartAt30SecondsDrawsEveryEarlierSampleAtOnceAndFollowsTheClock)
{
    host->shown = { 1 };
    // At 30 s the first stroke is over, the second is halfway through its second (29.5 to 30.5)
    // and the third is 10 s ahead. The returned list still holds all three, as it is not cut at
    // the start time.
    const QVariantList sketch { sketchStroke(1, { 100, 700 }, 10), sketchStroke(1, { 100, 600 }, 29.5),
        sketchStroke(1, { 100, 500 }, 40) };
    const QVariantList converted = controller->playDrawActionList(sketch, 30, host);
    EXPECT_EQ(converted.size(), 3) << "all on a page in view";
    EXPECT_TRUE(controller->replay().isReplaying());
    EXPECT_DOUBLE_EQ(controller->replay().replayClock(), 30);
    fnd::Clock::advance(2500);
    EXPECT_DOUBLE_EQ(controller->replay().replayClock(), 32.5);
    EXPECT_TRUE(host->jumps.isEmpty()) << "every stroke lies in view";
    controller->stopPlayDrawActionList();
    EXPECT_FALSE(controller->replay().isReplaying());
}

TEST_F(PageSketchesTest, AStrokeOnAPageOutOfViewMakesOneJumpAndNoneFor5Seconds)
{
    // Only page 3 is in view, so the strokes on page 12 cannot be seen without a jump.
    host->shown = { 3 };
    host->current = 3;
    const QVariantList sketch { sketchStroke(12, { 150, 400 }, 40), sketchStroke(12, { 150, 300 }, 42) };
    controller->playDrawActionList(sketch, 30, host);
    // The stroke at 40 s comes due at 39, a second ahead, so 38.9 is the last step before a jump
    // is allowed.
    replayUntil(38.9);
    EXPECT_TRUE(host->jumps.isEmpty()) << "not yet due within a second";
    replayUntil(40);
    ASSERT_EQ(host->jumps.size(), 1);
    EXPECT_EQ(host->jumps.front().pageNo, 12);
    // The 10-point square reaches 5 points to each side of the stroke's start at (150, 400).
    EXPECT_EQ(host->jumps.front().rect, QRectF(145, 395, 10, 10)) << "the first point centred";
    EXPECT_GE(controller->replay().lastJumpTimestamp(), 39);
    EXPECT_LE(controller->replay().lastJumpTimestamp(), 40);
    replayUntil(44);
    EXPECT_EQ(host->jumps.size(), 1) << "no further jump for 5 s";

    // Seeking back from 60 s to 10 s allows a jump at once.
    controller->playDrawActionList(sketch, 60, host);
    replayUntil(61);
    // Counted only now, so a jump made by the replay from 60 s does not matter to the comparison
    // below.
    const qsizetype before = host->jumps.size();
    controller->playDrawActionList({ sketchStroke(12, { 150, 400 }, 10.5) }, 10, host);
    // Jump times count on the recording's clock, so one kept from a later place would lie ahead of
    // the new start at 10 s.
    EXPECT_EQ(controller->replay().lastJumpTimestamp(), 0) << "the throttle starts again";
    replayUntil(10.3);
    EXPECT_EQ(host->jumps.size(), before + 1);
}

TEST_F(PageSketchesTest, AStrokeOfAnotherBookAsksForThatBookAndDrawsNothing)
{
    const QVariantList sketch { sketchStroke(1, { 100, 700 }, 10.5, QStringLiteral("other")) };
    const QVariantList converted = controller->playDrawActionList(sketch, 10, host);
    EXPECT_TRUE(converted.isEmpty());
    // The replay goes on although nothing was converted: it follows the sketch as given, and so
    // still finds the stroke of the other book coming due.
    replayUntil(10.2);
    ASSERT_FALSE(topicChanges.isEmpty());
    EXPECT_EQ(topicChanges.front().value(QStringLiteral("bookmd5")).toString(), "other");
    EXPECT_EQ(topicChanges.front().value(QStringLiteral("topicid")).toString(), "T1");
}

TEST_F(PageSketchesTest, ADueStrokeBringsTheDocumentBackOnScreen)
{
    host->notebookAlone = true;
    controller->playDrawActionList({ sketchStroke(1, { 100, 700 }, 10.5) }, 10, host);
    // The stroke at 10.5 s is due from the start, but the replay acts at its next check, which
    // falls after 10.1 s and no later than 10.2.
    replayUntil(10.1);
    EXPECT_TRUE(host->notebookAlone) << "0.1 s later";
    fnd::Clock::advance(100);
    EXPECT_FALSE(host->notebookAlone) << "both panes are back";

    host->cardEditor = true;
    controller->playDrawActionList({ sketchStroke(1, { 100, 700 }, 30.5) }, 30, host);
    replayUntil(30.2);
    EXPECT_FALSE(host->cardEditor) << "the card editor over the page closed";
}

TEST_F(PageSketchesTest, AReaderClosedDuringAReplayStopsIt)
{
    controller->playDrawActionList({ sketchStroke(1, { 100, 700 }, 20) }, 10, host);
    EXPECT_TRUE(controller->replay().isReplaying());
    // This drops the fixture's reference to the reader. The controller must not keep it alive, and
    // the replay has to notice at a later check that it is gone.
    host.reset();
    replayUntil(10.2);
    EXPECT_FALSE(controller->replay().isReplaying());
}

} // namespace
