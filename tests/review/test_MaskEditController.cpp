// The mask editor driven by scripted touches in a window: which mask a touch hits, the handles at
// three zooms, resizing past the opposite corner, polygons by taps, drags that move or draw in
// either mode, and what shows inside the masks before and after the blurred copy arrives.
#include "model/ModelTestSupport.h"
#include "review/MaskEditController.h"
#include "review/MaskSelView.h"
#include "review/MaskShape.h"
#include "support/WaitUntil.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "base/views/LassoView.h"
#include "model/AsyncTaskManager.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/Window.h"

#include <QPainter>

namespace {

// An empty path is what makes the shape a rectangle. The helper goes through toRecord, so the
// tests hand the editor the same kind of record it keeps itself.
QVariantMap rectMaskRecord(const QRectF &r)
{
    return MaskShape { r, {} }.toRecord();
}

// The box is worked out from the points, because a shape holds both and they must agree. The path
// is left open: the first point is not repeated at its end.
QVariantMap lassoMaskRecord(const QList<QPointF> &points)
{
    QPolygonF polygon(points);
    return MaskShape { polygon.boundingRect(), points }.toRecord();
}

// A malformed record is reported as a failure but gives an empty shape, so the caller's own checks
// still run instead of reading an empty optional.
MaskShape shape(const QVariant &record)
{
    const auto s = MaskShape::fromRecord(record);
    EXPECT_TRUE(s) << "a well-formed record";
    return s.value_or(MaskShape {});
}

// The editor in a 400 x 444 window: a 400 x 400 picture at zoom 1 over the 44-point toolbar, so
// window points are picture points until the test zooms.
class MaskEditTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().setObject(
            QStringLiteral("Default"), InterfaceTheme::kThemeKey);
        // From here the animation clock moves only when advance is called, so gestures take the
        // same time on a slow machine as on a fast one.
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(time);
        editor->view()->setFrame(window->bounds());
        window->addSubview(editor->sharedView());
        QImage picture(400, 400, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(200, 30, 30));
        editor->setImage(ui::Image(picture));
    }
    void TearDown() override
    {
        editor.reset();
        window.reset();
        modeltest::StoreTest::TearDown();
    }

    // A window point of a picture point at the current zoom and offset.
    QPointF onScreen(const QPointF &picturePoint) const
    {
        return editor->selView()->convertPointTo(picturePoint, nullptr);
    }
    void tap(const QPointF &picturePoint)
    {
        const QPointF at = onScreen(picturePoint);
        const int id = window->beginTouch(at, advance(0.5));
        window->endTouch(id, at, advance(0.05));
    }
    // A drag in window points from `from` by `by` in ten steps; `steps` 0 ends where the pan began.
    void dragOnScreen(const QPointF &from, const QPointF &by, int steps = 10)
    {
        const int id = window->beginTouch(from, advance(0.5));
        // The last step lands on the full distance, so the release adds no movement of its own. A
        // drag by (60, 40) in ten steps moves (6, 4) at a time; the division is done in double,
        // since whole numbers would give 0 until the last step.
        for (int step = 1; step <= steps; ++step)
            window->moveTouch(id, from + by * (step / double(steps)), advance(0.02));
        window->endTouch(id, from + by, advance(0.02));
    }
    // The start is a picture point but the distance is in window points, so at zoom 10 a drag by
    // 30 covers 3 picture points.
    void drag(const QPointF &picturePoint, const QPointF &by) { dragOnScreen(onScreen(picturePoint), by); }
    double advance(double seconds)
    {
        time += seconds;
        ui::AnimationClock::shared().advanceTo(time);
        return time;
    }
    // What the surface shows (masks only), at scale 1.
    QImage surface() const
    {
        // Starts fully transparent and gets neither the picture nor the toolbar, so a pixel with
        // alpha 0 is one no mask covered.
        QImage out(400, 400, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        editor->drawSelLayer(editor->selView(), p, editor->selView()->bounds());
        return out;
    }
    // Waits until the background task thread ran what is queued and the main thread took its
    // results.
    void drainTasks()
    {
        // The marker block waits its turn behind the queued jobs and then posts its flag to the
        // main thread behind their results, so done turns true after both have been dealt with.
        // This relies on both queues running in order.
        bool done = false;
        AppStoreServices::current()->asyncTaskManager()->performBlock(
            [&done] { fnd::MainThread::async([&done] { done = true; }); });
        ASSERT_TRUE(vltest::waitUntil([&] { return done; }, 10000));
    }

    double time = 100;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 444));
    std::shared_ptr<MaskEditController> editor = std::make_shared<MaskEditController>();
};

} // namespace

