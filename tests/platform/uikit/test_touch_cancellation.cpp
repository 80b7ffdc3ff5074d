// Every touch sequence ends: a view that leaves the window or hides, a modal that opens over the
// window and a host window that loses activation each end the touches in flight with exactly one
// touches-cancelled, and the sequence's recognizers go back to Possible; the others of the
// sequence go on, also when a recognizer's own action took the touched view away.
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Counts the calls instead of setting flags, so a test can tell exactly one cancellation from two.
class Probe : public View
{
public:
    using View::View;
    int began = 0, ended = 0, cancelled = 0;
    void touchesBegan(const TouchSet &, Event &) override { ++began; }
    void touchesEnded(const TouchSet &, Event &) override { ++ended; }
    void touchesCancelled(const TouchSet &, Event &) override { ++cancelled; }
};

} // namespace

TEST(TouchCancellation, EachWayOutEndsTheSequenceOnce)
{
    struct Stage
    {
        HostWidget host;
        std::shared_ptr<View> parent;
        std::shared_ptr<Probe> probe;
        // A second window, apart from the host's, for the case that moves the probe. The stage
        // owns it, so it is still alive when the probe arrives there.
        std::shared_ptr<Window> other = std::make_shared<Window>(QRectF(0, 0, 50, 50));
    };
    // `interrupt` runs twice per case, so it must bear repeating: by the second call the view is
    // already removed or hidden, and the overlays have been closed.
    struct Case
    {
        const char *why;
        std::function<void(Stage &)> interrupt;
    };
    const Case cases[] = {
        { "the touched view leaves the window", [](Stage &s) { s.probe->removeFromSuperview(); } },
        { "an ancestor of the touched view leaves the window",
            [](Stage &s) { s.parent->removeFromSuperview(); } },
        { "the touched view hides", [](Stage &s) { s.probe->setHidden(true); } },
        { "an ancestor of the touched view hides", [](Stage &s) { s.parent->setHidden(true); } },
        { "the touched view moves to another window", [](Stage &s) { s.other->addSubview(s.probe); } },
        { "an alert opens",
            [](Stage &s) {
                auto alert = AlertController::alertControllerWithTitle("Title", "Message");
                // A failed assertion returns from this lambda alone. The test body then goes on to
                // its own checks, which report the missing cancellation.
                ASSERT_TRUE(alert->showInWindow(s.host.window()));
                // Closed again at once: opening is what cancels the touches, and the second run
                // then starts without an alert on the window.
                alert->dismissWithButtonIndex(-1);
            } },
        { "a menu opens",
            [](Stage &s) {
                auto menu = std::make_shared<PopupMenu>(QList<PopupMenu::Item> { { "One", {} } });
                ASSERT_TRUE(menu->showAtPoint(QPointF(150, 150), s.host.window()));
                menu->closeWithItemIndex(-1);
            } },
        { "a popover opens",
            [](Stage &s) {
                auto pop = std::make_shared<Popover>(std::make_shared<View>(QRectF(0, 0, 80, 40)));
                pop->presentFromRect(
                    QRectF(150, 150, 10, 10), s.host.window(), PopoverArrowDirectionAny, false);
                // The clock is manual and this test does not advance it, so the popover is
                // dismissed without an animation that would have to wait for a tick.
                pop->dismissPopoverAnimated(false);
            } },
        { "the host window loses activation",
            [](Stage &s) {
                // The host is not shown, so it is not the active window when this event reaches
                // it. sendEvent delivers before it returns, so the cancellation can be checked
                // straight away without an event loop.
                QEvent change(QEvent::ActivationChange);
                QCoreApplication::sendEvent(&s.host, &change);
            } },
    };
    AnimationClock::shared().setManual(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.host.resize(300, 300);
        s.parent = std::make_shared<View>(QRectF(0, 0, 300, 300));
        s.probe = std::make_shared<Probe>(QRectF(10, 10, 100, 100));
        s.host.window()->addSubview(s.parent);
        s.parent->addSubview(s.probe);
        auto pan = std::make_shared<PanGestureRecognizer>();
        // Without this the pan would itself cancel the probe's touches when it begins, and the
        // count of 1 below would no longer come from the interruption.
        pan->setCancelsTouchesInView(false);
        int panCancelled = 0;
        // The action also runs for Began, which adds 0; the comparison adds 1 for Cancelled alone.
        // The state has to be read here, because the recognizer is back at Possible once the
        // interruption returns.
        pan->addTarget(
            [&](GestureRecognizer &g) { panCancelled += g.state() == GestureRecognizer::State::Cancelled; });
        s.probe->addGestureRecognizer(pan);

        Window *w = s.host.window();
        const int id = w->beginTouch(QPointF(20, 20), 1.0);
        // Forty points of travel take the pan to Began, so the interruption meets both a touched
        // view and a recognizer that has something to cancel.
        w->moveTouch(id, QPointF(60, 20), 1.1);
        ASSERT_EQ(pan->state(), GestureRecognizer::State::Began);
        c.interrupt(s);
        EXPECT_EQ(s.probe->cancelled, 1);
        EXPECT_EQ(panCancelled, 1);
        EXPECT_EQ(pan->state(), GestureRecognizer::State::Possible) << "ready for the next sequence";
        // The release that may still come reaches nobody, and a second interruption cancels nothing.
        w->endTouch(id, QPointF(60, 20), 1.2);
        c.interrupt(s);
        EXPECT_EQ(s.probe->cancelled, 1);
        EXPECT_EQ(s.probe->ended, 0);
        EXPECT_EQ(panCancelled, 1);
    }
}

