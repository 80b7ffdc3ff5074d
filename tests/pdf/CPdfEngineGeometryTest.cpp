// Page boxes, the crop rectangle, page/canvas transforms and the content box.
#include "PdfFixture.h"

#include "pdf/CPdfEngine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pdftest;

namespace {

// Builds a document from the page list, writes it to a temporary file and opens it without a
// password interface. The caller owns the engine and must check it for null before use.
std::unique_ptr<PdfEngine> openDoc(const std::string &name, const std::vector<Page> &pages)
{
    return std::unique_ptr<PdfEngine>(
        PdfEngine::CreateFromFile(u16(writeTemp(name, makeDocument(pages))).c_str(), nullptr));
}

// Compares field by field with a small tolerance, because box values pass through scaling and
// rounding in floating point. A failure is reported from inside this helper, so table tests set a
// SCOPED_TRACE to name the case.
void expectRect(const DRect &got, const DRect &want)
{
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
    EXPECT_NEAR(got.width, want.width, 1e-3);
    EXPECT_NEAR(got.height, want.height, 1e-3);
}

} // namespace

TEST(CPdfEngineGeometry, PageBoxesFromMediaBoxAndCropBox)
{
    const struct
    {
        const char *why;
        // Raw page dictionary text; an empty string leaves the page without a MediaBox.
        std::string boxes;
        // Origin and size, whereas the PDF text gives two corners. For the intersecting CropBox, x
        // runs from 100 to 600 (700 is cut off) and y from 100 to 500, hence { 100, 100, 500, 400
        // }.
        DRect want;
    } cases[] = {
        { "no MediaBox guesses US Letter", "", { 0, 0, 612, 792 } },
        { "fractional box rounds outwards", "/MediaBox [0 0 595.3 841.9]", { 0, 0, 596, 842 } },
        { "tolerance keeps near-integers", "/MediaBox [0.0005 0 100 100]", { 0, 0, 100, 100 } },
        { "reversed corners are ordered", "/MediaBox [200 300 0 0]", { 0, 0, 200, 300 } },
        { "CropBox intersects", "/MediaBox [0 0 600 800] /CropBox [100 100 700 500]",
            { 100, 100, 500, 400 } },
        { "CropBox outside gives no box", "/MediaBox [0 0 600 800] /CropBox [700 900 800 1000]",
            { 0, 0, 0, 0 } },
        { "box thinner than a point is invalid", "/MediaBox [0 0 100 0.0005]", { 0, 0, 0, 0 } },
        { "thin box rounds up to a point", "/MediaBox [0 0 0.4 100]", { 0, 0, 1, 100 } },
    };
    // The cases become consecutive pages of one document, so case i is read back as page i + 1.
    std::vector<Page> pages;
    for (const auto &c : cases)
        pages.push_back({ "", c.boxes });
    auto engine = openDoc("boxes.pdf", pages);
    ASSERT_NE(engine, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].why);
        expectRect(engine->PageMediabox(int(i) + 1), cases[i].want);
    }
}

TEST(CPdfEngineGeometry, CropRectangleScalesThePageBox)
{
    auto engine = openDoc("crop.pdf", { { "", "/MediaBox [0 0 600 800]" } });
    ASSERT_NE(engine, nullptr);
    // The arguments are fractions of the page box: x 0.1 * 600 = 60, y 0.2 * 800 = 160, width 0.5
    // * 600 = 300, height 0.5 * 800 = 400.
    engine->SetCropRect(0.1, 0.2, 0.5, 0.5);
    expectRect(engine->PageMediabox(1), { 60, 160, 300, 400 });
    // Top-left of the cropped box goes to the canvas origin; bottom-right to zoom x size.
    const DPoint tl = engine->TransformPoint(1, 60, 560, 0, 2.0f, false);
    // Page y grows upwards, so the top edge of the crop is 160 + 400 = 560, and that edge has to
    // land on canvas y 0.
    EXPECT_NEAR(tl.x, 0, 1e-3);
    EXPECT_NEAR(tl.y, 0, 1e-3);
    // The opposite corner is x 60 + 300 = 360 at the bottom edge y 160; at zoom 2 the 300 x 400
    // crop fills 600 x 800.
    const DPoint br = engine->TransformPoint(1, 360, 160, 0, 2.0f, false);
    EXPECT_NEAR(br.x, 600, 1e-3);
    EXPECT_NEAR(br.y, 800, 1e-3);
}

