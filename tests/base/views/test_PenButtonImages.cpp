// The pen's buttons as drawn (a colour disc and a stroke width disc, each ringed when chosen) and
// the colour forms the drawing tools compute: opaque and premultiplied.
#include "base/RgbaColorForms.h"
#include "base/views/HighlightSwatchImages.h"

#include "support/FakeAppServices.h"

#include <gtest/gtest.h>

namespace {

// Both forms work on the channels as given. The translucent grey shows it: 0.3 / 0.6 = 0.5 for
// opaque, while premultiplied at 0.5 takes the raw 0.3 * 0.5 = 0.15 and sets alpha to 0.5, without
// first dividing by the old 0.6.
TEST(PenColourForms, OpaqueDividesByAlphaPremultipliedMultipliesGreysStayGrey)
{
    struct Case
    {
        const char *what;
        RgbaColor in;
        RgbaColor opaque;
        // The alpha handed to premultiplied(), which replaces the colour's own alpha in the
        // result.
        double alpha;
        RgbaColor premultiplied;
    };
    const Case cases[] = {
        { "an opaque red", { 1, 0, 0, 1 }, { 1, 0, 0, 1 }, 0.7, { 0.7, 0, 0, 0.7 } },
        { "a red premultiplied at 0.5", { 0.5, 0, 0, 0.5 }, { 1, 0, 0, 1 }, 0.5, { 0.25, 0, 0, 0.5 } },
        { "a grey", { 0.4, 0.4, 0.4, 1 }, { 0.4, 0.4, 0.4, 1 }, 0.5, { 0.2, 0.2, 0.2, 0.5 } },
        { "a translucent grey", { 0.3, 0.3, 0.3, 0.6 }, { 0.5, 0.5, 0.5, 1 }, 0.5,
            { 0.15, 0.15, 0.15, 0.5 } },
        { "black", { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, 0.7, { 0, 0, 0, 0.7 } },
        { "a clear colour keeps its channels", { 0.2, 0.4, 0.6, 0 }, { 0.2, 0.4, 0.6, 1 }, 1,
            { 0.2, 0.4, 0.6, 1 } },
    };
    const auto expectNear = [](const RgbaColor &got, const RgbaColor &want) {
        EXPECT_NEAR(got.red, want.red, 1e-9);
        EXPECT_NEAR(got.green, want.green, 1e-9);
        EXPECT_NEAR(got.blue, want.blue, 1e-9);
        EXPECT_NEAR(got.alpha, want.alpha, 1e-9);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(RgbaColorForms::opaque(c.in), c.opaque);
        expectNear(RgbaColorForms::premultiplied(c.in, c.alpha), c.premultiplied);
        // Opaque followed by premultiplied at the old alpha must give the colour back. This cannot
        // hold at alpha 0: the clear colour keeps 0.2, 0.4, 0.6 when made opaque, and multiplying
        // by 0 would then lose them.
        if (c.in.alpha > 0)
            expectNear(RgbaColorForms::premultiplied(RgbaColorForms::opaque(c.in), c.in.alpha), c.in);
    }
}

// The pixel at a point (in points) of a picture.
QColor pixelAt(const ui::Image &image, double x, double y)
{
    // The product is cut to a whole pixel, so at scale 2 the point 10.5 reads pixel 21. The point
    // must lie inside the picture.
    return image.qimage().pixelColor(int(x * image.scale()), int(y * image.scale()));
}

// Compares the ring's three colour channels and leaves alpha out; only green has some slack, 2
// steps either way.
void expectMark(const QColor &ring)
{
    EXPECT_EQ(ring.red(), 255);
    EXPECT_NEAR(ring.green(), 128, 2);
    EXPECT_EQ(ring.blue(), 255);
}

TEST(PenButtonImages, AWidthIsA44PointDiscWithARingWhenSelected)
{
    vltest::FakeAppServices services;
    for (const bool selected : { false, true }) {
        SCOPED_TRACE(selected);
        const ui::Image image = HighlightSwatchImages::getWidthImage(20, selected);
        EXPECT_EQ(image.size(), QSizeF(44, 44));
        EXPECT_EQ(pixelAt(image, 22, 22), QColor(Qt::black)) << "the disc";
        EXPECT_EQ(pixelAt(image, 2, 2).alpha(), 0) << "clear around it";
        // The sample lies at y = 10, on the ring's radius of 12. The disc itself has radius 10 and
        // ends at y = 12, so without a ring this pixel is clear.
        const QColor ring = pixelAt(image, 22, 22 - 12); // radius (20 + 4) / 2
        if (selected)
            expectMark(ring);
        else
            EXPECT_EQ(ring.alpha(), 0);
    }
}

TEST(PenButtonImages, AColourIsItsOpaqueDiscRingedWhenSelectedAtTheScreenScale)
{
    vltest::FakeAppServices services;
    // Must be set before the image is asked for. The size stays 44 by 44 points while the image's
    // scale becomes 2, so pixelAt reads at doubled coordinates.
    services.scale = 2;
    // A blue premultiplied at 0.7 (a brush colour) shows as the table's blue.
    const RgbaColor brushBlue { 0, 0, 0.7, 0.7 };
    for (const bool selected : { false, true }) {
        SCOPED_TRACE(selected);
        const ui::Image image = HighlightSwatchImages::getPenColorImage(brushBlue, selected);
        EXPECT_EQ(image.size(), QSizeF(44, 44));
        EXPECT_EQ(image.scale(), 2);
        EXPECT_EQ(pixelAt(image, 22, 22), QColor(0, 0, 255)) << "the disc, opaque";
        EXPECT_EQ(pixelAt(image, 10.5, 22).alpha(), 255) << "the disc reaches 9.5";
        EXPECT_EQ(pixelAt(image, 3, 22).alpha(), 0) << "clear outside the ring";
        // The ring's top line is centred on y = 7.5 and covers 6 to 9, so 8.5 is on it but still
        // outside the disc, which starts at 9.5. The same band explains why x = 3 is clear in both
        // states.
        const QColor ring = pixelAt(image, 22, 8.5); // the ring (7.5, 7.5, 29, 29), 3 wide
        if (selected)
            expectMark(ring);
        else
            EXPECT_EQ(ring.alpha(), 0);
    }
}

} // namespace
