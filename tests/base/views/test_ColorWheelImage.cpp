// The colour wheel picture in its two forms, checked at pixels: the plain wheel of the card
// editor's menu and the wheel under a multiply disc of the reader's highlight menus, each with and
// without the ring of a chosen colour.
#include "base/views/ColorWheelImage.h"

#include "support/FakeAppServices.h"

#include <gtest/gtest.h>

namespace {

// The pixel at a point (points, not pixels) of a 32 x 32 point picture at scale 2.
QColor at(const ui::Image &image, double x, double y)
{
    return image.qimage().pixelColor(int(x * 2), int(y * 2));
}

void expectColour(const QColor &got, const QColor &want)
{
    EXPECT_NEAR(got.red(), want.red(), 3) << qPrintable(got.name(QColor::HexArgb));
    EXPECT_NEAR(got.green(), want.green(), 3) << qPrintable(got.name(QColor::HexArgb));
    EXPECT_NEAR(got.blue(), want.blue(), 3) << qPrintable(got.name(QColor::HexArgb));
    EXPECT_EQ(got.alpha(), want.alpha()) << qPrintable(got.name(QColor::HexArgb));
}

const QColor kClear(0, 0, 0, 0);
const QColor kMark(255, 128, 255);

TEST(ColorWheelImage, ThreeSlicesRingedWhenChosenAndDarkenedByTheMultiplyDisc)
{
    vltest::FakeAppServices services;
    services.scale = 2;
    const RgbaColor grey = RgbaColor::rgb255(100, 100, 100);
    struct Case
    {
        const char *why;
        ColorWheelImage::Options options;
        int level; // what the slices' full channel becomes inside the disc
        QColor ring; // on the ring, outside the slices
        QColor insideRing; // between the slices' edge and the ring's middle
    } const cases[] = {
        { "plain: pure slices, nothing around them", { false, std::nullopt }, 255, kClear, kClear },
        { "plain chosen: the mark ring", { true, std::nullopt }, 255, kMark, kMark },
        { "multiply disc: the slices darken, the corners stay clear", { false, grey }, 100, kClear, kClear },
        { "multiply disc chosen: the wider disc darkens the ring's inner half only", { true, grey }, 100,
            kMark, QColor(100, 50, 100) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const ui::Image image = ColorWheelImage::image(c.options);
        EXPECT_EQ(image.qimage().size(), QSize(64, 64)) << "32 points at the screen scale";
        EXPECT_EQ(image.scale(), 2);
        const int l = c.level;
        expectColour(at(image, 16, 24), QColor(l, 0, 0)); // red at the bottom
        expectColour(at(image, 8, 13), QColor(0, l, 0)); // green upper left
        expectColour(at(image, 24, 13), QColor(0, 0, l)); // blue upper right
        expectColour(at(image, 16, 0.5), c.ring);
        expectColour(at(image, 16, 2), c.insideRing);
        expectColour(at(image, 0.5, 0.5), kClear);
        expectColour(at(image, 31.5, 31.5), kClear);
    }
}

TEST(ColorWheelImage, WithoutAShellItIsDrawnAtScaleOne)
{
    const ui::Image image = ColorWheelImage::image({});
    EXPECT_EQ(image.qimage().size(), QSize(32, 32));
    EXPECT_EQ(image.scale(), 1);
}

} // namespace
