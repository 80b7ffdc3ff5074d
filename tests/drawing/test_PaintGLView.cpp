// The drawing view's touch handling without OpenGL (the offscreen platform has no context): what
// a tap, a two-touch event, a pen with force and a cancelled touch leave in the history, the
// dirty flag and the stylus-only setting, and that undo, redo and replay wait for a context.
#include "drawing/DrawAction.h"
#include "drawing/PaintGLView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// Plays touches into a drawing view through a real window and then reads back what the view kept:
// its list of drawn actions, its dirty flag and the stored stylus setting. The fixture gives each
// test a new window and view, and drag() plays one complete touch from down to up. The two-touch
// test goes round the window and hands its event to the view directly, while the undo and replay
// test calls the view's own methods after two drags.
class PaintGLViewTest : public testing::Test
{
public:
    void SetUp() override
    {
        // The setting lives in the process-wide defaults, so a value stored by the stylus test
        // would otherwise reach the tests after it. It is removed before the view is made, so the
        // new view cannot pick up an old one.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PaintGLView::kApplePencilModeKey);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 300));
        view = std::make_shared<PaintGLView>(QRectF(0, 0, 400, 300));
        window->addSubview(view);
        view->setLineWidth(6);
    }
    // The four moves are evenly spaced and the last one already lies on the end point: from (20,
    // 30) to (220, 130) they land on (70, 55), (120, 80), (170, 105) and (220, 130). Tests that
    // count moved points rely on this four.
    void drag(
        QPointF from, QPointF to, double t0, ui::Touch::Type type = ui::Touch::Type::Direct, qreal force = 1)
    {
        const int id = window->beginTouch(from, t0, type, force);
        for (int i = 1; i <= 4; ++i)
            window->moveTouch(id, from + (to - from) * i / 4.0, t0 + 0.02 * i, force);
        window->endTouch(id, to, t0 + 0.1);
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PaintGLView> view;
};

TEST_F(PaintGLViewTest, ATapRecordsNothingButSetsDirty)
{
    ASSERT_FALSE(view->hasContext()) << "the offscreen platform has no OpenGL";
    const int id = window->beginTouch({ 50, 50 }, 1.0);
    window->endTouch(id, { 50, 50 }, 1.05);
    EXPECT_TRUE(view->drawActionList().isEmpty());
    // The flag is set although the history stays empty, so dirty does not imply that there is an
    // action to undo.
    EXPECT_TRUE(view->dirty());
}

TEST_F(PaintGLViewTest, AMouseDragRecordsOneStrokeWithForceZeroInViewPoints)
{
    drag({ 20, 30 }, { 220, 130 }, 1.0);
    ASSERT_EQ(view->drawActionList().size(), 1);
    const QVariantMap action = view->drawActionList().front().toMap();
    const QVariantMap start = action.value(DrawAction::kStartPoint).toMap();
    EXPECT_EQ(start.value(DrawAction::kTouchPoint).toPointF(), QPointF(20, 30));
    EXPECT_EQ(start.value(DrawAction::kForce).toDouble(), 0) << "a mouse draws with speed widths";
    EXPECT_EQ(start.value(DrawAction::kBounds).toRectF(), QRectF(0, 0, 400, 300));
    // These are the four moves of drag(); the touch-up is kept apart under its own key, not as a
    // fifth moved point.
    EXPECT_EQ(action.value(DrawAction::kMovedPoints).toList().size(), 4);
    EXPECT_EQ(action.value(DrawAction::kEndPoint).toMap().value(DrawAction::kTouchPoint).toPointF(),
        QPointF(220, 130));
    EXPECT_FALSE(view->applePencilMode());
}

TEST_F(PaintGLViewTest, AnEventWithTwoTouchesIsIgnoredWhole)
{
    // Both touches are built by hand so that they arrive together in a single event.
    ui::Touch a, b;
    a.setWindowLocation({ 10, 10 });
    b.setWindowLocation({ 90, 90 });
    ui::Event event(ui::Event::Type::Touches, 1.0);
    event.setAllTouches({ &a, &b });
    view->touchesBegan({ &a, &b }, event);
    view->touchesMoved({ &a, &b }, event);
    view->touchesEnded({ &a, &b }, event);
    EXPECT_TRUE(view->drawActionList().isEmpty());
    // Unlike a tap, the event does not even raise the dirty flag.
    EXPECT_FALSE(view->dirty());
}

TEST_F(PaintGLViewTest, TheFirstPenTouchWithForceStoresStylusOnlyMode)
{
    drag({ 20, 30 }, { 120, 30 }, 1.0, ui::Touch::Type::Stylus, 2.085);
    EXPECT_TRUE(view->applePencilMode());
    EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults().boolForKey(PaintGLView::kApplePencilModeKey));
    ASSERT_EQ(view->drawActionList().size(), 1);
    const QVariantMap start = view->drawActionList().front().toMap().value(DrawAction::kStartPoint).toMap();
    // A pen's force is recorded as it came, where the direct touch above is recorded with 0. The
    // pen size below works out as 1.434 x 2 = 2.868.
    EXPECT_DOUBLE_EQ(start.value(DrawAction::kForce).toDouble(), 2.085);
    // Force 2.085 on a 6-point pen: (0.2 + (0.5 x 2.085 + 0.5) x 0.8) x 6 / 3.
    EXPECT_NEAR(
        start.value(DrawAction::kPenSize).toDouble(), (0.2 + (0.5 * 2.085 + 0.5) * 0.8) * 6 / 3, 1e-5);
}

TEST_F(PaintGLViewTest, ACancelledTouchLeavesDirtySetAndTheFinishedStrokes)
{
    drag({ 20, 30 }, { 220, 130 }, 1.0);
    view->setDirty(true);
    // This second stroke has moved when it is cancelled, yet the history must stay at the one
    // finished stroke.
    const int id = window->beginTouch({ 50, 50 }, 2.0);
    window->moveTouch(id, { 80, 60 }, 2.05);
    window->cancelTouch(id, 2.1);
    EXPECT_TRUE(view->dirty()) << "the stroke finished before the cancel is still to be saved";
    EXPECT_EQ(view->drawActionList().size(), 1);
}

TEST_F(PaintGLViewTest, UndoRedoAndReplayWithoutAContextDoNothing)
{
    drag({ 20, 30 }, { 220, 130 }, 1.0);
    drag({ 20, 60 }, { 220, 160 }, 2.0);
    view->undo();
    // Both strokes are still there to undo and nothing has moved to the redo side, so the refused
    // undo left the history as it was.
    EXPECT_TRUE(view->canUndo());
    EXPECT_FALSE(view->canRedo());
    EXPECT_TRUE(view->dirty());
    view->playDrawActionList(view->drawActionList(), 0);
    EXPECT_FALSE(view->isDrawActionPlaying());
    // The view was given its own list to replay; a size of 2 shows that the refused replay neither
    // emptied nor doubled it.
    EXPECT_EQ(view->drawActionList().size(), 2);
    EXPECT_TRUE(view->uiImage().isNull());
}

} // namespace
