// Arbitration between gesture recognizers, driven by scripted touches on the animation clock.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace ui;

namespace {

// Counts what reaches the view itself after the recognizers had their say.
class TouchCountingView : public View
{
public:
    using View::View;
    // These count calls and not touches, as one call can carry several touches in its set. Tests
    // compare ended with cancelled to see how a touch finished for the view.
    int began = 0, ended = 0, cancelled = 0;
    void touchesBegan(const TouchSet &, Event &) override { ++began; }
    void touchesEnded(const TouchSet &, Event &) override { ++ended; }
    void touchesCancelled(const TouchSet &, Event &) override { ++cancelled; }
};

class Veto : public GestureRecognizerDelegate
{
public:
    bool gestureRecognizerShouldBegin(GestureRecognizer *) override { return false; }
};

// Agrees to any pair of recognizers. The tests set it on the inner pan only, so one side's consent
// is enough for both pans to run.
class Together : public GestureRecognizerDelegate
{
public:
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer *, GestureRecognizer *) override
    {
        return true;
    }
};

// One scripted input step: a finger down, a move, a lift, or the clock moving on.
struct Step
{
    // Wait and LateWait send no input and ignore the point. They differ only in the flag passed to
    // advanceTo, which marks the tick as late.
    enum Kind { Down, Move, Up, Wait, LateWait } kind;
    QPointF point;
    double dt; // seconds after the previous step
};

// A stage: a window with a scroll view (content 2000x2000) holding a 200x200 target view.
struct Stage
{
    // The window holds the scroll view and the scroll view holds the target, so a touch at kIn
    // lands in the target and is also open to recognizers on the scroll view. It is (50, 50) in
    // the target's own coordinates while nothing has scrolled.
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 400, 400));
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(QRectF(0, 0, 400, 400));
    std::shared_ptr<TouchCountingView> target = std::make_shared<TouchCountingView>(QRectF(50, 50, 200, 200));
    // Keys look like "tap:ended". A recognizer that calls its action several times in one state,
    // as a pan does while changing, raises the same entry each time.
    std::map<std::string, int> fired; // actions per recognizer name and state
    // Kept between calls of run, so a second script on the same Stage goes on from where the first
    // one stopped.
    double time = 100;
    int touch = 0;

    Stage()
    {
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().advanceTo(time);
        scroll->setContentSize(QSizeF(2000, 2000));
        window->addSubview(scroll);
        scroll->addSubview(target);
    }
    // Makes a recognizer whose action records its name and state in `fired`, and attaches it to
    // the target unless another view is given. The action captures `this`, so the Stage must not
    // move while its recognizers are in use.
    template <class R> std::shared_ptr<R> add(const std::string &name, View *on = nullptr)
    {
        auto r = std::make_shared<R>([this, name](GestureRecognizer &g) {
            // Indexed by the numeric value of State, so the order here has to follow that enum.
            const char *states[] = { "possible", "began", "changed", "ended", "cancelled", "failed" };
            ++fired[name + ":" + states[int(g.state())]];
        });
        (on ? on : target.get())->addGestureRecognizer(r);
        return r;
    }
    void run(const std::vector<Step> &steps)
    {
        for (const Step &s : steps) {
            // The clock moves first and the input follows at the new time, so a delay that runs
            // out during the gap takes effect before the touch is handled. This is how a hold is
            // ended by a lift only after the long press has begun.
            time += s.dt;
            // A late wait: the application was busy, its clock ticks again only now.
            AnimationClock::shared().advanceTo(time, s.kind == Step::LateWait);
            switch (s.kind) {
            case Step::Down:
                touch = window->beginTouch(s.point, time);
                break;
            case Step::Move:
                window->moveTouch(touch, s.point, time);
                break;
            case Step::Up:
                window->endTouch(touch, s.point, time);
                break;
            case Step::Wait:
            case Step::LateWait:
                break;
            }
        }
    }
    int count(const std::string &key) const
    {
        // A look-up with find adds no entry, which a const method could not do, and a state that
        // was never reported reads as 0.
        auto it = fired.find(key);
        return it == fired.end() ? 0 : it->second;
    }
};

const QPointF kIn(100, 100);