// Goes through the same leaving and hiding as the cases above, but with views that the touch at
// (20, 20) does not meet. The single touches-ended at the end shows that the sequence lived on.
TEST(TouchCancellation, UntouchedViewsLeavingOrHidingCancelNothing)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 300, 300));
    auto touched = std::make_shared<Probe>(QRectF(0, 0, 100, 100));
    auto other = std::make_shared<Probe>(QRectF(150, 150, 100, 100));
    auto third = std::make_shared<Probe>(QRectF(150, 0, 100, 100));
    window->addSubview(touched);
    window->addSubview(other);
    window->addSubview(third);
    const int id = window->beginTouch(QPointF(20, 20), 1.0);
    other->removeFromSuperview();
    third->setHidden(true);
    window->endTouch(id, QPointF(20, 20), 1.1);
    EXPECT_EQ(touched->cancelled, 0);
    EXPECT_EQ(touched->ended, 1);
}

TEST(TouchCancellation, AlertOpenedByTheReleaseLeavesThatSequenceEnded)
{
    // A button's action runs at touch-up: the overlay it opens finds the sequence already over.
    auto window = std::make_shared<Window>(QRectF(0, 0, 300, 300));
    // Opens and dismisses the alert from inside the touch-up handler, while the window is still
    // delivering the release. The ending is counted first, so a wrong cancellation would show up
    // beside it as a second count.
    struct Opener : Probe
    {
        using Probe::Probe;
        void touchesEnded(const TouchSet &t, Event &e) override
        {
            Probe::touchesEnded(t, e);
            auto alert = AlertController::alertControllerWithTitle("Title", {});
            alert->showInWindow(window());
            alert->dismissWithButtonIndex(-1);
        }
    };
    auto opener = std::make_shared<Opener>(QRectF(0, 0, 100, 100));
    window->addSubview(opener);
    // The inner call has to return the touch id before endTouch can run, so the touch begins and
    // ends in this one statement.
    window->endTouch(window->beginTouch(QPointF(20, 20), 1.0), QPointF(20, 20), 1.1);
    EXPECT_EQ(opener->ended, 1);
    EXPECT_EQ(opener->cancelled, 0);
}

