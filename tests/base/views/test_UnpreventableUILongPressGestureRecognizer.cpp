// A long press that a running scroll-view pan cannot hold back, against an ordinary one.
#include "base/views/UnpreventableUILongPressGestureRecognizer.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

// One touch feeds both the scroll view's pan and the long press. It first moves far enough to
// start the pan, then rests long enough for a long press, so only the pan can make the two cases
// differ.
TEST(UnpreventableUILongPressGestureRecognizer, BeginsWhileTheScrollViewPans)
{
    struct Case
    {
        const char *why;
        bool unpreventable;
        int began;
    };
    const Case cases[] = {
        { "an ordinary long press is held back by the running pan", false, 0 },
        { "the unpreventable one begins all the same", true, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        AnimationClock::shared().setManual(true);
        // The touch times and the clock are advanced from this one value, so both follow the same
        // time.
        double t = 50;
        AnimationClock::shared().advanceTo(t);
        auto window = std::make_shared<Window>(QRectF(0, 0, 400, 400));
        auto scroll = std::make_shared<ScrollView>(QRectF(0, 0, 400, 400));
        scroll->setContentSize({ 400, 2000 });
        window->addSubview(scroll);
        int began = 0;
        // The handler may be called for several states, so only the change to Began is counted.
        auto count = [&](GestureRecognizer &g) { began += g.state() == GestureRecognizer::State::Began; };
        std::shared_ptr<LongPressGestureRecognizer> press;
        if (c.unpreventable)
            press = std::make_shared<UnpreventableUILongPressGestureRecognizer>(count);
        else
            press = std::make_shared<LongPressGestureRecognizer>(count);
        // The finger moves 30 points. Without this wide allowance the press could fail because of
        // the movement itself, not because of the pan.
        press->setAllowableMovement(1000);
        scroll->addGestureRecognizer(press);

        const int id = window->beginTouch({ 200, 200 }, t);
        for (int i = 1; i <= 3; ++i)
            window->moveTouch(id, { 200, 200 - 10.0 * i }, t += 0.02);
        ASSERT_GT(scroll->contentOffset().y(), 0) << "the pan runs";
        // With the three moves of 0.02 this makes 0.86 seconds since the touch began.
        AnimationClock::shared().advanceTo(t += 0.8);
        window->endTouch(id, { 200, 170 }, t += 0.02);
        EXPECT_EQ(began, c.began);
    }
}
