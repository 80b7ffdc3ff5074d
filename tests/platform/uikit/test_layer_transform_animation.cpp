// Explicit 3-D transform and opacity animations on the manual clock: the angle moves (not the
// matrix), fill modes before and after the active time, kept animations, and when didStop runs.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/LayerAnimator.h"
#include "platform/uikit/LayerProjection.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Swings a 200 by 100 layer about its bottom edge in perspective and compares where its points
// land with positions the test works out from its own matrix. flip() builds the animation, at(t)
// moves the manual clock to 500 + t, topMiddle() projects a point through the layer as presented,
// and topMiddleTurnedBy() gives the expected place for an angle. Opacity animations on the same
// layer cover the fill modes. The layer belongs to the fixture and outlives the test body, so
// TearDown removes what a test kept before it counts running animations.
class TransformAnimations : public testing::Test
{
public:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(500);
        layer->setBounds(QRectF(0, 0, 200, 100));
        // The middle of the bottom edge is the hinge. With the position (100, 100) the unturned
        // layer covers (0, 0) to (200, 100) in its parent, so the hinge lies at y = 100.
        layer->setAnchorPoint(QPointF(0.5, 1));
        layer->setPosition(QPointF(100, 100));
        // Perspective: a point at depth z is divided by 1 - z / 500, so points with positive z
        // spread outwards and points with negative z shrink towards the hinge's middle.
        base(3, 2) = -1.0f / 500;
    }
    void TearDown() override
    {
        layer->removeAllAnimations();
        EXPECT_EQ(LayerAnimator::shared().runningCount(), 0) << "nothing left running";
    }
    void at(double t) { AnimationClock::shared().advanceTo(500 + t); }
    // Angles are in radians about the x axis, starting flat at 0. SetUp must have filled base
    // before this copies it, or the turn would have no perspective.
    LayerAnimation flip(double toAngle) const
    {
        LayerAnimation a;
        a.keyPath = LayerAnimation::KeyPath::Transform;
        a.from = 0.0;
        a.to = toAngle;
        a.base = base;
        a.axis = QVector3D(1, 0, 0);
        a.duration = 0.6;
        return a;
    }
    // Where the top edge's middle (or another point) stands, seen through the layer's
    // presentation transform.
    QPointF topMiddle(QPointF point = QPointF(100, 0)) const
    {
        return LayerProjection::project(point, layer->matrixToParent(true));
    }
    // Builds the expected matrix without the layer. QMatrix4x4 multiplies on the right, so a point
    // is first moved by (-100, -100) to put the hinge at the origin, then turned, then moved back.
    // rotate() takes degrees, hence the conversion.
    QPointF topMiddleTurnedBy(double angle, QPointF point = QPointF(100, 0)) const
    {
        QMatrix4x4 m = base;
        m.rotate(float(angle * 180 / M_PI), 1, 0, 0);
        QMatrix4x4 place;
        place.translate(100, 100);
        place *= m;
        place.translate(-100, -100);
        return LayerProjection::project(point, place);
    }

    LayerPtr layer = std::make_shared<Layer>();
    QMatrix4x4 base;
    std::vector<std::string> log;
};

} // namespace

TEST_F(TransformAnimations, HalfWayFromZeroToMinusPiStandsAtMinusAQuarterTurn)
{
    layer->addAnimation(flip(-M_PI), "transformAnimation");
    // A quarter of 0.6 s, so the angle is -45 degrees if it moves evenly.
    at(0.15);
    EXPECT_LT(topMiddle().y(), 100) << "a quarter of the way the top edge is still above the hinge";
    at(0.3);
    // Upright over the hinge and leaning towards the viewer: its top corners spread wider than
    // the hinge (a matrix moved entry by entry would squash them onto it instead).
    const QPointF corner = topMiddle(QPointF(0, 0));
    // At -90 degrees the corner (0, 0) stands at depth 100 and is divided by 0.8: its 100 to the
    // left of the hinge's middle become 125, so x = -25. Turned the other way the divisor would be
    // 1.2 and x about 17, which the check against -20 rules out.
    const QPointF want = topMiddleTurnedBy(-M_PI / 2, QPointF(0, 0));
    EXPECT_NEAR(corner.x(), want.x(), 0.01);
    EXPECT_NEAR(corner.y(), want.y(), 0.01);
    EXPECT_NEAR(corner.y(), 100, 0.01) << "upright over the hinge";
    EXPECT_LT(corner.x(), -20) << "leaning towards the viewer, not away";
    at(0.45);
    EXPECT_GT(topMiddle().y(), 100) << "three quarters of the way it has folded below it";
    // 0.1 s after the end, without a fill mode or a request to keep the animation.
    at(0.7);
    EXPECT_FALSE(layer->hasAnimationForKey("transformAnimation")) << "removed on completion by default";
    EXPECT_EQ(layer->presentationTransform3D(), layer->transform3D()) << "back to the model";
}

