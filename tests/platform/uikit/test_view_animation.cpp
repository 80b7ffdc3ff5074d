// Block animations on the manual animation clock: model values at once, presentation values over
// time, completion order and the finished flag.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewAnimator.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

class ViewAnimation : public testing::Test
{
public:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(100);
    }
    void at(double t) { AnimationClock::shared().advanceTo(100 + t); }
    // Makes a completion that writes its name and the finished flag to the log, such as "a:yes".
    // The name is copied because the completion runs after this call has returned, and the fixture
    // has to outlive it because of `this`.
    std::function<void(bool)> record(const std::string &name)
    {
        return [this, name](bool finished) { log.push_back(name + (finished ? ":yes" : ":no")); };
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(ViewAnimation, ModelChangesAtOncePresentationFollowsTheClock)
{
    auto v = std::make_shared<View>(QRectF(0, 0, 100, 100));
    View::animate(
        1.0, 0, ViewAnimationOptionCurveLinear,
        [&] {
            v->setAlpha(0);
            v->setCenter(QPointF(150, 50));
            v->setTransform(QTransform::fromScale(3, 3));
        },
        record("a"));
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->center(), QPointF(150, 50));
    EXPECT_EQ(v->layer()->presentationOpacity(), 1);
    // A quarter of a linear second gives a quarter of each change: opacity 1 - 0.25 = 0.75,
    // position 50 + 0.25 * 100 = 75, scale 1 + 0.25 * 2 = 1.5.
    at(0.25);
    EXPECT_DOUBLE_EQ(v->layer()->presentationOpacity(), 0.75);
    EXPECT_EQ(v->layer()->presentationPosition(), QPointF(75, 50));
    EXPECT_DOUBLE_EQ(v->layer()->presentationTransform().m11(), 1.5);
    EXPECT_TRUE(log.empty());
    at(1.0);
    EXPECT_EQ(log, std::vector<std::string> { "a:yes" });
    EXPECT_EQ(v->layer()->presentationPosition(), QPointF(150, 50));
    // A finished animation also leaves the shared animator, besides having its completion run.
    EXPECT_EQ(ViewAnimator::shared().runningCount(), 0);
}