TEST_F(MaskEditTest, ATapSelectsTheTopmostMaskItHits)
{
    // A five-pointed star drawn in one stroke: its middle is wound twice, so only the non-zero rule
    // counts it inside.
    QList<QPointF> star;
    for (int k = 0; k < 5; ++k) {
        const double a = -M_PI / 2 + k * 4 * M_PI / 5;
        star << QPointF(300 + 60 * std::cos(a), 300 + 60 * std::sin(a));
    }
    const QVariantMap a = rectMaskRecord({ 50, 50, 100, 100 });
    const QVariantMap b = rectMaskRecord({ 120, 120, 100, 100 });
    const QVariantMap s = lassoMaskRecord(star);
    editor->setMasks({ a, b, s });
    struct Case
    {
        QPointF at;
        QVariantMap focus;
        const char *why;
    };
    // List order is stacking order, later on top: (130, 130) lies in both a and b, and b wins. The
    // taps follow one another on the same masks, so the first miss also shows that a tap on
    // nothing drops the focus the case before had set.
    const Case cases[] = {
        { { 60, 60 }, a, "inside a rectangle" },
        { { 42, 100 }, a, "8 points outside: rectangles are hit 10 points out" },
        { { 300, 300 }, s, "the star's middle, wound twice" },
        { { 130, 130 }, b, "where two overlap the one on top wins" },
        { { 36, 100 }, {}, "14 points outside a rectangle hits nothing" },
        { { 245, 250 }, {}, "inside the star's box but outside its points" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        tap(c.at);
        EXPECT_EQ(editor->focusMask(), c.focus);
        EXPECT_EQ(editor->deleteMaskBtn()->isEnabled(), !c.focus.isEmpty()) << "delete needs a focus";
    }
}

TEST_F(MaskEditTest, HandlesAreTenScreenPointsLargerAtAnyZoom)
{
    struct Case
    {
        qreal zoom;
        const char *why;
    };
    const Case cases[] = { { 0.2, "zoomed out" }, { 1, "at zoom 1" }, { 10, "zoomed in" } };
    const QRectF kRect(100, 100, 50, 50);
    // The end handle: centred 10 points below the bottom-right corner.
    const QPointF handle(150, 160);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        editor->setMasks({ rectMaskRecord(kRect) });
        editor->maskScrollView()->setZoomScale(c.zoom);
        // Puts the handle at (200, 200), the middle of the scroll view, whatever the zoom. At zoom
        // 10 the handle's content point is (1500, 1600), so the offset is (1300, 1400); at 0.2 it
        // is (-170, -168).
        editor->maskScrollView()->setContentOffset(handle * c.zoom - QPointF(200, 200));
        // Near the corner and not in the mask's middle, because at zoom 10 the middle, (125, 125),
        // is 250 points left of the handle and so out of view.
        tap({ 148, 148 });
        ASSERT_FALSE(editor->focusMask().isEmpty());
        // The 8 is in picture points and the 10 in screen points: the reach is 58 at zoom 0.2, 18
        // at zoom 1 and 9 at zoom 10. The two drags below start one screen point beyond it and one
        // short of it.
        const qreal reach = 8 + 10 / c.zoom; // picture points from the handle's centre
        // Just below the grown handle (and off the mask): a new rectangle is drawn.
        dragOnScreen(onScreen(handle + QPointF(0, reach + 1 / c.zoom)), { 30, 30 });
        ASSERT_EQ(editor->masks().size(), 2);
        EXPECT_EQ(shape(editor->masks().first()).rect, kRect) << "the first mask is untouched";
        // Just inside: the corner follows the drag, 30 screen points.
        editor->setMasks({ rectMaskRecord(kRect) });
        tap({ 148, 148 });
        dragOnScreen(onScreen(handle + QPointF(0, reach - 1 / c.zoom)), { 30, 30 });
        ASSERT_EQ(editor->masks().size(), 1);
        const QRectF got = shape(editor->masks().first()).rect;
        // The corner moves by the drag's distance and does not jump to the finger, which pressed
        // well below it. The 30 screen points are 150 picture points at zoom 0.2, giving 300, and
        // 3 at zoom 10, giving 153.
        EXPECT_NEAR(got.right(), 150 + 30 / c.zoom, 0.01);
        EXPECT_NEAR(got.bottom(), 150 + 30 / c.zoom, 0.01);
        EXPECT_EQ(got.topLeft(), kRect.topLeft());
    }
}