TEST_F(TransformAnimations, FillModesOutsideTheActiveTime)
{
    struct Case
    {
        const char *why;
        LayerAnimation::FillMode fill;
        bool removedOnCompletion;
        qreal duringDelay; // opacity 0.3 s into a 0.5 s delay
        qreal afterEnd; // opacity after the end
        bool kept;
    };
    // The model opacity is 1 and the animation runs from 0.2 to 0.8, so a reading tells which of
    // the three values shows. The fill mode decides the delay by itself, but after the end a
    // forwards fill matters only if the animation is also kept.
    const Case cases[] = {
        { "removed: the model value on both sides", LayerAnimation::FillMode::Removed, true, 1, 1, false },
        { "backwards: the from value during the delay", LayerAnimation::FillMode::Backwards, true, 0.2, 1,
            false },
        { "forwards but removed: nothing to hold", LayerAnimation::FillMode::Forwards, true, 1, 1, false },
        { "forwards and kept: the end value stays", LayerAnimation::FillMode::Forwards, false, 1, 0.8, true },
        { "kept without a forwards fill: the model shows", LayerAnimation::FillMode::Backwards, false, 0.2, 1,
            true },
        { "both and kept", LayerAnimation::FillMode::Both, false, 0.2, 0.8, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Sets the clock back, since the case before left it at 501.2.
        AnimationClock::shared().setTime(500);
        LayerAnimation fade;
        fade.keyPath = LayerAnimation::KeyPath::Opacity;
        fade.from = 0.2;
        fade.to = 0.8;
        fade.duration = 0.6;
        // Active from 0.5 to 1.1, so the readings at 0.3, 0.8 and 1.2 fall before, halfway through
        // and after it.
        fade.delay = 0.5;
        fade.fillMode = c.fill;
        fade.removedOnCompletion = c.removedOnCompletion;
        layer->addAnimation(fade, "opacityAnimation");
        at(0.3);
        EXPECT_NEAR(layer->presentationOpacity(), c.duringDelay, 1e-9);
        at(0.8);
        EXPECT_NEAR(layer->presentationOpacity(), 0.5, 1e-9) << "the delay is the begin offset";
        at(1.2);
        EXPECT_NEAR(layer->presentationOpacity(), c.afterEnd, 1e-9);
        EXPECT_EQ(layer->hasAnimationForKey("opacityAnimation"), c.kept);
        // Kept cases still hold their animation here; it has to go before the clock is set back
        // for the next case.
        layer->removeAllAnimations();
        EXPECT_NEAR(layer->presentationOpacity(), 1, 1e-9) << "removal shows the model again";
    }
}

TEST_F(TransformAnimations, AKeptTransformKeepsItsEndAngle)
{
    LayerAnimation a = flip(-M_PI / 3);
    a.fillMode = LayerAnimation::FillMode::Forwards;
    a.removedOnCompletion = false;
    layer->addAnimation(a, "transformAnimation");
    // 0.4 s after the end, so only the forwards fill can still supply the angle.
    at(1);
    EXPECT_TRUE(layer->hasAnimationForKey("transformAnimation"));
    const QPointF want = topMiddleTurnedBy(-M_PI / 3);
    EXPECT_NEAR(topMiddle().x(), want.x(), 0.01);
    EXPECT_NEAR(topMiddle().y(), want.y(), 0.01);
    EXPECT_EQ(LayerAnimator::shared().runningCount(), 0) << "an ended kept animation needs no clock";
}

TEST_F(TransformAnimations, DidStopTellsRemovalFromCompletionAfterTheLastFrame)
{
    LayerAnimation early = flip(-M_PI);
    early.didStop = [this](bool finished) { log.push_back(finished ? "early:yes" : "early:no"); };
    layer->addAnimation(early, "transformAnimation");
    // A third of the way, so the removal below cuts the animation short.
    at(0.2);
    layer->removeAnimationForKey("transformAnimation");
    EXPECT_EQ(log, (std::vector<std::string> { "early:no" }));

    LayerAnimation whole = flip(-M_PI);
    whole.removedOnCompletion = false;
    whole.fillMode = LayerAnimation::FillMode::Forwards;
    whole.didStop = [this](bool finished) {
        // Runs after the last frame: the end angle already shows.
        const QPointF p = topMiddle();
        // Fully folded, the top edge lies at y = 200; flat it is at 0, and halfway, where the last
        // reading before the end stood, at 100. The limit of 150 therefore passes only if the end
        // angle is already in place when the callback runs.
        log.push_back(
            std::string(finished ? "whole:yes" : "whole:no") + (p.y() > 150 ? " folded" : " upright"));
    };
    layer->addAnimation(whole, "transformAnimation");
    // This animation was added at 0.2, so it ends at 0.8: at 0.5 it is halfway and at 0.9 it is
    // over.
    at(0.5);
    EXPECT_EQ(log.size(), 1u) << "not yet";
    at(0.9);
    // The animation is kept, so it is still there to remove, but it has already reported its end.
    // Removing it must not add a "whole:no".
    layer->removeAnimationForKey("transformAnimation");
    EXPECT_EQ(log, (std::vector<std::string> { "early:no", "whole:yes folded" })) << "one didStop each";
}
