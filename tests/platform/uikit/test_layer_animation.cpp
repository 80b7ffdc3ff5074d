// Keyed layer animations, the spinner built on them, begin/commit view blocks, transactions and
// the animated shadow properties, all on the manual animation clock.
#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/AnimationMath.h"
#include "platform/uikit/LayerAnimator.h"
#include "platform/uikit/Transaction.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Steps a shared manual clock by hand and compares what a layer presents at chosen moments with
// what its model holds. SetUp puts the clock at 200 and at(t) moves it to 200 + t, so times in the
// tests are offsets from the start of the test. A test adds or triggers animations, moves the
// clock, then reads presentation values. logged() hooks start and stop callbacks into log, so
// their order and count can be compared too. The animator is shared as well, so TearDown demands
// that a test leaves nothing running for the next one.
class LayerAnimations : public testing::Test
{
public:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(200);
    }
    // Runs after the test body, so layers held only by locals there are already gone and have
    // dropped their animations. Anything still counted would carry over into the next test through
    // the shared animator.
    void TearDown() override
    {
        EXPECT_EQ(LayerAnimator::shared().runningCount(), 0) << "nothing left running";
    }
    void at(double t) { AnimationClock::shared().advanceTo(200 + t); }
    // Works on its own copy, so the caller's animation stays without callbacks and can be added
    // again unlogged. The callbacks hold this, so the animation must not outlive the fixture.
    LayerAnimation logged(LayerAnimation a, const std::string &name)
    {
        a.didStart = [this, name] { log.push_back(name + ":start"); };
        a.didStop = [this, name](bool finished) { log.push_back(name + (finished ? ":yes" : ":no")); };
        return a;
    }
    std::vector<std::string> log;
};

qreal degrees(const QTransform &t)
{
    return AnimationMath::decompose(t).angle * 180 / M_PI;
}

} // namespace

TEST_F(LayerAnimations, SpinnerTurnsAQuarterInAQuarterSecondAtFullScale)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 200, 200));
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Kind::WhiteLarge);
    window->addSubview(spinner);
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    // A quarter turn in 0.25 s means one turn a second.
    at(0.25);
    const QTransform t = spinner->layer()->presentationTransform();
    EXPECT_NEAR(degrees(t), 90, 1e-6);
    const AnimationMath::Parts parts = AnimationMath::decompose(t);
    EXPECT_NEAR(parts.sx, 1, 1e-9) << "full scale while turning";
    EXPECT_NEAR(parts.sy, 1, 1e-9);
    EXPECT_TRUE(spinner->transform().isIdentity()) << "the model does not turn";
    // One and a half turns, 540 degrees, which is the same as 180. Half a turn can decompose to
    // plus or minus 180, hence the absolute value.
    at(1.5);
    EXPECT_NEAR(std::abs(degrees(spinner->layer()->presentationTransform())), 180, 1e-6) << "it repeats";
    // Leaving the window removes the animation (the removal tests show didStop(false)); coming
    // back adds it again.
    spinner->removeFromSuperview();
    EXPECT_FALSE(spinner->layer()->hasAnimationForKey(ActivityIndicatorView::kSpinKey));
    EXPECT_TRUE(spinner->layer()->presentationTransform().isIdentity());
    window->addSubview(spinner);
    EXPECT_TRUE(spinner->layer()->hasAnimationForKey(ActivityIndicatorView::kSpinKey));
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden()) << "hides when stopped";
    EXPECT_TRUE(spinner->layer()->animationKeys().isEmpty());
}

TEST_F(LayerAnimations, RemovalStopsUnfinished)
{
    struct Case
    {
        const char *why;
        std::function<void(Layer &)> act;
        // The log right after act, while the layer still lives.
        std::vector<std::string> expected;
    };
    LayerAnimation spin;
    spin.keyPath = LayerAnimation::KeyPath::RotationZ;
    spin.from = 0.0;
    spin.to = 2 * M_PI;
    spin.duration = 1;
    // Endless, so it can't finish by itself: a stop in the log comes from act or from the layer's
    // end, and is reported as unfinished.
    spin.repeatCount = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "removed by key", [](Layer &l) { l.removeAnimationForKey("spin"); }, { "spin:start", "spin:no" } },
        { "all removed", [](Layer &l) { l.removeAllAnimations(); }, { "spin:start", "spin:no" } },
        { "replaced under the same key", [&](Layer &l) { l.addAnimation(spin, "spin"); },
            { "spin:start", "spin:no" } },
        { "another key leaves it running", [&](Layer &l) { l.removeAnimationForKey("other"); },
            { "spin:start" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        log.clear();
        auto layer = std::make_shared<Layer>();
        layer->addAnimation(logged(spin, "spin"), "spin");
        // The clock is not set back between cases. From the second case on it already stands at
        // 200.1, yet the start must be logged all the same.
        at(0.1);
        c.act(*layer);
        // In the replacement case the newcomer is the plain spin without callbacks, so the log
        // shows only the old one's start and stop.
        EXPECT_EQ(log, c.expected);
        layer.reset(); // a dying layer drops what runs, unfinished
    }
    // Looks at the last case, whose act stopped nothing, so "spin:no" can only come from
    // layer.reset(). Keep that case last: after one of the others this check would hold without
    // the layer's end doing anything.
    EXPECT_EQ(log, (std::vector<std::string> { "spin:start", "spin:no" }));
}

