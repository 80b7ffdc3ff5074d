// The audio button, checked at its pixels: the ring's square and circles, the played sector, the
// ring's gradient and the spin on the animation clock.
#include "notes/comments/AudioButton.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kScale = 4;

QImage render(ui::View &view)
{
    QImage image((view.bounds().size() * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    view.drawRect(painter, view.bounds());
    return image;
}

QColor pixelAt(const QImage &image, QPointF point)
{
    return image.pixelColor(QPoint(int(point.x() * kScale), int(point.y() * kScale)));
}

// A point of the ring at `radius` from the centre, `degrees` clockwise from 12 o'clock.
QPointF onRing(QPointF centre, qreal radius, qreal degrees)
{
    const qreal a = degrees * M_PI / 180;
    return centre + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

// The animation clock under the test's hand, its running animations let end after each test.
class AudioButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(0);
    }
    void TearDown() override
    {
        ui::AnimationClock &clock = ui::AnimationClock::shared();
        clock.advanceTo(clock.now() + 10);
    }
};

} // namespace

TEST_F(AudioButtonTest, TheAudioButtonDrawsItsRingInTheCentredSquare)
{
    auto button = std::make_shared<AudioButton>(QRectF(0, 0, 50, 40));
    render(*button);
    EXPECT_EQ(button->outerCircleRect(), QRectF(5, 0, 40, 40));
    EXPECT_EQ(button->innerCircleRect(), QRectF(8, 3, 34, 34));
}

TEST_F(AudioButtonTest, AFullRingLiesInTheCentredSquareAtItsPixels)
{
    // Without the play image, only the ring draws: the band between the inner circle (radius 17)
    // and the clip's outer edge (radius 19) about the centre (25, 20) of the square at x 5.
    auto button = std::make_shared<AudioButton>(QRectF(0, 0, 50, 40));
    button->setImage(ui::Image());
    button->setProgress(1);
    const QImage image = render(*button);
    struct Case
    {
        const char *why;
        QPointF point;
        bool filled;
    };
    const Case cases[] = {
        { "the band's left side, 18 from the centre", { 7, 20 }, true },
        { "the band's right side", { 43, 20 }, true },
        { "the band's top", { 25, 2 }, true },
        { "the band's bottom", { 25, 38 }, true },
        { "the inner circle's stroke at x 8", { 8.1, 20 }, true },
        { "inside the inner circle", { 9.6, 20 }, false },
        { "inside the inner circle, below its top at y 3", { 25, 4.6 }, false },
        { "left of the square", { 4.5, 20 }, false },
        { "right of the square", { 45.5, 20 }, false },
        { "the square's corner, outside the ring", { 6, 1 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(pixelAt(image, c.point).alpha() > 128, c.filled);
    }
}

TEST_F(AudioButtonTest, ProgressFillsTheRingClockwiseFromTwelveInItsGradient)
{
    auto button = std::make_shared<AudioButton>(QRectF(0, 0, 50, 40));
    button->setColour(0.8, 0.2, 0.2, 1);
    button->setProgress(0.25);
    const QImage image = render(*button);
    const QPointF c(25, 20);
    // The gradient's middle lies half-way between the inner circle (radius 17) and the outer (20).
    const QColor middle = pixelAt(image, onRing(c, 18.5, 45));
    EXPECT_NEAR(middle.redF(), 1.0, 0.05);
    EXPECT_NEAR(middle.greenF(), 0.7, 0.06);
    EXPECT_NEAR(middle.blueF(), 0.7, 0.06);
    EXPECT_NEAR(middle.alphaF(), 1.0, 0.02);
    struct Case
    {
        const char *why;
        qreal degrees;
        bool filled;
    };
    const Case cases[] = {
        { "just past 12 o'clock", 10, true },
        { "just before 3 o'clock", 80, true },
        { "past 3 o'clock", 100, false },
        { "6 o'clock", 180, false },
        { "just before 12 o'clock", 350, false },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(pixelAt(image, onRing(c, 18.5, k.degrees)).alpha() > 200, k.filled);
    }
    button->setProgress(0);
    EXPECT_EQ(pixelAt(render(*button), onRing(c, 18.5, 45)).alpha(), 0) << "no progress, no ring";
}

TEST_F(AudioButtonTest, TheSpinTurnsUntilStoppedAndLeavesTheRingGreen)
{
    auto button = std::make_shared<AudioButton>(QRectF(0, 0, 50, 40));
    ui::AnimationClock &clock = ui::AnimationClock::shared();
    button->startSpin();
    ASSERT_TRUE(button->loadingView());
    EXPECT_EQ(button->loadingView()->frame(), QRectF(3, 3, 44, 34));
    EXPECT_EQ(button->ringColor(), QColor::fromRgbF(0, 0, 0, 0));
    clock.advanceTo(clock.now() + 2.5);
    EXPECT_TRUE(button->isSpinning()) << "a finished turn starts the next";

    button->startSpin();
    button->stopSpin();
    clock.advanceTo(clock.now() + 5);
    EXPECT_FALSE(button->isSpinning());
    EXPECT_TRUE(button->loadingView()->isHidden());
    EXPECT_EQ(button->ringColor(), button->style().ring);
}

TEST_F(AudioButtonTest, StoppingRightAfterTheFirstSpinLeavesAGreenRingThatStaysStill)
{
    auto button = std::make_shared<AudioButton>(QRectF(0, 0, 50, 40));
    button->setImage(ui::Image());
    button->setProgress(0.25);
    ui::AnimationClock &clock = ui::AnimationClock::shared();
    button->startSpin();
    button->stopSpin();
    clock.advanceTo(clock.now() + 2.5);
    EXPECT_FALSE(button->isSpinning()) << "the stopped turn does not restart";
    EXPECT_TRUE(button->loadingView()->layer()->animationKeys().isEmpty());
    // The middle of the ring's width in the idle colour raised by 0.5: (0.6, 1, 0.6, 1).
    const QColor middle = pixelAt(render(*button), onRing(QPointF(25, 20), 18.5, 45));
    EXPECT_NEAR(middle.redF(), 0.6, 0.06);
    EXPECT_NEAR(middle.greenF(), 1.0, 0.05);
    EXPECT_NEAR(middle.blueF(), 0.6, 0.06);
    EXPECT_NEAR(middle.alphaF(), 1.0, 0.02);
}
