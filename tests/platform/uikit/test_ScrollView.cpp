// Scrolling and zooming of the scroll view: offsets stay in range, zoom keeps the pointed content.
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Puts a 400 by 300 scroll view over a 1000 by 1400 page in a window and checks how wheel events,
// direct offsets and insets move it. Wheel events enter at the window in window coordinates; with
// Command held they zoom about the pointer, without it they scroll. A scroll or zoom ends in an
// offset kept within the content, and the delegate below counts the calls it hears. The delegate
// also names the view to be zoomed, so it must be attached before a test zooms. Tests build a
// fresh stage for themselves or for each row.
class Zoomer : public ScrollViewDelegate
{
public:
    // Not owned: the stage keeps the page alive for as long as this pointer is used.
    View *zoomView = nullptr;
    int scrolls = 0, zooms = 0;
    View *viewForZoomingInScrollView(ScrollView *) override { return zoomView; }
    void scrollViewDidScroll(ScrollView *) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView *) override { ++zooms; }
};

// The view sits at (100, 50), away from the window's corner, so mixing up window and view
// coordinates shows. At scale 1 the offsets reach from (0, 0) to (600, 1100), content less view.
struct Stage
{
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(QRectF(100, 50, 400, 300));
    std::shared_ptr<View> page = std::make_shared<View>(QRectF(0, 0, 1000, 1400));
    Zoomer delegate;
    Stage()
    {
        window->addSubview(scroll);
        scroll->addSubview(page);
        scroll->setContentSize(page->bounds().size());
        scroll->setMinimumZoomScale(0.25);
        scroll->setMaximumZoomScale(8);
        delegate.zoomView = page.get();
        scroll->setDelegate(&delegate);
    }
    // Runs before the members are destroyed, so the view lets go of the delegate while both still
    // exist.
    ~Stage() { scroll->setDelegate(nullptr); }
};

} // namespace

TEST(ScrollView, WheelZoomKeepsThePointUnderThePointer)
{
    struct Case
    {
        const char *why;
        QPointF startOffset;
        qreal startScale;
        QPointF pointer; // window coordinates
        qreal wheel; // Command-wheel delta in points
    };
    // The view covers x 100 to 500 and y 50 to 350 of the window, so (300, 200) is its middle and
    // (480, 330) lies 20 points from the bottom right corner.
    const Case cases[] = {
        { "zoom in at the middle", { 200, 300 }, 1, { 300, 200 }, 120 },
        { "zoom out near a corner of the visible area", { 400, 500 }, 2, { 480, 330 }, -100 },
        { "zoom in from a small scale at the top-left edge", { 0, 0 }, 0.5, { 110, 60 }, 300 },
        { "many small steps, as a touch pad sends them", { 250, 250 }, 1.3, { 260, 240 }, 7 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        // The scale comes first: an offset is measured in zoomed content, so its range and meaning
        // depend on it.
        s.scroll->setZoomScale(c.startScale);
        s.scroll->setContentOffset(c.startOffset);
        // Taken once before the wheel turns, so errors from repeated steps add up against it.
        const QPointF before = s.page->convertPointFrom(c.pointer, nullptr);
        // The delta of 7 marks the touch pad row, which sends ten events instead of one.
        for (int i = 0; i < (c.wheel == 7 ? 10 : 1); ++i)
            ASSERT_TRUE(
                s.window->sendScrollWheel(c.pointer, QPointF(0, c.wheel), true, 1.0, KeyModifierCommand));
        EXPECT_NE(s.scroll->zoomScale(), c.startScale);
        const QPointF after = s.page->convertPointFrom(c.pointer, nullptr);
        EXPECT_NEAR(after.x(), before.x(), 0.5);
        EXPECT_NEAR(after.y(), before.y(), 0.5);
        // The content size grows with the zoom; the page's 1000 points are its width at scale 1.
        EXPECT_NEAR(s.scroll->contentSize().width(), 1000 * s.scroll->zoomScale(), 1e-6);
        EXPECT_GT(s.delegate.zooms, 0);
    }
}

TEST(ScrollView, ZoomStaysWithinLimits)
{
    Stage s;
    s.window->sendScrollWheel({ 300, 200 }, { 0, 5000 }, true, 1.0, KeyModifierCommand);
    EXPECT_DOUBLE_EQ(s.scroll->zoomScale(), 8);
    // The page point under the pointer is (200, 150). At scale 0.25 it would sit at (50, 37.5), so
    // holding it there would take an offset of (-150, -112.5). Keeping the offset in the content
    // wins over keeping the point, which gives (0, 0).
    s.window->sendScrollWheel({ 300, 200 }, { 0, -50000 }, true, 1.0, KeyModifierCommand);
    EXPECT_DOUBLE_EQ(s.scroll->zoomScale(), 0.25);
    // Zoomed out below the bounds, the content cannot be scrolled at all.
    EXPECT_EQ(s.scroll->contentOffset(), QPointF(0, 0));
}

TEST(ScrollView, WheelScrollsWithinContentAndPassesOnAtTheEdge)
{
    struct Case
    {
        const char *why;
        QPointF start, delta, offset;
        bool consumed;
    };
    // The offset moves against the delta. From 1000 a delta of -500 asks for 1500 and stops at
    // 1400 - 300 = 1100; the event still counts as used because the view moved. Where nothing can
    // move, the window reports it as not used.
    const Case cases[] = {
        { "a wheel turn down moves the content up", { 0, 0 }, { 0, -100 }, { 0, 100 }, true },
        { "it stops at the end of the content", { 0, 1000 }, { 0, -500 }, { 0, 1100 }, true },
        { "at the top a turn up has nothing to scroll", { 0, 0 }, { 0, 40 }, { 0, 0 }, false },
        { "sideways within the width", { 0, 0 }, { -300, 0 }, { 300, 0 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.scroll->setContentOffset(c.start);
        EXPECT_EQ(s.window->sendScrollWheel({ 300, 200 }, c.delta, true, 1.0), c.consumed);
        EXPECT_EQ(s.scroll->contentOffset(), c.offset);
    }
}

TEST(ScrollView, InsetsWidenTheReachableOffsets)
{
    Stage s;
    // The order is top, left, bottom, right. The lower limits become -left and -top; the upper
    // ones grow by right and bottom, giving 640 and 1130.
    s.scroll->setContentInset({ 20, 10, 30, 40 });
    EXPECT_EQ(s.scroll->minimumContentOffset(), QPointF(-10, -20));
    EXPECT_EQ(s.scroll->maximumContentOffset(), QPointF(1000 + 40 - 400, 1400 + 30 - 300));
    EXPECT_EQ(s.scroll->clampedOffset({ -100, 5000 }), QPointF(-10, 1130));
}

TEST(ScrollView, DestroyedDelegateIsNeverCalled)
{
    Stage stage;
    {
        Zoomer gone;
        // Takes the place of the stage's own delegate, which hears nothing from here on.
        stage.scroll->setDelegate(&gone);
        stage.scroll->setContentOffset(QPointF(0, 10));
        EXPECT_EQ(gone.scrolls, 1);
    } // destroyed without unhooking itself
    // The test does not reset the pointer, so the delegate's own destruction must have cleared it
    // in the view.
    EXPECT_EQ(stage.scroll->delegate(), nullptr);
    stage.scroll->setContentOffset(QPointF(0, 20)); // would call into freed memory
    EXPECT_EQ(stage.scroll->contentOffset(), QPointF(0, 20));
}
