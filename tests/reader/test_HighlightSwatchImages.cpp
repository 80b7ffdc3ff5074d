// The colour swatch and palette pictures of the highlight menus, checked at pixels: size at the
// screen scale, the circle, the ring of a chosen colour, the three slices and the theme's
// multiply.
#include "base/views/HighlightSwatchImages.h"

#include "PageFixtures.h"

#include <gtest/gtest.h>

namespace {

class HighlightSwatches : public vltest::ThemedPageTest
{
protected:
    void SetUp() override
    {
        ThemedPageTest::SetUp();
        services.scale = 2;
    }
    // The pixel at a point (points, not pixels) of a 32 x 32 point picture at scale 2.
    static QColor at(const ui::Image &image, double x, double y)
    {
        return image.qimage().pixelColor(int(x * 2), int(y * 2));
    }
    static void expectColour(const QColor &got, const QColor &want)
    {
        EXPECT_NEAR(got.red(), want.red(), 3) << qPrintable(got.name(QColor::HexArgb));
        EXPECT_NEAR(got.green(), want.green(), 3) << qPrintable(got.name(QColor::HexArgb));
        EXPECT_NEAR(got.blue(), want.blue(), 3) << qPrintable(got.name(QColor::HexArgb));
        EXPECT_EQ(got.alpha(), want.alpha()) << qPrintable(got.name(QColor::HexArgb));
    }
};

const QColor kClear(0, 0, 0, 0);
const QColor kMark(255, 128, 255);

TEST_F(HighlightSwatches, ASwatchIsAColouredCircleWithARingWhenChosen)
{
    const RgbaColor teal = RgbaColor::rgb255(0, 160, 150);
    struct Case
    {
        const char *why;
        bool selected;
        QColor ring;
    } const cases[] = {
        { "not chosen: nothing around the circle", false, kClear },
        { "chosen: the mark ring around it", true, kMark },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const ui::Image image = HighlightSwatchImages::getColorImage(teal, c.selected);
        EXPECT_EQ(image.qimage().size(), QSize(64, 64)) << "32 points at the screen scale";
        EXPECT_EQ(image.scale(), 2);
        expectColour(at(image, 16, 16), QColor(0, 160, 150));
        expectColour(at(image, 16, 4.5), QColor(0, 160, 150));
        expectColour(at(image, 27.5, 16), QColor(0, 160, 150));
        expectColour(at(image, 16, 1.5), c.ring);
        expectColour(at(image, 1.5, 16), c.ring);
        expectColour(at(image, 0.5, 0.5), kClear);
        expectColour(at(image, 31.5, 31.5), kClear);
    }
}

TEST_F(HighlightSwatches, ThePaletteShowsThreeSlicesMultipliedByTheTheme)
{
    struct Case
    {
        const char *why;
        const char *theme;
        bool selected;
        int blend; // the theme's highlight blend level (a grey)
        QColor outerRing; // beyond the multiplied disc
    } const cases[] = {
        { "Default theme: white multiplies nothing", "Default", false, 255, kClear },
        { "Gray theme: the disc darkens the slices", "Gray", false, 100, kClear },
        { "chosen: the ring, unchanged outside the disc", "Gray", true, 100, kMark },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        useTheme(c.theme);
        const ui::Image image = HighlightSwatchImages::getPaletteImage(c.selected);
        EXPECT_EQ(image.qimage().size(), QSize(64, 64));
        const int b = c.blend;
        expectColour(at(image, 16, 24), QColor(b, 0, 0)); // red at the bottom
        expectColour(at(image, 8, 13), QColor(0, b, 0)); // green upper left
        expectColour(at(image, 24, 13), QColor(0, 0, b)); // blue upper right
        expectColour(at(image, 16, 0.5), c.outerRing);
        expectColour(at(image, 0.5, 0.5), kClear);
    }
}

} // namespace
