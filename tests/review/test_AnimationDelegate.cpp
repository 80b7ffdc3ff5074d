// The flip driver on the animation clock, read back from the layers' presentation values (what the
// renderer would draw): an automatic flip and its shade, controlled steps, the release under
// gravity, resets, the stack after a flip, and the horizontal type.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Layer.h"
#include "review/AnimationDelegate.h"
#include "review/AnimationFrame.h"
#include "review/FlipView.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr qreal kW = 200, kH = 100;

QImage solidPicture(const QColor &colour)
{
    QImage image(int(kW), int(kH), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Tests build a view and driver, start or feed the driver, then move time with wait() and read
// presentation values. The clock is manual, so a flip advances only through those waits.
class FlipDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(time);
    }
    // A view of `frames` frames (the first printed at the bottom) and a driver over it.
    void build(int sequenceType, int frames = 2, int type = 0)
    {
        view = std::make_shared<FlipView>(type, QRectF(0, 0, kW, kH));
        // Four colours, so frames must be from 1 to 4: more would index past the array, and none
        // would leave first() below without a frame.
        const QColor colours[] = { Qt::red, Qt::blue, Qt::green, Qt::yellow };
        for (int i = 0; i < frames; ++i)
            view->printText(QString(), solidPicture(colours[i]), QColor(), QColor());
        driver = std::make_shared<AnimationDelegate>(sequenceType, 1);
        driver->setTransformView(view.get());
        driver->setRepeat(false);
        // Remembered now because a completed flip reorders the stack. With two frames, the bottom
        // one is the frame that a completed flip makes current.
        bottomAtStart = view->imageStackArray().first().get();
        currentAtStart = view->currentFrame();
    }
    void wait(double seconds)
    {
        // Time accumulates: three waits of 0.15 end 0.45 s after the start.
        time += seconds;
        ui::AnimationClock::shared().advanceTo(time);
    }
    // The current frame's half that folds forward (top) or backward (bottom), as drawn.
    ui::Layer &half(int direction = 1) const
    {
        // Reads the frame that was current at build time, not the view's present one, so a half
        // can still be inspected after its flip has completed.
        return *currentAtStart->animationImages().at(direction == 2 ? 0 : 1);
    }
    // The progress (0 to 10) the drawn forward half stands at, from its turn about x.
    qreal shownProgress(int direction = 1) const
    {
        const QMatrix4x4 m = half(direction).presentationTransform3D();
        // For a turn about x, m(1, 1) is the cosine and m(2, 1) the sine, so atan2 gives the
        // signed angle. Half a turn (pi) counts as 10, so pi / 2 gives 5; abs makes both
        // directions count upwards.
        const qreal angle = std::atan2(m(2, 1), m(1, 1));
        return std::abs(angle) * 10 / M_PI;
    }
    qreal shade(int face, int direction = 1) const
    {
        return half(direction).sublayers().at(face)->presentationOpacity();
    }

    double time = 80;
    std::shared_ptr<FlipView> view;
    std::shared_ptr<AnimationDelegate> driver;
    AnimationFrame *bottomAtStart = nullptr;
    AnimationFrame *currentAtStart = nullptr;
};

} // namespace

TEST_F(FlipDriverTest, AnAutomaticFlipTurnsInOneAnimationWithItsShadeAndRotatesTheStack)
{
    build(0);
    ASSERT_TRUE(driver->startAnimation(1));
    EXPECT_FALSE(driver->startAnimation(1)) << "a second start while one runs";
    struct Sample
    {
        double at;
        qreal progress, frontShade, backShade;
    };
    // Linear over 0.6 s; the front darkens to 0.5 over the first half, the back clears after it.
    const Sample samples[] = {
        { 0.15, 2.5, 0.25, 0.5 },
        { 0.15, 5, 0.5, 0.5 },
        { 0.15, 7.5, 0.5, 0.25 },
    };
    // Each row's time is added to the one before, so the third is read at 0.45 s: 0.45 / 0.6 * 10
    // = 7.5. The back shade is then halfway down from 0.5, at 0.25, while the front one stays at
    // 0.5.
    for (const Sample &s : samples) {
        wait(s.at);
        SCOPED_TRACE(s.progress);
        EXPECT_NEAR(shownProgress(), s.progress, 1e-3);
        EXPECT_NEAR(shade(1), s.frontShade, 1e-3);
        EXPECT_NEAR(shade(3), s.backShade, 1e-3);
        EXPECT_EQ(view->currentFrame(), currentAtStart) << "still turning";
    }
    // 0.45 + 0.14 = 0.59 s is just short of the end; the next 0.02 passes it at 0.61.
    wait(0.14);
    EXPECT_EQ(driver->animationState(), 1);
    wait(0.02);
    EXPECT_EQ(driver->animationState(), 0) << "at rest after 0.6 s";
    EXPECT_EQ(view->currentFrame(), bottomAtStart) << "the frame below is current now";
    EXPECT_NEAR(shownProgress(), 0, 1e-6) << "the turned half lies flat again, under it";
    EXPECT_EQ(shade(1), 0);
    EXPECT_EQ(shade(3), 0);
    EXPECT_TRUE(driver->startAnimation(1)) << "idle again";
}

