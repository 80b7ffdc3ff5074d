// The host widget turns touch pad pinches (native gesture events) into the synthetic pinch and
// wheel phases into scroll phases, so a touch pad zooms and coasts a scroll view.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Drives a HostWidget with synthetic Qt events and checks what the ScrollView inside it does. The
// test delegate names the view to zoom and counts the callbacks, so a test can tell one gesture
// from several. Both senders deliver at (150, 100), the middle of the 300 x 200 host, where the
// scroll view lies. The animation clock is shared and set by hand, so a test moves time itself
// before it sends the next event.
struct Zoomer : ScrollViewDelegate
{
    View *target = nullptr;
    int began = 0, ended = 0, decelerating = 0;
    View *viewForZoomingInScrollView(ScrollView *) override { return target; }
    void scrollViewWillBeginZooming(ScrollView *, View *) override { ++began; }
    void scrollViewDidEndZooming(ScrollView *, View *, qreal) override { ++ended; }
    void scrollViewWillBeginDecelerating(ScrollView *) override { ++decelerating; }
};

void sendGesture(HostWidget &host, Qt::NativeGestureType type, qreal value)
{
    const QPointF at(150, 100);
    // The 2 is the finger count. sendEvent runs the handlers before it returns, so an event on the
    // stack is enough.
    QNativeGestureEvent e(
        type, QPointingDevice::primaryPointingDevice(), 2, at, at, host.mapToGlobal(at), value, {});
    QApplication::sendEvent(&host, &e);
}

void sendWheel(HostWidget &host, int dy, Qt::ScrollPhase phase)
{
    const QPointF at(150, 100);
    // The first delta is in pixels, the second in eighths of a degree: dy -30 gives an angle delta
    // of -240.
    QWheelEvent e(at, host.mapToGlobal(at), QPoint(0, dy), QPoint(0, dy * 8), Qt::NoButton, Qt::NoModifier,
        phase, false);
    QApplication::sendEvent(&host, &e);
}

} // namespace

TEST(HostWidgetGestures, TouchPadPinchZoomsTheScrollViewUnderThePointer)
{
    AnimationClock::shared().setManual(true);
    AnimationClock::shared().advanceTo(500);
    HostWidget host;
    host.resize(300, 200);
    auto scroll = std::make_shared<ScrollView>(QRectF(0, 0, 300, 200));
    auto page = std::make_shared<View>(QRectF(0, 0, 600, 400));
    scroll->addSubview(page);
    scroll->setContentSize(page->bounds().size());
    // The limit of 4 leaves room above the expected 1.5, so clamping cannot shape the result.
    scroll->setMaximumZoomScale(4);
    Zoomer zoomer;
    zoomer.target = page.get();
    scroll->setDelegate(&zoomer);
    host.window()->addSubview(scroll);

    sendGesture(host, Qt::BeginNativeGesture, 0);
    sendGesture(host, Qt::ZoomNativeGesture, 0.25);
    // Values are increments on the current scale, so they multiply: 1 x 1.25 x 1.2 = 1.5, where
    // adding them would give 1.45.
    sendGesture(host, Qt::ZoomNativeGesture, 0.2); // 1.25 x 1.2
    sendGesture(host, Qt::EndNativeGesture, 0);
    EXPECT_NEAR(scroll->zoomScale(), 1.5, 1e-6);
    EXPECT_EQ(zoomer.began, 1);
    EXPECT_EQ(zoomer.ended, 1);
    // The scroll view is declared before the delegate and so outlives it; clearing the pointer
    // keeps it from dangling.
    scroll->setDelegate(nullptr);
}

TEST(HostWidgetGestures, MomentumPhaseOfATouchPadScrollStartsDeceleration)
{
    AnimationClock::shared().setManual(true);
    double t = 600;
    AnimationClock::shared().advanceTo(t);
    HostWidget host;
    host.resize(300, 200);
    auto scroll = std::make_shared<ScrollView>(QRectF(0, 0, 300, 200));
    // With 4800 points to scroll, the 90 points sent by the drag stay far from the end.
    scroll->setContentSize({ 300, 5000 });
    Zoomer delegate;
    scroll->setDelegate(&delegate);
    host.window()->addSubview(scroll);
    for (Qt::ScrollPhase phase : { Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollUpdate, Qt::ScrollEnd }) {
        // Samples 16 ms apart give the drag a speed: 30 pixels in 0.016 s is 1875 a second.
        AnimationClock::shared().advanceTo(t += 0.016);
        sendWheel(host, phase == Qt::ScrollEnd ? 0 : -30, phase);
    }
    AnimationClock::shared().advanceTo(t += 0.016);
    // The fingers have already lifted with ScrollEnd; it is the momentum phase that must show up
    // as one deceleration.
    sendWheel(host, -20, Qt::ScrollMomentum);
    EXPECT_EQ(delegate.decelerating, 1);
    EXPECT_TRUE(scroll->isDecelerating());
    scroll->stopDeceleration();
    scroll->setDelegate(nullptr);
}