// gapBefore is the time from the previous step to the press, so in `tap() + tap(0.1)` the second
// press comes 0.1 seconds after the first lift.
std::vector<Step> tap(double gapBefore = 0.05)
{
    return { { Step::Down, kIn, gapBefore }, { Step::Up, kIn, 0.08 } };
}
// Joins two scripts in order. The left one is taken by value and extended, so neither operand is
// changed.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Splits the way into equal moves 16 ms apart: 60 points in 5 steps are 12 points each. The last
// move lands on `to` itself, so the lift adds no distance.
std::vector<Step> drag(QPointF to, int steps = 5)
{
    std::vector<Step> out { { Step::Down, kIn, 0.05 } };
    for (int i = 1; i <= steps; ++i)
        out.push_back({ Step::Move, kIn + (to - kIn) * (qreal(i) / steps), 0.016 });
    out.push_back({ Step::Up, to, 0.016 });
    return out;
}

} // namespace

TEST(GestureRecognizer, TapAgainstDoubleTapWithFailureRequirement)
{
    struct Case
    {
        const char *why;
        std::vector<Step> script;
        int singles, doubles;
    };
    // The waits of 0.2 and 0.5 seconds lie on either side of the double-tap window, so the first
    // two cases fix both that the single tap is held back and that it does come.
    const std::vector<Case> cases = {
        { "a lone tap waits out the double-tap window, then fires",
            tap() + std::vector<Step> { { Step::Wait, {}, 0.5 } }, 1, 0 },
        { "a lone tap does not fire while the window is still open",
            tap() + std::vector<Step> { { Step::Wait, {}, 0.2 } }, 0, 0 },
        { "two quick taps are a double tap and the single tap fails", tap() + tap(0.1), 0, 1 },
        { "two taps too far apart in time are two single taps",
            tap() + std::vector<Step> { { Step::Wait, {}, 0.5 } } + tap(0.1)
                + std::vector<Step> { { Step::Wait, {}, 0.5 } },
            2, 0 },
        { "a press held too long is no tap at all",
            { { Step::Down, kIn, 0.05 }, { Step::Wait, {}, 1.0 }, { Step::Up, kIn, 0.01 } }, 0, 0 },
        { "a tap that slides away is no tap",
            { { Step::Down, kIn, 0.05 }, { Step::Move, kIn + QPointF(30, 0), 0.05 },
                { Step::Up, kIn + QPointF(30, 0), 0.05 }, { Step::Wait, {}, 0.5 } },
            0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        auto single = s.add<TapGestureRecognizer>("single");
        auto dbl = s.add<TapGestureRecognizer>("double");
        dbl->setNumberOfTapsRequired(2);
        // Without this requirement the single tap would fire at the first lift, before anyone
        // could know whether a second tap follows.
        single->requireGestureRecognizerToFail(dbl);
        s.run(c.script);
        EXPECT_EQ(s.count("single:ended"), c.singles);
        EXPECT_EQ(s.count("double:ended"), c.doubles);
        EXPECT_EQ(single->state(), GestureRecognizer::State::Possible) << "reset after the gesture";
    }
}

TEST(GestureRecognizer, RecognizedTapCancelsTheViewsTouches)
{
    struct Case
    {
        const char *why;
        bool cancels;
        // Just one of the two is 1 in each case: the view hears either the lift or a cancel, never
        // both for the same touch.
        int ended, cancelled;
    };
    const Case cases[] = {
        { "cancelsTouchesInView: the view hears a cancel instead of the lift", true, 0, 1 },
        { "without it the view sees the whole touch", false, 1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        auto t = s.add<TapGestureRecognizer>("tap");
        t->setCancelsTouchesInView(c.cancels);
        s.run(tap());
        EXPECT_EQ(s.count("tap:ended"), 1);
        EXPECT_EQ(s.target->ended, c.ended);
        EXPECT_EQ(s.target->cancelled, c.cancelled);
    }
}

TEST(GestureRecognizer, ShouldBeginVetoFailsTheGestureAndLeavesTouchesToTheView)
{
    Stage s;
    Veto veto;
    auto t = s.add<TapGestureRecognizer>("tap");
    t->setDelegate(&veto);
    // The wait after the tap gives a late recognition time to show up before the counts are read.
    s.run(tap() + std::vector<Step> { { Step::Wait, {}, 0.5 } });
    EXPECT_EQ(s.count("tap:ended"), 0);
    EXPECT_EQ(s.target->ended, 1);
    EXPECT_EQ(s.target->cancelled, 0);
    // The veto is per attempt: without the delegate the next tap recognizes.
    t->setDelegate(nullptr);
    s.run(tap(0.5));
    EXPECT_EQ(s.count("tap:ended"), 1);
}

TEST(GestureRecognizer, InnerPanAgainstTheScrollViewsPan)
{
    struct Case
    {
        const char *why;
        bool simultaneous;
        bool innerOnScroll; // the inner pan is a second pan on the scroll view's content
        bool scrolls;
    };
    const Case cases[] = {
        { "the nearer pan recognizes first and fails the scroll view's pan", false, false, false },
        { "allowed together, both pans run and the content scrolls", true, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        Together together;
        // This pan sits on the target inside the scroll view, so the same drag is offered to it
        // and to the scroll view's own pan.
        auto inner = s.add<PanGestureRecognizer>("inner");
        if (c.simultaneous)
            inner->setDelegate(&together);
        s.run(drag(kIn + QPointF(0, -60)));
        EXPECT_EQ(s.count("inner:began"), 1);
        EXPECT_EQ(s.count("inner:ended"), 1);
        // Only whether the content moved is compared, since the question here is which pan ran and
        // not how far it went.
        EXPECT_EQ(s.scroll->contentOffset().y() > 0, c.scrolls);
    }
}

TEST(GestureRecognizer, ScrollViewPanFollowsTheDragWithinContent)
{
    struct Case
    {
        const char *why;
        QPointF to;
        QPointF offset;
    };
    // The distance used up in crossing the hysteresis counts as well, so 60 points of drag give an
    // offset of 60 and not a little less. The last case moves 5 points in all, too few to start
    // the pan.
    const Case cases[] = {
        { "dragging up by 60 scrolls down by 60", kIn + QPointF(0, -60), { 0, 60 } },
        { "dragging down at the top cannot scroll past the start", kIn + QPointF(0, 60), { 0, 0 } },
        { "a move inside the hysteresis is no pan", kIn + QPointF(0, -5), { 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.scroll->setBounces(false); // a pull past the start stays at it, not springing back later
        s.run(drag(c.to));
        EXPECT_NEAR(s.scroll->contentOffset().x(), c.offset.x(), 0.01);
        EXPECT_NEAR(s.scroll->contentOffset().y(), c.offset.y(), 0.01);
    }
}

TEST(GestureRecognizer, LongPressAgainstTap)
{
    struct Case
    {
        const char *why;
        double hold;
        int taps, presses;
    };
    const Case cases[] = {
        { "a short press is a tap; the long press fails on lift", 0.1, 1, 0 },
        { "a held press is a long press; the tap fails", 0.8, 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.add<TapGestureRecognizer>("tap");
        s.add<LongPressGestureRecognizer>("press");
        // The wait is a step of its own with the finger down, so the long press begins during it
        // and ends at the lift. That is why both of its counts are expected to be the same.
        s.run({ { Step::Down, kIn, 0.05 }, { Step::Wait, {}, c.hold }, { Step::Up, kIn, 0.01 } });
        EXPECT_EQ(s.count("tap:ended"), c.taps);
        EXPECT_EQ(s.count("press:began"), c.presses);
        EXPECT_EQ(s.count("press:ended"), c.presses);
    }
}

TEST(GestureRecognizer, InputThatWaitedBehindALateTickDecidesBeforeTheLongPressDelay)
{
    for (const bool movedOn : { true, false }) {
        SCOPED_TRACE(movedOn ? "the pointer had moved on while the application was busy: a pan, no long press"
                             : "held still: the long press begins on the next tick");
        Stage s;
        s.add<LongPressGestureRecognizer>("press");
        s.add<PanGestureRecognizer>("pan");
        // The clock is now past the long-press delay, but the tick was marked late, so the press
        // must not have begun on the strength of this tick alone.
        s.run({ { Step::Down, kIn, 0.05 }, { Step::LateWait, {}, 0.9 } });
        if (movedOn) {
            // The moves that waited are handled before the clock ticks again.
            for (int dx = 20; dx <= 60; dx += 20)
                s.window->moveTouch(s.touch, kIn + QPointF(dx, 0), s.time);
        }
        // This is the first ordinary tick after the late one. If the finger has not moved the long
        // press begins here; if the waiting moves have been handled, the pan has already won.
        s.run({ { Step::Wait, {}, 0.016 }, { Step::Up, kIn, 0.01 } });
        EXPECT_EQ(s.count("press:began"), movedOn ? 0 : 1);
        EXPECT_EQ(s.count("pan:began"), movedOn ? 1 : 0);
    }
}

TEST(GestureRecognizer, RunningPanHoldsBackAnOrdinaryLongPress)
{
    Stage s;
    auto press = s.add<LongPressGestureRecognizer>("press", s.scroll.get());
    // With such a wide limit the 30-point drag cannot be what fails the press, which leaves the
    // running pan as the only thing holding it back.
    press->setAllowableMovement(1000);
    // Drag (the scroll view's pan begins), then hold still past the press delay.
    s.run({ { Step::Down, kIn, 0.05 }, { Step::Move, kIn + QPointF(0, -30), 0.05 }, { Step::Wait, {}, 0.8 },
        { Step::Up, kIn + QPointF(0, -30), 0.05 } });
    EXPECT_EQ(s.count("press:began"), 0);
    EXPECT_GT(s.scroll->contentOffset().y(), 0);
}

TEST(GestureRecognizer, DisablingARunningGestureCancelsIt)
{
    Stage s;
    auto pan = s.add<PanGestureRecognizer>("pan");
    // It takes two moves: the first makes the pan begin and the second brings it to Changed.
    s.run({ { Step::Down, kIn, 0.05 }, { Step::Move, kIn + QPointF(20, 0), 0.05 },
        { Step::Move, kIn + QPointF(40, 0), 0.05 } });
    // An ASSERT, because the checks below mean nothing if the pan was not running when it is
    // disabled.
    ASSERT_EQ(pan->state(), GestureRecognizer::State::Changed);
    pan->setEnabled(false);
    // The cancel is reported by setEnabled itself, before any more input arrives. The lift that
    // follows must not be reported as an end.
    EXPECT_EQ(s.count("pan:cancelled"), 1);
    s.run({ { Step::Up, kIn + QPointF(40, 0), 0.05 } });
    EXPECT_EQ(s.count("pan:ended"), 0);
}

TEST(GestureRecognizer, PanTranslationAndVelocity)
{
    Stage s;
    auto pan = s.add<PanGestureRecognizer>("pan");
    QPointF translation, velocity;
    // A second action beside the one Stage added. It overwrites both values on each call, so the
    // last move decides what is checked. Measuring in the window keeps the result independent of
    // any scrolling.
    pan->addTarget([&](GestureRecognizer &) {
        translation = pan->translationInView(s.window.get());
        velocity = pan->velocityInView(s.window.get());
    });
    // 100 points right over 5 moves of 20 ms: 1000 points per second.
    std::vector<Step> script { { Step::Down, kIn, 0.05 } };
    for (int i = 1; i <= 5; ++i)
        script.push_back({ Step::Move, kIn + QPointF(20 * i, 0), 0.02 });
    // The script has no lift, so the values are those of a pan still under way. The translation is
    // the full 100 points from where the finger went down, hysteresis included.
    s.run(script);
    EXPECT_NEAR(translation.x(), 100, 0.01);
    EXPECT_NEAR(velocity.x(), 1000, 1);
    EXPECT_NEAR(velocity.y(), 0, 1e-6);
}

TEST(GestureRecognizer, PinchScalesWithTheFingerSpread)
{
    Stage s;
    auto pinch = s.add<PinchGestureRecognizer>("pinch");
    qreal scale = 0;
    pinch->addTarget([&](GestureRecognizer &) { scale = pinch->scale(); });
    // The touches are sent by hand because run keeps the id of only one finger. Both go down at
    // the same time, 100 points apart.
    double t = s.time;
    const int a = s.window->beginTouch({ 100, 150 }, t);
    const int b = s.window->beginTouch({ 200, 150 }, t);
    s.window->moveTouch(b, { 250, 150 }, t + 0.05); // spread 100 -> 150
    s.window->moveTouch(a, { 50, 150 }, t + 0.1); // spread 200
    EXPECT_EQ(s.count("pinch:began"), 1);
    // 200 / 100, measured from the spread when the fingers went down and not from the 150 reached
    // after the first move.
    EXPECT_NEAR(scale, 2.0, 1e-9);
    s.window->endTouch(a, { 50, 150 }, t + 0.15);
    s.window->endTouch(b, { 250, 150 }, t + 0.15);
    // Two fingers lift, but the gesture ends once, and with both gone the recognizer is ready for
    // the next one.
    EXPECT_EQ(s.count("pinch:ended"), 1);
    EXPECT_EQ(pinch->state(), GestureRecognizer::State::Possible);
}