TEST(TouchCancellation, ScrollDragGoesOnWhenTheTouchedContentLeaves)
{
    // A recycled row under the finger ends its own touches; the scroll view keeps the drag.
    AnimationClock::shared().setManual(true);
    auto window = std::make_shared<Window>(QRectF(0, 0, 300, 300));
    auto scroll = std::make_shared<ScrollView>(QRectF(0, 0, 300, 300));
    scroll->setContentSize(QSizeF(300, 3000));
    // Puts the row, at 1100 in the content, at y 100 to 144 in the window, where the touch at y
    // 120 meets it.
    scroll->setContentOffset(QPointF(0, 1000));
    // The row hears the touch at once (a delayed row would never have begun, so nothing to end).
    scroll->setDelaysContentTouches(false);
    auto row = std::make_shared<Probe>(QRectF(0, 1100, 300, 44));
    window->addSubview(scroll);
    scroll->addSubview(row);
    const int id = window->beginTouch(QPointF(100, 120), 1.0);
    // Two moves are needed: the first brings the pan to Began and the second to Changed, which the
    // assertion below expects.
    window->moveTouch(id, QPointF(100, 100), 1.05);
    window->moveTouch(id, QPointF(100, 80), 1.1);
    ASSERT_EQ(scroll->panGestureRecognizer()->state(), GestureRecognizer::State::Changed);
    // Taken before the row leaves. The finger then goes from y 80 up to 40, which raises the
    // offset if the pan still follows the touch.
    const qreal offset = scroll->contentOffset().y();
    row->removeFromSuperview();
    EXPECT_EQ(row->cancelled, 1);
    window->moveTouch(id, QPointF(100, 40), 1.15);
    EXPECT_GT(scroll->contentOffset().y(), offset) << "the drag goes on";
    window->endTouch(id, QPointF(100, 40), 1.2);
    EXPECT_EQ(row->cancelled, 1);
    EXPECT_EQ(row->ended, 0);
    EXPECT_EQ(scroll->panGestureRecognizer()->state(), GestureRecognizer::State::Possible);
}

TEST(TouchCancellation, ARecognizerWhoseActionTakesTheTouchedViewAwayGoesOn)
{
    // A list's row swipe replaces the row's view while the window still hands that move out.
    AnimationClock::shared().setManual(true);
    auto window = std::make_shared<Window>(QRectF(0, 0, 300, 300));
    auto list = std::make_shared<View>(QRectF(0, 0, 300, 300));
    auto row = std::make_shared<Probe>(QRectF(0, 0, 300, 44));
    window->addSubview(list);
    list->addSubview(row);
    // The row's own recognizers come first in the sequence and leave it with the row.
    auto tap = std::make_shared<TapGestureRecognizer>();
    auto rowPan = std::make_shared<PanGestureRecognizer>();
    // One finger cannot start this pan, so it is still waiting when the row is removed and goes
    // away with it.
    rowPan->setMinimumNumberOfTouches(2);
    row->addGestureRecognizer(tap);
    row->addGestureRecognizer(rowPan);
    auto swipe = std::make_shared<PanGestureRecognizer>();
    swipe->setCancelsTouchesInView(false);
    QList<GestureRecognizer::State> states;
    // The row is removed in the middle of handing out the move. That takes two recognizers from
    // ahead of this one in the sequence, so the window must not lose its place: `swipe` must not
    // hear the same move twice, and `listTap` after it must not be skipped.
    swipe->addTarget([&](GestureRecognizer &g) {
        states.append(g.state());
        if (g.state() == GestureRecognizer::State::Began)
            row->removeFromSuperview();
    });
    list->addGestureRecognizer(swipe);
    // And one of the list's own after it.
    auto listTap = std::make_shared<TapGestureRecognizer>();
    list->addGestureRecognizer(listTap);

    const int id = window->beginTouch(QPointF(20, 20), 1.0);
    window->moveTouch(id, QPointF(40, 20), 1.05);
    window->moveTouch(id, QPointF(60, 20), 1.1);
    window->endTouch(id, QPointF(60, 20), 1.15);
    // The exact list matters: one Began shows that the first move was delivered once, and Changed
    // and Ended show that the swipe outlived the row it removed.
    EXPECT_EQ(states,
        (QList<GestureRecognizer::State> { GestureRecognizer::State::Began, GestureRecognizer::State::Changed,
            GestureRecognizer::State::Ended }));
    EXPECT_EQ(row->cancelled, 1);
    EXPECT_EQ(tap->state(), GestureRecognizer::State::Possible);
    EXPECT_EQ(swipe->state(), GestureRecognizer::State::Possible);
    // It stands after the swipe in the sequence, so its return to Possible shows that the end of
    // the sequence reached the recognizers behind the one that removed the row.
    EXPECT_EQ(listTap->state(), GestureRecognizer::State::Possible);
}
