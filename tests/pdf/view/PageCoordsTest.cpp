// Page <-> view conversions at every rotation, with cropped page boxes.
#include "pdf/view/PageCoords.h"

#include "pdf/view/ViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vltest;

namespace {

// Pages: 1 = 600 x 800 at rotation 0, 2 = the same at 90, 3 at 180, 4 at 270, 5 = 360 (reported 0),
// 6 = a cropped box (50, 40, 500, 700).
struct CoordsFixture : ::testing::Test
{
    // Only conversions are tested here, so no bitmap is waited for.
    PdfRenderContext ctx { PdfRenderContext::Mode::Manual };
    FakeReader reader;
    PdfModel *pdf = nullptr;

    void SetUp() override
    {
        std::vector<FakePage> pages;
        // Pages are numbered from 1 in this order. The 360 checks that a full turn is treated as
        // none.
        for (int r : { 0, 90, 180, 270, 360 })
            pages.push_back(FakePage { 600, 800, r });
        // The empty content box stands for the whole page; 50 and 40 are the lower-left corner.
        pages.push_back(FakePage { 500, 700, 0, {}, 50, 40 });
        PdfViewCallbacks table = reader.table();
        pdf = PdfViewOpenWithEngine(&ctx, new FakeEngine(pages), &table, 1, 0, 800, 1000);
    }
    // Runs before the members are destroyed, so the handle closes while ctx and the reader behind
    // its callback table still live.
    void TearDown() override { PdfViewClose(pdf); }
};

void expectPoint(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

// The views are half the page size, with the sides swapped at 90 and 270: a 600 x 800 page becomes
// 400 x 300. On the cropped page (50, 40) is the box's own corner, so it lands at x = 0 and y =
// 350, the bottom.
TEST_F(CoordsFixture, PointsToTheView)
{
    struct Case
    {
        const char *why;
        int page;
        QPointF point;
        QSizeF view;
        QPointF expected;
    } cases[] = {
        { "origin is the bottom-left corner", 1, { 0, 0 }, { 300, 400 }, { 0, 400 } },
        { "far corner is the top-right", 1, { 600, 800 }, { 300, 400 }, { 300, 0 } },
        { "rotation 90: origin at the top-left", 2, { 0, 0 }, { 400, 300 }, { 0, 0 } },
        { "rotation 90: far corner at the bottom-right", 2, { 600, 800 }, { 400, 300 }, { 400, 300 } },
        { "rotation 180: origin at the top-right", 3, { 0, 0 }, { 300, 400 }, { 300, 0 } },
        { "rotation 270: origin at the bottom-right", 4, { 0, 0 }, { 400, 300 }, { 400, 300 } },
        { "360 behaves as 0", 5, { 0, 0 }, { 300, 400 }, { 0, 400 } },
        { "a cropped box starts at its own origin", 6, { 50, 40 }, { 250, 350 }, { 0, 350 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        expectPoint(PageCoords::cvtToView(c.point, c.page, c.view, pdf), c.expected);
    }
}

TEST_F(CoordsFixture, RectanglesRoundTripAtEveryRotationAndCrop)
{
    // This rectangle and the point below lie inside the box of each page, the cropped one
    // included.
    const QRectF rect(120, 210, 90, 45);
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        const QSizeF screen = PageCoords::getPDFScreenSize(page, pdf);
        // The view takes its shape from the turned page: page 2 is 800 x 600 on screen, so its
        // view is 600 x 450.
        const QSizeF view(screen.width() * 0.75, screen.height() * 0.75);
        const QRectF inView = PageCoords::cvtRectToView(rect, page, view, pdf);
        // The y flip and the turns swap corners, so the sizes would be negative if they were not
        // put in order again.
        EXPECT_GE(inView.width(), 0);
        EXPECT_GE(inView.height(), 0);
        const QRectF back = PageCoords::viewRectToCvt(inView, page, view, pdf);
        EXPECT_NEAR(back.x(), rect.x(), 1e-9);
        EXPECT_NEAR(back.y(), rect.y(), 1e-9);
        EXPECT_NEAR(back.width(), rect.width(), 1e-9);
        EXPECT_NEAR(back.height(), rect.height(), 1e-9);

        const QPointF p(333, 444);
        expectPoint(PageCoords::viewToCvt(PageCoords::cvtToView(p, page, view, pdf), page, view, pdf), p);
        expectPoint(
            PageCoords::untransPdfPointRotation(PageCoords::transPdfPointRotation(p, page, pdf), page, pdf),
            p);
        const QRectF s = PageCoords::untransPdfRectRotation(
            PageCoords::transPdfRectRotation(rect, page, pdf), page, pdf);
        EXPECT_NEAR(s.x(), rect.x(), 1e-9);
        EXPECT_NEAR(s.y(), rect.y(), 1e-9);
    }
}

TEST_F(CoordsFixture, NegativeWidthComesBackPositive)
{
    // The rectangle covers x 200 to 300 and y 250 to 300. At rotation 90 and half size, x and y
    // change places, giving (125, 100, 25, 50) in the view; the way back starts at x = 200 with
    // width 100.
    const QRectF r = PageCoords::cvtRectToView(QRectF(300, 300, -100, -50), 2, QSizeF(400, 300), pdf);
    EXPECT_GT(r.width(), 0);
    EXPECT_GT(r.height(), 0);
    const QRectF back = PageCoords::viewRectToCvt(r, 2, QSizeF(400, 300), pdf);
    EXPECT_NEAR(back.x(), 200, 1e-9);
    EXPECT_NEAR(back.width(), 100, 1e-9);
}

TEST_F(CoordsFixture, ScreenSpaceKeepsTheBottomLeftOrigin)
{
    // The 50 high corner piece starts at y = 0 counted from the bottom, but at 800 - 50 = 750
    // counted from the top.
    const QRectF corner(0, 0, 100, 50);
    const QRectF screen = PageCoords::transPdfRectRotation(corner, 1, pdf);
    EXPECT_NEAR(screen.y(), 0, 1e-9) << "bottom-left origin: the page-relative y";
    const QRectF view = PageCoords::cvtRectToView(corner, 1, PageCoords::getPDFScreenSize(1, pdf), pdf);
    EXPECT_NEAR(view.y(), 750, 1e-9) << "the view has its origin at the top";

    EXPECT_EQ(PageCoords::getPDFScreenSize(2, pdf), QSizeF(800, 600));
    EXPECT_EQ(PageCoords::getPDFScreenSize(6, pdf), QSizeF(500, 700));
    EXPECT_EQ(PageCoords::mediaRect(6, pdf), QRectF(50, 40, 500, 700));
}

TEST_F(CoordsFixture, CropRectangleOfTheHandleMovesThePageBox)
{
    // The fractions apply to the 600 x 800 page: 0.1 * 600 = 60, 0.2 * 800 = 160, and half of each
    // side is 300 x 400. The new lower-left corner (60, 160) then lands at the bottom left of the
    // view.
    PdfViewSetCropRect(pdf, 0.1, 0.2, 0.5, 0.5);
    EXPECT_EQ(PageCoords::mediaRect(1, pdf), QRectF(60, 160, 300, 400));
    expectPoint(PageCoords::cvtToView(QPointF(60, 160), 1, QSizeF(300, 400), pdf), QPointF(0, 400));
}

} // namespace