TEST_F(ViewAnimation, CompletionOrderAndFinishedFlag)
{
    // A script drives the clock and two fresh views, and writes markers of its own between the
    // completions. Comparing the whole log then checks both the order and the flags.
    struct Case
    {
        const char *why;
        std::function<void(ViewAnimation &, View &, View &)> script;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        { "a newer animation of the same property ends the older one with NO, at the end of its block",
            [](ViewAnimation &f, View &v, View &) {
                // Both frames in this case keep the size of 100 x 100, so it is the position that
                // the two animations compete for.
                View::animate(
                    1, [&] { v.setFrame(QRectF(50, 0, 100, 100)); }, f.record("old"));
                f.at(0.3);
                View::animate(
                    1,
                    [&] {
                        v.setFrame(QRectF(0, 50, 100, 100));
                        f.log.push_back("inside new block");
                    },
                    f.record("new"));
                f.at(1.3);
            },
            { "inside new block", "old:no", "new:yes" } },
        { "different properties of one view do not disturb each other",
            [](ViewAnimation &f, View &v, View &) {
                View::animate(
                    1, [&] { v.setAlpha(0.5); }, f.record("alpha"));
                View::animate(
                    0.5, [&] { v.setCenter(QPointF(1, 1)); }, f.record("center"));
                // One step passes both ends, at 0.5 and at 1. The completions still come in the
                // order of those ends and not in the order of starting.
                f.at(2);
            },
            { "center:yes", "alpha:yes" } },
        { "the same property of two views does not disturb each other",
            [](ViewAnimation &f, View &v, View &w) {
                View::animate(
                    1, [&] { v.setAlpha(0); }, f.record("v"));
                View::animate(
                    1, [&] { w.setAlpha(0); }, f.record("w"));
                f.at(1);
            },
            { "v:yes", "w:yes" } },
        { "nested blocks run their own durations",
            [](ViewAnimation &f, View &v, View &w) {
                View::animate(
                    1,
                    [&] {
                        v.setAlpha(0);
                        // Started while the outer block is still running, yet it keeps its own
                        // duration and completion: it ends at 0.5 and the outer one at 1.
                        View::animate(
                            0.5, [&] { w.setAlpha(0); }, f.record("inner"));
                    },
                    f.record("outer"));
                f.at(0.5);
                f.log.push_back("t=0.5");
                f.at(1);
            },
            { "inner:yes", "t=0.5", "outer:yes" } },
        { "two changes of one property in one block make one animation to the last value",
            [](ViewAnimation &f, View &v, View &) {
                View::animate(
                    1,
                    [&] {
                        v.setAlpha(0);
                        // Replaces the target set on the line above without ending an animation,
                        // so the log gets no NO for the first value.
                        v.setAlpha(0.5);
                    },
                    f.record("twice"));
                f.at(1);
                f.log.push_back(v.layer()->presentationOpacity() == 0.5 ? "at 0.5" : "elsewhere");
            },
            { "twice:yes", "at 0.5" } },
        { "a block that changes nothing completes at once with YES",
            [](ViewAnimation &f, View &, View &) {
                // With no animation to wait for, the completion runs before animate returns, hence
                // ahead of "after".
                View::animate(
                    1, [] {}, f.record("empty"));
                f.log.push_back("after");
            },
            { "empty:yes", "after" } },
        { "a plain change cuts the animation short; NO comes on the next tick, not inside the setter",
            [](ViewAnimation &f, View &v, View &) {
                View::animate(
                    1, [&] { v.setAlpha(0); }, f.record("a"));
                // Set outside a block, so it applies at once and ends the running animation. The
                // completion waits for the tick at 0.1, which keeps callbacks from running inside
                // a plain setter.
                v.setAlpha(0.7);
                f.log.push_back("after set");
                f.at(0.1);
            },
            { "after set", "a:no" } },
        { "a change equal to the value on screen animates nothing",
            [](ViewAnimation &f, View &v, View &) {
                View::animate(
                    1, [&] { v.setAlpha(1); }, f.record("same"));
            },
            { "same:yes" } },
        { "a delay holds the old value until it passes",
            [](ViewAnimation &f, View &v, View &) {
                View::animate(
                    1, 0.5, ViewAnimationOptionCurveLinear, [&] { v.setAlpha(0); }, f.record("late"));
                f.at(0.4);
                f.log.push_back(v.layer()->presentationOpacity() == 1 ? "held" : "moved");
                // The delay ends at 0.5, so 1.0 is half-way through the run and the opacity is 1 -
                // 0.5 = 0.5. The end comes at 0.5 + 1 = 1.5.
                f.at(1.0);
                f.log.push_back(v.layer()->presentationOpacity() == 0.5 ? "halfway" : "wrong");
                f.at(1.5);
            },
            { "held", "halfway", "late:yes" } },
        { "performWithoutAnimation inside a block applies at once",
            [](ViewAnimation &f, View &v, View &) {
                // The inner call takes the change out of the animation, so the block counts as
                // empty and completes at once, as in the empty case above.
                View::animate(
                    1, [&] { View::performWithoutAnimation([&] { v.setAlpha(0.2); }); }, f.record("b"));
                f.log.push_back(v.layer()->presentationOpacity() == 0.2 ? "immediate" : "animated");
            },
            { "b:yes", "immediate" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        log.clear();
        // The scripts and the drain move the clock on, so it is set back to 100 for at() to mean
        // the same times in each case.
        AnimationClock::shared().setTime(100);
        auto v = std::make_shared<View>(QRectF(0, 0, 100, 100));
        auto w = std::make_shared<View>(QRectF(0, 0, 100, 100));
        c.script(*this, *v, *w);
        EXPECT_EQ(log, c.expected);
        // Runs leftover animations to their end while both views still exist. What they log comes
        // after the comparison and is cleared before the next case.
        at(100); // drain
    }
}

TEST_F(ViewAnimation, ViewGoingAwayEndsItsAnimationUnfinished)
{
    auto v = std::make_shared<View>(QRectF(0, 0, 100, 100));
    View::animate(
        1, [&] { v->setAlpha(0); }, record("gone"));
    // The test holds the view's one shared pointer, so this destroys it in mid-animation. The
    // completion must still run, with NO, and not be lost with the view.
    v.reset();
    at(0.1);
    EXPECT_EQ(log, std::vector<std::string> { "gone:no" });
}

TEST_F(ViewAnimation, CompletionMayStartTheNextAnimation)
{
    auto v = std::make_shared<View>(QRectF(0, 0, 100, 100));
    View::animate(
        1, [&] { v->setAlpha(0); },
        [&](bool) {
            log.push_back("first");
            // Starts an animation while the tick at 1 is still handing out completions. The new
            // run counts from that tick, so the opacity is still 0 there and the end comes at 2.
            View::animate(
                1, [&] { v->setAlpha(1); }, record("second"));
        });
    at(1);
    EXPECT_EQ(log, std::vector<std::string> { "first" });
    EXPECT_EQ(v->layer()->presentationOpacity(), 0);
    at(2);
    EXPECT_EQ(log, (std::vector<std::string> { "first", "second:yes" }));
}

TEST_F(ViewAnimation, RotationKeepsItsScaleAtEveryTick)
{
    struct Case
    {
        const char *why;
        QTransform from, to;
        qreal scale; // |x axis| and |y axis| expected at every tick
    };
    // Both ends of a case have the same scale, so the axes must keep that length all the way.
    // Blending the elements of a quarter turn half-way gives the x axis (0.5, 0.5), whose length
    // is about 0.71.
    const Case cases[] = {
        { "a quarter turn: an element-wise blend shrinks it to 0.71 half-way", QTransform(),
            QTransform().rotate(90), 1 },
        { "a turn with a zoom keeps the zoom on the straight line between", QTransform::fromScale(2, 2),
            QTransform().rotate(-135).scale(2, 2), 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto v = std::make_shared<View>(QRectF(0, 0, 100, 100));
        View::performWithoutAnimation([&] { v->setTransform(c.from); });
        View::animate(1.0, 0, ViewAnimationOptionCurveLinear, [&] { v->setTransform(c.to); });
        // Ticks 1 to 9 leave out both ends, where even an element-wise blend would have the right
        // lengths.
        for (int tick = 1; tick < 10; ++tick) {
            at(tick / 10.0);
            const QTransform t = v->layer()->presentationTransform();
            // (m11, m12) is where the transform sends the unit x axis and (m21, m22) the unit y
            // axis, so the two lengths are the scales along them, whatever the angle.
            EXPECT_NEAR(std::hypot(t.m11(), t.m12()), c.scale, 1e-9) << "tick " << tick;
            EXPECT_NEAR(std::hypot(t.m21(), t.m22()), c.scale, 1e-9) << "tick " << tick;
        }
        at(1.0);
        const QTransform end = v->layer()->presentationTransform();
        // Lengths say nothing about direction, so the end is compared element by element, signs
        // included. The tolerance allows for rounding in the rotation's sines and cosines.
        for (const auto &[got, want] : { std::pair { end.m11(), c.to.m11() }, { end.m12(), c.to.m12() },
                 { end.m21(), c.to.m21() }, { end.m22(), c.to.m22() } })
            EXPECT_NEAR(got, want, 1e-9);
        AnimationClock::shared().setTime(100);
    }
}