TEST_F(LayerAnimations, OpacityFromToRepeatsThenFinishes)
{
    auto layer = std::make_shared<Layer>();
    // Differs from the animated values expected below, so a reading of 0.3 can only be the model.
    layer->setOpacity(0.3);
    LayerAnimation fade;
    fade.keyPath = LayerAnimation::KeyPath::Opacity;
    fade.from = 1.0;
    fade.to = 0.0;
    fade.duration = 0.5;
    // Two and a half runs of 0.5 s take 1.25 s; with the delay of 0.1 the animation ends at 1.35.
    fade.repeatCount = 2.5;
    fade.delay = 0.1;
    layer->addAnimation(logged(fade, "fade"), "fade");
    struct Step
    {
        const char *why;
        double t;
        qreal opacity;
    };
    // Times ascend because the clock only moves forward here. At 0.7, 0.6 s have passed since the
    // delay: one whole run and 0.1 s of the second, a fifth of it, so the opacity is 1 - 0.2 =
    // 0.8.
    const Step steps[] = {
        { "before the delay: the model", 0.05, 0.3 },
        { "a quarter into the first run", 0.225, 0.75 },
        { "the second run starts again from the top", 0.7, 0.8 },
        { "a quarter into the third run", 1.225, 0.75 },
        { "after two and a half runs: the model again", 1.4, 0.3 },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        at(s.t);
        EXPECT_NEAR(layer->presentationOpacity(), s.opacity, 1e-9);
    }
    // One start and one stop for the three passes, and ending in the middle of a run still counts
    // as finished.
    EXPECT_EQ(log, (std::vector<std::string> { "fade:start", "fade:yes" }));
    EXPECT_DOUBLE_EQ(layer->opacity(), 0.3);
}

TEST_F(LayerAnimations, BeginCommitBlockAnimatesLikeABlock)
{
    auto v = std::make_shared<View>(QRectF(0, 0, 100, 100));
    bool finished = false;
    View::beginAnimations();
    // Duration, curve and handler are set before the changes they are meant for.
    View::setAnimationDuration(1);
    // Linear, so that half the time gives exactly half the change in the checks below.
    View::setAnimationCurve(ViewAnimationOptionCurveLinear);
    View::setAnimationDidStopHandler([&](bool f) { finished = f; });
    v->setAlpha(0);
    v->layer()->setShadowOpacity(1);
    v->layer()->setShadowOffset(QSizeF(10, 10));
    View::commitAnimations();
    EXPECT_EQ(v->alpha(), 0) << "the model at once";
    at(0.5);
    EXPECT_NEAR(v->layer()->presentationOpacity(), 0.5, 1e-9);
    EXPECT_NEAR(v->layer()->presentationShadowOpacity(), 0.5, 1e-9);
    // Halfway from 0 to 10 is 5, and from -3 to 10 is -3 + 6.5 = 3.5.
    EXPECT_EQ(v->layer()->presentationShadowOffset(), QSizeF(5, 3.5)) << "from the default (0, -3)";
    at(1);
    EXPECT_TRUE(finished);
    View::commitAnimations(); // unbalanced: ignored
    View::setAnimationDuration(5); // outside a begun block: ignored
}

TEST_F(LayerAnimations, TransactionWithoutActionsChangesPlainly)
{
    auto v = std::make_shared<View>(QRectF(0, 0, 100, 100));
    View::animate(1, [&] {
        Transaction::begin();
        Transaction::setDisableActions(true);
        v->setAlpha(0.2);
        Transaction::commit();
        // Still inside the animate block but after the inner commit, so the disabled actions must
        // no longer apply.
        v->setCenter({ 80, 80 });
    });
    // The clock has not moved since the change. An animated alpha would still show its old value,
    // just as the position below still shows the old centre (50, 50) and not (80, 80).
    EXPECT_DOUBLE_EQ(v->layer()->presentationOpacity(), 0.2) << "no action inside the transaction";
    EXPECT_EQ(v->layer()->presentationPosition(), QPointF(50, 50)) << "after it, changes animate again";
    // Past the one second of the move, so that TearDown finds nothing running.
    at(2);
}