TEST_F(MaskEditTest, AResizePastTheOppositeCornerFlipsWithoutNegativeSizes)
{
    editor->setMasks({ rectMaskRecord({ 100, 100, 50, 50 }) });
    tap({ 125, 125 });
    // The end handle sits 10 points below the bottom-right corner; drag it 100 points up-left.
    drag({ 150, 160 }, { -100, -100 });
    ASSERT_EQ(editor->masks().size(), 1);
    // The top-left corner stays at (100, 100) while the dragged one goes from (150, 150) to (50,
    // 50). The rectangle is put in order again, so its origin is (50, 50) and its size stays
    // positive.
    EXPECT_EQ(shape(editor->masks().first()).rect, QRectF(50, 50, 50, 50));
    EXPECT_EQ(editor->focusMask(), editor->masks().first()) << "the new record keeps the focus";
}

TEST_F(MaskEditTest, TappedCornersMakeAPolygonClosedNearItsFirstFromThreeOn)
{
    editor->lassoMask();
    EXPECT_TRUE(editor->lassoMaskBtn()->isSelected());
    tap({ 100, 100 });
    ASSERT_TRUE(editor->lassoView()) << "a tap on empty picture starts a polygon";
    tap({ 200, 100 });
    tap({ 105, 100 });
    EXPECT_TRUE(editor->masks().isEmpty()) << "with two corners a tap near the first adds a third";
    // Both this tap and the one before lie 5 points from the first corner. The difference is the
    // corner count: two then, three now. The closing tap adds no corner of its own, so the path
    // below has three points.
    tap({ 104, 103 });
    ASSERT_EQ(editor->masks().size(), 1) << "with three it closes";
    EXPECT_FALSE(editor->lassoView());
    const MaskShape made = shape(editor->masks().first());
    EXPECT_EQ(made.path, (QList<QPointF> { { 100, 100 }, { 200, 100 }, { 105, 100 } }));
    EXPECT_EQ(made.rect, QRectF(100, 100, 100, 0));
    EXPECT_EQ(editor->focusMask(), editor->masks().first());
    EXPECT_FALSE(editor->startHandle()) << "lasso masks have no handles";
}

