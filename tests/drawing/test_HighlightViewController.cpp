// The page drawing controller without OpenGL (the offscreen platform has none): its tools and
// their stored settings, the settings passed between open drawings, the touches held back while
// the page paints load, the time base of a recording, and the reader each drawing converts through.
#include "drawing/FakeDrawingHost.h"

#include "drawing/DrawAction.h"
#include "drawing/HighlightViewController.h"
#include "drawing/PageSketches.h"
#include "drawing/PaintGLView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using drawingtest::FakeDrawingHost;

namespace {

// The controllers keep their tool settings in this same store, so a test can plant a stored value
// before a tool is chosen and read back what a setter wrote.
fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// The settings these tests write, directly or through a controller. SetUp clears exactly this
// list, so a test that touches a further key has to add it here, or its value stays for the tests
// that run after it.
const QStringList kSettingKeys { HighlightViewController::kPainterColorKey,
    HighlightViewController::kPainterWidthKey, HighlightViewController::kBrushColorKey,
    HighlightViewController::kBrushWidthKey };

class HighlightViewControllerTest : public testing::Test
{
public:
    void SetUp() override
    {
        // The store is shared by the whole process and outlives the fixture. Without this, a width
        // left by one test would replace the defaults the next one expects.
        for (const QString &key : kSettingKeys)
            defaults().removeObjectForKey(key);
        // The clock is made manual before a controller exists, so the loading delay passes only
        // when a test advances it.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 1600));
        host = std::make_shared<FakeDrawingHost>();
        controller = open(host);
    }
    void TearDown() override
    {
        // The controller goes while the clock is still manual, so it does not live on into system
        // time.
        controller.reset();
        fnd::Clock::setSystem();
    }
    // Gives a further drawing over the given reader, in the same window as the others. The view
    // covers the window from (0, 0), so a window location in stroke() is also the layer point, and
    // the reader is set last, once the view has its frame and its window.
    std::shared_ptr<HighlightViewController> open(const std::shared_ptr<FakeDrawingHost> &reader)
    {
        auto c = std::make_shared<HighlightViewController>();
        c->view()->setFrame(window->bounds());
        // stroke() calls the controller's touch methods itself, so the view has no need to receive
        // touches.
        c->view()->setUserInteractionEnabled(false);
        window->addSubview(c->view());
        c->setBookViewController(reader);
        return c;
    }
    // One stroke handed to the controller as the reader's views do: began, three moves, ended
    // (or cancelled), a pen with force 2 or a mouse.
    void stroke(HighlightViewController &c, QPointF from, QPointF to, double t0, bool pen = false,
        bool cancel = false)
    {
        // One touch object serves the whole stroke, so the controller sees the same pointer from
        // began to ended. It is a local: whatever a loading controller holds back to draw after
        // this call has to be kept as values, not read through the pointer.
        ui::Touch touch;
        touch.setWindow(window.get());
        touch.setType(pen ? ui::Touch::Type::Stylus : ui::Touch::Type::Direct);
        touch.setForce(pen ? 2 : 1);
        touch.setWindowLocation(from);
        touch.setTimestamp(t0);
        // The event keeps t0 for the whole stroke while the touch's own time moves on. A later
        // time found in a recorded point therefore comes from the touch.
        ui::Event event(ui::Event::Type::Touches, t0);
        event.setAllTouches({ &touch });
        c.ccTouchesBegan({ &touch }, event);
        // The moves lie at a quarter, a half and three quarters of the way. From (100, 100) to
        // (300, 200) they are (150, 125), (200, 150) and (250, 175), at t0 + 0.02, 0.04 and 0.06;
        // the end follows at t0 + 0.1.
        for (int i = 1; i <= 3; ++i) {
            touch.moveTo(from + (to - from) * i / 4.0);
            touch.setTimestamp(t0 + 0.02 * i);
            touch.setPhase(ui::Touch::Phase::Moved);
            c.ccTouchesMoved({ &touch }, event);
        }
        touch.moveTo(to);
        touch.setTimestamp(t0 + 0.1);
        touch.setPhase(cancel ? ui::Touch::Phase::Cancelled : ui::Touch::Phase::Ended);
        if (cancel)
            c.ccTouchesCancelled({ &touch }, event);
        else
            c.ccTouchesEnded({ &touch }, event);
    }
    // An action without a start point gives an empty map here, so the expectation on its values
    // fails instead of the access crashing.
    static QVariantMap startOf(const QVariant &action)
    {
        return action.toMap().value(DrawAction::kStartPoint).toMap();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<FakeDrawingHost> host;
    std::shared_ptr<HighlightViewController> controller;
};

TEST_F(HighlightViewControllerTest, ToolsWithNothingStoredDrawWithTheirDefaults)
{
    // QColor compares 16-bit components, so the expected colour is built from the fractions: 0.5
    // becomes about 32768, while 128 of 255 would become 32896 and not be equal.
    const QColor brush = QColor::fromRgbF(0.5f, 0.5f, 0.f, 0.5f);
    struct Case
    {
        const char *why;
        void (HighlightViewController::*tool)();
        void (HighlightViewController::*before)(); // the tool chosen first (null: none)
        QColor color;
        double width;
        const char *mode;
        bool straight;
    };
    const Case cases[] = {
        { "the pen: black at 3", &HighlightViewController::penMode, nullptr, Qt::black, 3, "penMode", false },
        { "the straight line is a black pen at 3", &HighlightViewController::straightMode, nullptr, Qt::black,
            3, "penMode", true },
        { "the brush: half-transparent olive at 24", &HighlightViewController::brushMode, nullptr, brush, 24,
            "brushMode", false },
        { "the eraser keeps the brush's colour and width", &HighlightViewController::eraserMode,
            &HighlightViewController::brushMode, brush, 24, "eraserMode", false },
        { "the eraser keeps the pen's", &HighlightViewController::eraserMode,
            &HighlightViewController::penMode, Qt::black, 3, "eraserMode", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets a new controller because the eraser takes its colour and width from the
        // tool chosen before it; a reused one would carry over the tool of the previous case.
        auto drawing = open(host);
        if (c.before)
            ((*drawing).*c.before)();
        ((*drawing).*c.tool)();
        EXPECT_EQ(drawing->lineColor(), c.color);
        EXPECT_EQ(drawing->lineWidth(), c.width);
        EXPECT_EQ(drawing->paintView().eraserWidth(), 30) << "the eraser always erases at 30";
        EXPECT_EQ(drawing->drawMode(), QString::fromLatin1(c.mode));
        // The straight line reports the same mode name as the pen, so this flag is what tells the
        // two apart.
        EXPECT_EQ(drawing->paintView().straightMode(), c.straight);
    }
}

TEST_F(HighlightViewControllerTest, UnreadableStoredSettingsGiveTheToolDefaults)
{
    const struct
    {
        const char *why;
        // A readable colour is text of four numbers from 0 to 1, for red, green, blue and alpha.
        // The fields are QVariants so that a case can also store a value of the wrong type, such
        // as the number 7 or a list.
        QVariant color;
        QVariant width;
    } cases[] = {
        { "a colour of three numbers and a width of text", QStringLiteral("1 0 0"), QStringLiteral("wide") },
        { "a colour out of range and a width of 0", QStringLiteral("2 0 0 1"), 0 },
        { "a colour of words and a negative width", QStringLiteral("red green blue alpha"), -4 },
        { "a colour of another kind and a list for a width", 7, QVariantList { 1, 2 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The values go straight into the store, past the controller's setters, and before
        // brushMode(), which is where the tool takes up its settings.
        defaults().setObject(c.color, HighlightViewController::kBrushColorKey);
        defaults().setObject(c.width, HighlightViewController::kBrushWidthKey);
        controller->brushMode();
        EXPECT_EQ(controller->lineColor(), QColor::fromRgbF(0.5f, 0.5f, 0.f, 0.5f));
        EXPECT_EQ(controller->lineWidth(), 24);
    }
}

TEST_F(HighlightViewControllerTest, AWidthChosenWhileErasingGoesToTheKindUnderTheEraser)
{
    // The order matters: the eraser has no stored width of its own, and the tool chosen just
    // before it decides which keys a change is written to.
    controller->brushMode();
    controller->eraserMode();
    controller->setLineWidth(40);
    EXPECT_EQ(defaults().doubleForKey(HighlightViewController::kBrushWidthKey), 40);
    // The pen's key has to be absent, not merely hold another number, so the object is checked and
    // not its value as a double.
    EXPECT_FALSE(defaults().objectForKey(HighlightViewController::kPainterWidthKey).isValid());
    EXPECT_EQ(controller->paintView().eraserWidth(), 30) << "the eraser is not changed";
    // Going through the pen makes it the kind under the eraser, so the colour set next lands in
    // the painter key and no longer in the brush key.
    controller->penMode();
    controller->eraserMode();
    controller->setLineColor(Qt::blue);
    EXPECT_EQ(defaults().stringForKey(HighlightViewController::kPainterColorKey), "0 0 1 1")
        << "stored as the sketches write colours";
    controller->penMode();
    EXPECT_EQ(controller->lineColor(), QColor(Qt::blue));
}

TEST_F(HighlightViewControllerTest, AWidthChangedInOneReaderReachesTheOpenDrawingsOfItsKindOnly)
{
    // Nothing is drawn in these two, so their readers are passed as temporaries that the test does
    // not keep.
    auto second = open(std::make_shared<FakeDrawingHost>());
    auto third = open(std::make_shared<FakeDrawingHost>());
    controller->brushMode();
    second->brushMode();
    third->penMode();
    controller->setLineWidth(12);
    EXPECT_EQ(second->lineWidth(), 12) << "the second reader's brush takes it";
    EXPECT_EQ(third->lineWidth(), 3) << "a pen keeps its width";

    // The sender does not apply the stored setting again: its own width stays what it set.
    defaults().setObject(99.f, HighlightViewController::kBrushWidthKey);
    // Only the colour is set here, yet the second brush also takes the planted 99: a change makes
    // the other drawings of the kind read both settings from the store again.
    controller->setLineColor(Qt::red);
    EXPECT_EQ(controller->lineWidth(), 12);
    EXPECT_EQ(second->lineWidth(), 99);
    EXPECT_EQ(second->lineColor(), QColor(Qt::red));

    // Another controller's width of 0 or less is ignored.
    defaults().setObject(0.f, HighlightViewController::kBrushWidthKey);
    // The third drawing has to become a brush first, or its green would go to the pens. The second
    // brush then reads a good colour beside a width of 0, and takes the one without the other.
    third->brushMode();
    third->setLineColor(Qt::green);
    EXPECT_EQ(second->lineWidth(), 99);
    EXPECT_EQ(second->lineColor(), QColor(Qt::green));
}

TEST_F(HighlightViewControllerTest, AStrokeBegunWhileThePaintsLoadIsDrawnAfterThemWithItsOwnTimesAndForce)
{
    controller->penMode();
    // Starts a load that ends 50 ms later on the manual clock: still loading after 49, done after
    // 1 more.
    controller->delayLoadImageFromNote();
    stroke(*controller, { 100, 100 }, { 300, 200 }, 5.0, true);
    EXPECT_TRUE(controller->loading());
    EXPECT_TRUE(controller->paintView().drawActionList().isEmpty()) << "held back while loading";
    fnd::Clock::advance(49);
    EXPECT_TRUE(controller->loading());
    fnd::Clock::advance(1);
    EXPECT_FALSE(controller->loading());
    // The paint view's own list is in layer points, so the start is still (100, 100). The
    // controller's drawActionList() would give it converted to the page.
    const QVariantList actions = controller->paintView().drawActionList();
    ASSERT_EQ(actions.size(), 1);
    const QVariantMap action = actions.front().toMap();
    EXPECT_EQ(startOf(action).value(DrawAction::kTouchPoint).toPointF(), QPointF(100, 100));
    EXPECT_EQ(startOf(action).value(DrawAction::kTimestamp).toDouble(), 5.0);
    EXPECT_EQ(startOf(action).value(DrawAction::kForce).toDouble(), 2) << "the pen's force";
    const QVariantList moved = action.value(DrawAction::kMovedPoints).toList();
    ASSERT_EQ(moved.size(), 3);
    EXPECT_DOUBLE_EQ(moved.back().toMap().value(DrawAction::kTimestamp).toDouble(), 5.06);
    EXPECT_EQ(action.value(DrawAction::kEndPoint).toMap().value(DrawAction::kTouchPoint).toPointF(),
        QPointF(300, 200));

    // A stroke cancelled while loading leaves nothing behind.
    controller->delayLoadImageFromNote();
    stroke(*controller, { 100, 400 }, { 300, 400 }, 7.0, false, true);
    // Loading directly saves advancing the clock. The one action counted is the stroke from the
    // first half of the test.
    controller->loadImageFromNote();
    EXPECT_EQ(controller->paintView().drawActionList().size(), 1) << "no half stroke";
}

TEST_F(HighlightViewControllerTest, WhileRecordingStrokeTimesCountInSecondsOfTheRecording)
{
    // Set before the stroke, since its first touch ties touch time to recording time: 1000.0
    // becomes 12.5, and the same shift of -987.5 turns the end at 1000.1 into 12.6.
    host->recordTime = 12.5;
    stroke(*controller, { 100, 100 }, { 300, 100 }, 1000.0);
    const QVariantList actions = controller->drawActionList();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_DOUBLE_EQ(startOf(actions.front()).value(DrawAction::kTimestamp).toDouble(), 12.5);
    // A double near 1000 is coarser than one near 12, so the difference carries a rounding error
    // too large for EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(
        actions.front().toMap().value(DrawAction::kEndPoint).toMap().value(DrawAction::kTimestamp).toDouble(),
        12.6, 1e-9);
}

TEST_F(HighlightViewControllerTest, EachDrawingConvertsThroughTheReaderItDrawsOver)
{
    std::vector<std::shared_ptr<FakeDrawingHost>> readers;
    std::vector<std::shared_ptr<HighlightViewController>> drawings;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(std::make_shared<FakeDrawingHost>());
        readers.back()->book = QStringLiteral("book%1").arg(i);
        readers.back()->zoom = 1 + i; // each reader shows its pages at another zoom
        drawings.push_back(open(readers.back()));
    }
    // The middle of three is drawn on, so a conversion through the first or the last opened reader
    // would show in the book, the point and the width.
    stroke(*drawings[1], { 100, 100 }, { 300, 100 }, 1.0);
    const QVariantList actions = drawings[1]->drawActionList();
    ASSERT_EQ(actions.size(), 1);
    const QVariantMap action = actions.front().toMap();
    EXPECT_EQ(action.value(PageSketches::kBookMd5).toString(), "book1");
    EXPECT_EQ(action.value(PageSketches::kPageNo).toInt(), 1);
    // At zoom 2 the layer's (100, 100) is 50 points from the left and 50 below the top of an
    // 800-point page, and y counts from the foot: 800 - 50 = 750. Zoom 1 would give (100, 700).
    EXPECT_EQ(startOf(action).value(DrawAction::kTouchPoint).toPointF(), QPointF(50, 750))
        << "at the second zoom";
    EXPECT_DOUBLE_EQ(action.value(DrawAction::kLineWidth).toDouble(), drawings[1]->lineWidth() / 2);
    EXPECT_FALSE(action.contains(DrawAction::kBackColor)) << "a page drawing sets no background";
    // The bounds belong to the view drawn in, not to the page; PageSketches::toLayer puts in those
    // of the view it converts for.
    EXPECT_FALSE(startOf(action).contains(DrawAction::kBounds));
}

TEST_F(HighlightViewControllerTest, AStrokeOverNoPageTakesTheCurrentPageOrIsLeftOut)
{
    // The first page now starts at y 100, so a stroke at y 50 lies on no page. The current page is
    // 2 so that the fallback cannot be mistaken for the nearest page, 1.
    host->top = 100;
    host->current = 2;
    stroke(*controller, { 100, 50 }, { 300, 50 }, 1.0); // above the first page
    QVariantList actions = controller->drawActionList();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.front().toMap().value(PageSketches::kPageNo).toInt(), 2);
    // The stroke is still recorded. Its page is looked up when the list is asked for, so the same
    // stroke now has none and is left out.
    host->shown = {};
    EXPECT_TRUE(controller->drawActionList().isEmpty()) << "no page laid out at all";
}

} // namespace
