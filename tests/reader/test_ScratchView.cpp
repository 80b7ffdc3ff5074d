// The scratch overlay: its stroke's width and round caps measured in pixels, its faint page
// colour, and that a finished stroke stays open.
#include "reader/PageFixtures.h"
#include "reader/ScratchView.h"

#include "platform/uikit/ViewRenderer.h"

using namespace vltest;

class ScratchViewTest : public ThemedPageTest
{
};

TEST_F(ScratchViewTest, ThirtyFivePointScratchIsThirtyFivePointsWideWithRoundCaps)
{
    useTheme("Sepia"); // a page colour apart from white and black
    ScratchView scratch(QRectF(0, 0, 160, 100));
    EXPECT_DOUBLE_EQ(scratch.lineWidth(), 20);
    scratch.setLineWidth(35);
    scratch.beginScratch({ 40, 50 });
    scratch.appendScratch({ 120, 50 });
    const QImage shown = ui::ViewRenderer(1).renderToImage(scratch);

    // Width: the coverage of a column across the stroke adds up to 35 pixels.
    const int full = shown.pixelColor(80, 50).alpha();
    EXPECT_NEAR(full, 0.2 * 255, 2) << "alpha 0.2";
    double covered = 0;
    for (int y = 0; y < shown.height(); ++y)
        covered += shown.pixelColor(80, y).alpha();
    EXPECT_NEAR(covered / full, 35, 0.6);

    // Round caps reach half the width beyond the ends (40 - 17.5), centred on the line.
    EXPECT_NEAR(shown.pixelColor(24, 50).alpha(), full, 2) << "inside the left cap";
    EXPECT_EQ(shown.pixelColor(21, 50).alpha(), 0) << "beyond the cap";
    EXPECT_EQ(shown.pixelColor(25, 36).alpha(), 0) << "the cap is round, not square";
    EXPECT_NEAR(shown.pixelColor(136, 50).alpha(), full, 2) << "inside the right cap";

    const QColor c = shown.pixelColor(80, 50);
    EXPECT_LE(std::abs(c.red() - kSepiaPage.red()) + std::abs(c.green() - kSepiaPage.green())
            + std::abs(c.blue() - kSepiaPage.blue()),
        15)
        << "the page colour: " << qPrintable(c.name());
}

TEST_F(ScratchViewTest, FinishedStrokeStaysOpenAndClearShowsNothing)
{
    ScratchView scratch(QRectF(0, 0, 160, 100));
    scratch.beginScratch({ 20, 20 });
    EXPECT_EQ(scratch.path().elementCount(), 0) << "nothing before the first append";
    scratch.appendScratch({ 80, 80 });
    scratch.appendScratch({ 140, 20 });
    scratch.endScratch();
    EXPECT_EQ(scratch.pointCount(), 3);
    EXPECT_EQ(scratch.startPoint(), QPointF(20, 20));
    const QPainterPath path = scratch.path();
    ASSERT_EQ(path.elementCount(), 3) << "not closed back to the start";
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(140, 20));
    EXPECT_EQ(ui::ViewRenderer(1).renderToImage(scratch).pixelColor(80, 20).alpha(), 0)
        << "no closing line between the ends";

    scratch.clearScratch();
    EXPECT_EQ(scratch.path().elementCount(), 0);
}