TEST(CPdfEngineGeometry, TransformsFollowRotationAndPageRotate)
{
    auto engine = openDoc(
        "rot.pdf", { { "", "/MediaBox [0 0 600 800]" }, { "", "/MediaBox [0 0 600 800]", "/Rotate 90" } });
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->PageRotation(2), 90);
    const struct
    {
        const char *why;
        int page;
        // Added to the page's own /Rotate: page 2 has 90, so 270 more makes a full turn and the
        // page stands upright. -90 has to give the same results as 270.
        int rotation;
        DPoint in;
        DPoint want;
        DRect canvas; // the whole page box transformed
    } cases[] = {
        { "rotation 0: top-left corner", 1, 0, { 0, 800 }, { 0, 0 }, { 0, 0, 600, 800 } },
        { "rotation 90: lower-left corner to origin", 1, 90, { 0, 0 }, { 0, 0 }, { 0, 0, 800, 600 } },
        { "rotation 180: lower-right to origin", 1, 180, { 600, 0 }, { 0, 0 }, { 0, 0, 600, 800 } },
        { "rotation 270: upper-right to origin", 1, 270, { 600, 800 }, { 0, 0 }, { 0, 0, 800, 600 } },
        { "Rotate 90 plus 270 is upright", 2, 270, { 0, 800 }, { 0, 0 }, { 0, 0, 600, 800 } },
        { "Rotate 90 alone", 2, 0, { 0, 0 }, { 0, 0 }, { 0, 0, 800, 600 } },
        { "negative rotation wraps", 1, -90, { 600, 800 }, { 0, 0 }, { 0, 0, 800, 600 } },
    };
    // Three checks per case: a corner that must reach the canvas origin, the box of the whole
    // page, and a round trip.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const DPoint p = engine->TransformPoint(c.page, c.in.x, c.in.y, c.rotation, 1.0f, false);
        EXPECT_NEAR(p.x, c.want.x, 1e-3);
        EXPECT_NEAR(p.y, c.want.y, 1e-3);
        // A quarter turn swaps the sides to 800 x 600. The result must still start at 0, 0 with
        // positive sizes, whichever corners the rotation exchanged.
        expectRect(engine->TransformRect(c.page, { 0, 0, 600, 800 }, c.rotation, 1.0f, false), c.canvas);
        // The point is off both axes of symmetry, so a swapped axis or a wrong sign would show.
        // The last argument selects the inverse, canvas to page; the tolerance is wider because
        // two transforms add their errors.
        const DPoint back = engine->TransformPoint(c.page, 123.5, 456.25, c.rotation, 1.5f, false);
        const DPoint round = engine->TransformPoint(c.page, back.x, back.y, c.rotation, 1.5f, true);
        EXPECT_NEAR(round.x, 123.5, 1e-2);
        EXPECT_NEAR(round.y, 456.25, 1e-2);
    }
}

// Neither a zoom of 0 nor an empty page box allows an invertible scaling, so points must come back
// unchanged. The CropBox of page 2 lies wholly outside its MediaBox, which leaves it with no box.
TEST(CPdfEngineGeometry, ZeroZoomAndInvalidBoxGiveIdentity)
{
    auto engine = openDoc("ident.pdf",
        { { "", "/MediaBox [0 0 600 800]" }, { "", "/MediaBox [0 0 600 800] /CropBox [900 900 950 950]" } });
    ASSERT_NE(engine, nullptr);
    for (int page : { 1, 2 }) {
        SCOPED_TRACE(page == 1 ? "zoom 0" : "invalid page box");
        // An ordinary transform at zoom 1 would flip y on the 800 point page and turn 20 into 780,
        // so an unchanged 20 proves the identity.
        const DPoint p = engine->TransformPoint(page, 10, 20, 0, page == 1 ? 0.0f : 1.0f, false);
        EXPECT_NEAR(p.x, 10, 1e-3);
        EXPECT_NEAR(p.y, 20, 1e-3);
    }
}

TEST(CPdfEngineGeometry, ContentBoxIsTheDrawnArea)
{
    auto engine = openDoc("content.pdf",
        { { "", "/MediaBox [0 0 600 800]" }, { "0 0 1 rg 100 200 50 60 re f", "/MediaBox [0 0 600 800]" },
            { "0 0 1 rg -100 -100 50 50 re f", "/MediaBox [0 0 600 800]" } });
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->PageContentBox(1), (IRect { 0, 0, 600, 800 })) << "blank page answers its whole box";
    // The operands of re are x, y, width and height, so the expected box repeats them in page
    // coordinates.
    EXPECT_EQ(engine->PageContentBox(2), (IRect { 100, 200, 50, 60 })) << "one filled rectangle";
    // The square spans -100 to -50 on both axes and leaves no visible mark, so the page counts as
    // blank and answers its whole box.
    EXPECT_EQ(engine->PageContentBox(3), (IRect { 0, 0, 600, 800 }))
        << "drawing outside the page is clipped away";
    EXPECT_EQ(engine->PageContentBox(4), (IRect { 0, 0, 0, 0 })) << "no such page";
}

// Object 3 is the page and names itself as parent. A lookup of inherited attributes that climbs
// without a stop would hang here; it has to give up and use the defaults, US Letter and rotation
// 0.
TEST(CPdfEngineGeometry, LoopingParentChainFailsSoft)
{
    // Found by fuzzing: inherited attributes of a page whose /Parent is itself.
    const std::string bytes = buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 3 0 R >>" });
    std::unique_ptr<PdfEngine> engine(
        PdfEngine::CreateFromFile(u16(writeTemp("loop.pdf", bytes)).c_str(), nullptr));
    ASSERT_NE(engine, nullptr);
    expectRect(engine->PageMediabox(1), { 0, 0, 612, 792 });
    EXPECT_EQ(engine->PageRotation(1), 0);
}
