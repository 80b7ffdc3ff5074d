// The folding flip view as drawn: a half turned in perspective projects its corners where the 4 x 4
// arithmetic puts them, shows its back face past 90 degrees and never its front; printed frames
// carry their text with emphasis blanked, cut into halves at the screen scale.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/LayerProjection.h"
#include "platform/uikit/ViewRenderer.h"
#include "review/AnimationDelegate.h"
#include "review/AnimationFrame.h"
#include "review/FlipView.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr qreal kCardW = 300, kCardH = 200;

// A card picture with its top half `top` and its bottom half `bottom`.
QImage twoTone(const QColor &top, const QColor &bottom)
{
    QImage image(int(kCardW), int(kCardH), QImage::Format_ARGB32_Premultiplied);
    image.fill(bottom);
    for (int y = 0; y < kCardH / 2; ++y)
        for (int x = 0; x < kCardW; ++x)
            image.setPixelColor(x, y, top);
    return image;
}

// The corner of the top half (kCardW x kCardH / 2, hinged at its bottom edge at the card's
// centre) turned by `degrees` about x, seen from `depth`: written out, not through the layers.
QPointF turnedCorner(const QPointF &corner, qreal degrees, qreal depth)
{
    const qreal a = degrees * M_PI / 180;
    const qreal x = corner.x() - kCardW / 2, y = corner.y() - kCardH / 2;
    const qreal ry = y * std::cos(a), rz = y * std::sin(a);
    const qreal w = 1 - rz / depth;
    return QPointF(kCardW / 2, kCardH / 2) + QPointF(x / w, ry / w);
}

int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8
                && std::abs(c.blue() - colour.blue()) < 8 && c.alpha() > 250;
        }
    return n;
}

} // namespace

TEST(FlipView, AFoldedHalfProjectsInPerspectiveAndShowsOnlyItsBackPastAQuarterTurn)
{
    ui::AnimationClock::shared().setManual(true);
    double time = 120;
    ui::AnimationClock::shared().advanceTo(time);
    const QColor front(220, 40, 40), under(40, 40, 220), nextTop(240, 220, 40), nextBottom(40, 180, 60);
    for (const qreal depth : { 500.0, 2000.0 })
        for (const qreal degrees : { 0.0, 45.0, 91.0, 180.0 }) {
            SCOPED_TRACE(QStringLiteral("%1 degrees at depth %2").arg(degrees).arg(depth).toStdString());
            auto view = std::make_shared<FlipView>(0, QRectF(0, 0, kCardW, kCardH));
            view->printText(QString(), twoTone(nextTop, nextBottom), QColor(), QColor());
            view->printText(QString(), twoTone(front, under), QColor(), QColor());
            AnimationFrame *current = view->currentFrame();
            auto driver = std::make_shared<AnimationDelegate>(2, 1);
            driver->setTransformView(view.get());
            driver->setPerspectiveDepth(int(depth));
            driver->setShadow(false);
            driver->setLockReset(true);
            // Progress 10 is a half turn; sensitivity 40 scales the input by 1/25.
            driver->setTransformValue(degrees / 18 * 25, true);
            time += 1;
            ui::AnimationClock::shared().advanceTo(time);

            ui::Layer &root = *current->rootAnimationLayer();
            ui::Layer &half = *current->animationImages().at(1);
            const QMatrix4x4 toRoot = half.matrixToParent(true);
            for (const QPointF corner :
                { QPointF(0, 0), QPointF(kCardW, 0), QPointF(kCardW, kCardH / 2), QPointF(0, kCardH / 2) }) {
                const QPointF got = ui::LayerProjection::project(corner, root.sublayerMatrix(true) * toRoot);
                const QPointF want = turnedCorner(corner, -degrees, depth);
                EXPECT_NEAR(got.x(), want.x(), 0.01);
                EXPECT_NEAR(got.y(), want.y(), 0.01);
            }

            const QImage shot = ui::ViewRenderer().renderToImage(*view);
            const int frontShown = countColour(shot, front), backShown = countColour(shot, nextBottom);
            if (degrees < 90) {
                EXPECT_GT(frontShown, 0) << "the front faces the viewer";
                EXPECT_EQ(backShown, 0);
            } else {
                EXPECT_EQ(frontShown, 0) << "never the front past a quarter turn";
                EXPECT_GT(backShown, 0) << "the back face carries the next card's bottom half";
            }
            if (degrees == 180) {
                EXPECT_EQ(countColour(shot, under), 0) << "the folded half covers the bottom";
                EXPECT_GT(countColour(shot, nextTop), kCardW * kCardH / 2 * 0.9) << "the next card's top";
            }
        }
}

TEST(FlipView, APrintedTextBlanksItsEmphasisAndIsCutIntoHalvesAtTheScreenScale)
{
    auto view = std::make_shared<FlipView>(0, QRectF(0, 0, kCardW, kCardH));
    view->setScreenScale(2);
    view->setFontSize(20);
    view->setFontAlignment(QStringLiteral("left"));
    view->setTextOffset(QPointF(10, 10));
    ASSERT_TRUE(view->printText(QStringLiteral("Who **keeps** bees"), QImage(), Qt::white, Qt::black));
    const AnimationFrame *frame = view->currentFrame();
    ASSERT_TRUE(frame);
    const QImage top = frame->backLayer1()->contents(), bottom = frame->backLayer2()->contents();
    EXPECT_EQ(top.size(), QSize(600, 200)) << "the top half in pixels at scale 2";
    EXPECT_EQ(bottom.size(), QSize(600, 200));
    // The blanked word is a solid bar in the text colour: a run of black pixels longer than any
    // letter along the text's middle.
    int longest = 0;
    for (int y = 20; y < 80; ++y) {
        int run = 0;
        for (int x = 0; x < top.width(); ++x) {
            run = qGray(top.pixel(x, y)) < 40 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GT(longest, 60) << "the emphasis shows as a blank bar";
    EXPECT_EQ(countColour(bottom, Qt::white), 600 * 200) << "the text stays in the top half";

    EXPECT_FALSE(view->printText(QString(), QImage(), Qt::white, Qt::black)) << "nothing to print";
    EXPECT_EQ(view->imageStackArray().size(), 1);
}