TEST_F(FlipDriverTest, ControlledInputsAreScaledBySensitivityAndStopAtAFullTurn)
{
    struct Case
    {
        const char *why;
        double input;
        qreal progress;
    };
    // In these cases 25 of input is one unit of progress: 200 gives 8 and 250 gives 10, while 400
    // would give 16 and is held at 10. The sign only selects the direction, 2 for negative input.
    const Case cases[] = {
        { "200 at sensitivity 40", 200, 8 },
        { "a drag upwards turns as far", -200, 8 },
        { "250 is a full turn", 250, 10 },
        { "beyond it stays there", 400, 10 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        build(2);
        driver->setLockReset(true); // a finger holds the card
        driver->setTransformValue(c.input, true);
        wait(0.7);
        EXPECT_EQ(driver->value(), c.progress);
        // Direction 2 turns the other half, so that one is read for negative input.
        EXPECT_NEAR(shownProgress(c.input < 0 ? 2 : 1), c.progress, 1e-3);
        EXPECT_EQ(driver->currentDirection(), c.input < 0 ? 2 : 1);
    }
}

TEST_F(FlipDriverTest, AReleaseFallsBackOrCompletesUnderGravity)
{
    struct Case
    {
        const char *why;
        double input, speed;
        bool completes;
        double seconds; // 0: at once, without an animation
    };
    // Inputs 100, 150 and 250 stand at 4, 6 and 10. Without speed, 4 falls back and 6 completes; a
    // speed of 2 carries the card on from 4 and halves the time.
    const Case cases[] = {
        { "at 4 without speed falls back in 0.5 s", 100, 0, false, 0.5 },
        { "at 6 completes", 150, 0, true, 0.5 },
        { "at 4 with speed 2 completes in 0.25 s", 100, 2, true, 0.25 },
        { "at 10 resets at once", 250, 0, true, 0 },
        { "at 0 resets at once", 0, 0, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        build(2);
        driver->setLockReset(true); // a finger holds the card
        driver->setTransformValue(c.input, true);
        wait(0.7);
        EXPECT_EQ(driver->animationState(), 1);
        driver->setLockReset(false);
        driver->endStateWithSpeed(c.speed);
        if (c.seconds > 0) {
            // Looks 0.02 s before and 0.02 s after the expected end, so for 0.5 s the checks fall
            // at 0.48 and 0.52 and pin the duration from both sides.
            wait(c.seconds - 0.02);
            EXPECT_EQ(driver->animationState(), 1) << "still turning";
            const qreal towards = c.completes ? 10 : 0;
            EXPECT_NEAR(shownProgress(), towards, 1.0) << "nearly there";
            wait(0.04);
        }
        EXPECT_EQ(driver->animationState(), 0);
        // Value and drawn angle return to 0 whether the flip completed or not; only the current
        // frame tells the two apart.
        EXPECT_EQ(driver->value(), 0);
        EXPECT_EQ(view->currentFrame(), c.completes ? bottomAtStart : currentAtStart);
        EXPECT_NEAR(shownProgress(), 0, 1e-6);
    }
}

TEST_F(FlipDriverTest, WithoutGravityTheHalfStaysAndWithOneFrameNothingMoves)
{
    build(2);
    driver->setGravity(0);
    driver->setLockReset(true); // a finger holds the card
    driver->setTransformValue(100, true);
    wait(0.7);
    driver->endStateWithSpeed(5);
    // Four times the 0.5 s that a release without speed takes under gravity, so a late movement
    // would show.
    wait(2);
    EXPECT_NEAR(shownProgress(), 4, 1e-3) << "it stays where it was let go";
    EXPECT_EQ(view->currentFrame(), currentAtStart);
    driver->setTransformValue(200, true);
    wait(0.7);
    EXPECT_NEAR(shownProgress(), 8, 1e-3) << "until the next step";

    build(0, 1);
    // With a single frame the start is accepted but nothing turns: after 0.3 s, when a 0.6 s flip
    // would stand at 5, the driver is already at rest.
    EXPECT_TRUE(driver->startAnimation(1));
    wait(0.3);
    EXPECT_EQ(driver->animationState(), 0);
    EXPECT_NEAR(shownProgress(), 0, 1e-6);
    EXPECT_EQ(view->currentFrame(), currentAtStart);
}

TEST_F(FlipDriverTest, AHorizontalViewTurnsItsLeftHalfAboutY)
{
    build(0, 2, 1);
    ASSERT_TRUE(driver->startAnimation(1));
    wait(0.15);
    // shownProgress measures a turn about x and would read 0 here, so the matrix is checked
    // directly. 0.15 of 0.6 s is a quarter of pi: a positive turn about y puts the cosine at (0,
    // 0) and the sine at (0, 2), and leaves (1, 1) at 1.
    const QMatrix4x4 m = half().presentationTransform3D();
    EXPECT_NEAR(m(1, 1), 1, 1e-5) << "y is the axis";
    EXPECT_NEAR(m(0, 0), std::cos(M_PI / 4), 1e-3) << "a quarter of the way round";
    EXPECT_NEAR(m(0, 2), std::sin(M_PI / 4), 1e-3) << "towards +pi";
    wait(0.5);
    EXPECT_EQ(view->currentFrame(), bottomAtStart);
}

TEST_F(FlipDriverTest, TheStackIsRearrangedByDirectionAndStage)
{
    struct Case
    {
        const char *why;
        int frames, direction, stage;
        QList<int> stack; // printed indices, bottom to top, afterwards
        QList<int> layers; // the root layers' order in the view's layer
    };
    // Stage 1 is a start, 2 a fall-back, 3 a completion, and the last index is the current frame
    // on top. With four frames, completing forward takes 3 to the bottom and completing backward
    // takes 0 to the top. A backward start changes only the drawing order: 0 moves to just below 3
    // while the stack stays as it was. With two frames it already lies there.
    const Case cases[] = {
        { "forward completed: the current frame goes to the bottom", 2, 1, 3, { 1, 0 }, { 1, 0 } },
        { "backward completed: the bottom frame comes on top", 2, 2, 3, { 1, 0 }, { 1, 0 } },
        { "two frames: a backward start moves nothing", 2, 2, 1, { 0, 1 }, { 0, 1 } },
        { "four, forward completed", 4, 1, 3, { 3, 0, 1, 2 }, { 3, 0, 1, 2 } },
        { "four, backward completed", 4, 2, 3, { 1, 2, 3, 0 }, { 1, 2, 3, 0 } },
        { "four, a backward start: the bottom frame waits under the current", 4, 2, 1, { 0, 1, 2, 3 },
            { 1, 2, 0, 3 } },
        { "four, a fallen-back forward flip", 4, 1, 2, { 0, 1, 2, 3 }, { 0, 1, 2, 3 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        build(0, c.frames);
        // A copy, so the printed order survives the rearrangement and indexOf can translate each
        // frame back to its number.
        const QList<std::shared_ptr<AnimationFrame>> printed = view->imageStackArray();
        view->rearrangeLayers(c.direction, c.stage);
        QList<int> stack, layers;
        for (const auto &f : view->imageStackArray())
            stack << int(printed.indexOf(f));
        for (const ui::LayerPtr &l : view->layer()->sublayers()) {
            for (int i = 0; i < printed.size(); ++i) {
                if (printed.at(i)->rootAnimationLayer() == l)
                    layers << i;
            }
        }
        EXPECT_EQ(stack, c.stack);
        EXPECT_EQ(layers, c.layers);
    }
    // A backward start and its fall-back put the bottom frame back under the second.
    build(0, 4);
    const QList<std::shared_ptr<AnimationFrame>> printed = view->imageStackArray();
    // The start draws the frames as {1, 2, 0, 3}; the fall-back has to return 0 to the first
    // place.
    view->rearrangeLayers(2, 1);
    view->rearrangeLayers(2, 2);
    EXPECT_EQ(view->layer()->sublayers().first(), printed.first()->rootAnimationLayer());
}