TEST_F(MaskEditTest, ATapOnEmptyPictureClearsTheFocusAndInLassoModeStartsAPolygon)
{
    struct Case
    {
        int mode;
        bool starts;
        const char *why;
    };
    const Case cases[] = { { MaskEditController::RectMode, false, "rectangle mode only clears" },
        { MaskEditController::LassoMode, true, "lasso mode starts a polygon too" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Keeps the cases apart: a polygon left open would take the next taps as its corners.
        editor->cancelLasso();
        editor->setMasks({ rectMaskRecord({ 100, 100, 50, 50 }) });
        c.mode == MaskEditController::RectMode ? editor->rectMask() : editor->lassoMask();
        tap({ 125, 125 });
        ASSERT_FALSE(editor->focusMask().isEmpty());
        tap({ 300, 300 });
        EXPECT_TRUE(editor->focusMask().isEmpty());
        EXPECT_EQ(bool(editor->lassoView()), c.starts);
        EXPECT_EQ(editor->masks().size(), 1) << "no mask yet";
    }
}

TEST_F(MaskEditTest, ADragOnAMaskMovesItInEitherModeAndElsewhereDraws)
{
    struct Case
    {
        int mode;
        QPointF from;
        bool moves;
        const char *why;
    };
    const Case cases[] = {
        { MaskEditController::RectMode, { 125, 125 }, true, "rectangle mode, on the mask" },
        { MaskEditController::LassoMode, { 125, 125 }, true, "lasso mode, on the mask" },
        { MaskEditController::RectMode, { 250, 250 }, false, "rectangle mode, on empty picture" },
        { MaskEditController::LassoMode, { 250, 250 }, false, "lasso mode, on empty picture" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        editor->setMasks({ rectMaskRecord({ 100, 100, 50, 50 }) });
        c.mode == MaskEditController::RectMode ? editor->rectMask() : editor->lassoMask();
        drag(c.from, { 60, 40 });
        if (c.moves) {
            ASSERT_EQ(editor->masks().size(), 1);
            EXPECT_EQ(shape(editor->masks().first()).rect, QRectF(160, 140, 50, 50));
        } else {
            ASSERT_EQ(editor->masks().size(), 2);
            const MaskShape drawn = shape(editor->masks().last());
            EXPECT_EQ(drawn.isLasso(), c.mode == MaskEditController::LassoMode);
            // The drawn mask is the last in the list. Its box starts at the press, (250, 250),
            // although the pan is recognised only later, and for the lasso it is the bounding box
            // of a straight stroke.
            EXPECT_EQ(drawn.rect, QRectF(250, 250, 60, 40)) << "from the press to the release";
        }
    }
}

TEST_F(MaskEditTest, ALassoMoveOffsetsEveryVertexAndALassoDragWithoutMovementIsAZeroSizeMask)
{
    editor->setMasks({ lassoMaskRecord({ { 100, 100 }, { 200, 100 }, { 150, 180 } }) });
    drag({ 150, 120 }, { 10, 20 });
    const MaskShape moved = shape(editor->masks().first());
    // Both parts of the record must move together by (10, 20): (100, 100) goes to (110, 120), and
    // the box keeps its size of 100 by 80.
    EXPECT_EQ(moved.path, (QList<QPointF> { { 110, 120 }, { 210, 120 }, { 160, 200 } }));
    EXPECT_EQ(moved.rect, QRectF(110, 120, 100, 80));

    editor->lassoMask();
    // The pan begins on the move that leaves the press's slop and ends there: no further point.
    dragOnScreen(onScreen({ 300, 300 }), { 15, 0 }, 1);
    ASSERT_EQ(editor->masks().size(), 2);
    const MaskShape still = shape(editor->masks().last());
    EXPECT_TRUE(still.isLasso());
    EXPECT_EQ(still.rect, QRectF(300, 300, 0, 0));
}

TEST_F(MaskEditTest, MasksShowThePageColourUntilTheBlurredCopyArrives)
{
    editor->setMasks({ rectMaskRecord({ 100, 100, 100, 100 }) });
    const QColor page = toQColor(InterfaceTheme::defaultBookPageColor());
    // The background task thread is started only further down, so the blurred copy of the picture
    // given in SetUp cannot be there yet and the page colour must fill the mask.
    EXPECT_EQ(surface().pixelColor(150, 150).rgb(), page.rgb()) << "before the blur";
    EXPECT_EQ(surface().pixelColor(300, 300).alpha(), 0) << "nothing outside the masks";

    m_services->applicationDidFinishLaunching(); // the background task thread
    // Another colour and another height, so the checks can tell this picture's copy from the red
    // one's and see that the mask stays where it was.
    QImage other(400, 300, QImage::Format_ARGB32_Premultiplied);
    other.fill(QColor(30, 30, 200));
    editor->setImage(ui::Image(other));
    drainTasks();
    ASSERT_FALSE(editor->blurImage().qimage().isNull());
    const QColor inside = surface().pixelColor(150, 150);
    EXPECT_LT(inside.red(), 100) << "the blurred blue picture shows inside, not the page";
    EXPECT_GT(inside.blue(), 150) << qPrintable(inside.name());
    EXPECT_EQ(shape(editor->masks().first()).rect, QRectF(100, 100, 100, 100))
        << "a new picture keeps the masks' coordinates";

    // A copy that comes back after the editor left its window is dropped.
    editor->view()->removeFromSuperview();
    editor->setImage(ui::Image(QImage(400, 400, QImage::Format_ARGB32_Premultiplied)));
    // Read after setImage, so the comparison shows whether the late result replaced the copy. A
    // newly made QImage has another cacheKey, so no pixels need comparing and the picture may stay
    // unfilled.
    const qint64 before = editor->blurImage().qimage().cacheKey();
    drainTasks();
    EXPECT_EQ(editor->blurImage().qimage().cacheKey(), before);
}

TEST_F(MaskEditTest, StoredMasksOfTheWrongShapeAreLeftOut)
{
    const QVariantMap good = rectMaskRecord({ 10, 10, 20, 20 });
    const QVariantMap lasso = lassoMaskRecord({ { 0, 0 }, { 10, 0 }, { 5, 5 } });
    struct Case
    {
        QVariant record;
        const char *why;
    };
    // A good record is a map whose selLst is a list of maps, each with a QRectF under rect and a
    // list of points under path. The cases break that layout level by level, from the outside in.
    const Case bad[] = {
        { QStringLiteral("mask"), "not a record" },
        { QVariantMap { { "rect", QRectF(0, 0, 5, 5) } }, "no selLst" },
        { QVariantMap { { "selLst", QVariantList { QVariantMap { { "rect", "0,0,5,5" } } } } },
            "a rect that is no rectangle" },
        { QVariantMap { { "selLst",
              QVariantList {
                  QVariantMap { { "rect", QRectF(0, 0, 5, 5) }, { "path", QStringLiteral("0,0") } } } } },
            "a path that is no list" },
        { QVariantMap { { "selLst",
              QVariantList {
                  QVariantMap { { "rect", QRectF(0, 0, 5, 5) }, { "path", QVariantList { 1, 2 } } } } } },
            "a path of no points" },
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(MaskShape::fromRecord(c.record));
        // The bad record sits between two good ones, so the check also covers that reading goes on
        // after it and keeps the order.
        editor->setMasks({ good, c.record, lasso });
        EXPECT_EQ(editor->masks(), (QVariantList { good, lasso }));
        surface(); // draws without trouble
    }
    EXPECT_TRUE(MaskShape::validRecords(QStringLiteral("not a list")).isEmpty());
}

TEST_F(MaskEditTest, DeleteRemovesTheFocusMask)
{
    for (ui::Button *tool : { editor->rectMaskBtn(), editor->lassoMaskBtn(), editor->deleteMaskBtn() })
        EXPECT_FALSE(ui::ToolTip::of(*tool).isEmpty()) << "every tool names what it does";
    const QVariantMap a = rectMaskRecord({ 50, 50, 50, 50 });
    const QVariantMap b = rectMaskRecord({ 250, 250, 50, 50 });
    editor->setMasks({ a, b });
    // Setting masks gives none of them the focus, so there is nothing to delete until one is
    // tapped. The same holds after the deletion: the focus does not pass on to b.
    EXPECT_FALSE(editor->deleteMaskBtn()->isEnabled());
    tap({ 75, 75 });
    editor->deleteFocusMask();
    EXPECT_EQ(editor->masks(), QVariantList { b });
    EXPECT_TRUE(editor->focusMask().isEmpty());
    EXPECT_FALSE(editor->deleteMaskBtn()->isEnabled());
}
