// Rendering: sizes, comparison with MuPDF's own renderer, the run cache, single annotations and
// image pages.
#include "PdfFixture.h"

#include "pdf/CPdfEngine.h"
#include "pdf/PdfDrawDevice.h"
#include "pdf/RenderImageCallback.h"
#include "support/PdfBuilder.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

using namespace pdftest;

namespace {

struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// Copies the rendered samples; can also pretend to hold pixels already, or lend its own buffer
// (filled with a pattern, so pixels the render leaves alone show).
struct Collector : RenderImageCallback
{
    // Makes ProvidePixels answer with an empty Pixels. The engine then has a handle to pass on
    // without rendering into it.
    bool provide = false;
    // Makes LendPixels hand out a buffer to render into; when false, the samples arrive through
    // TakeRenderedPixels.
    bool lend = false;
    int released = 0;
    // Counts calls to TakeRenderedPixels, so a test can prove that a render took the lending path.
    int copied = 0;
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override
    {
        return provide ? new Pixels : nullptr;
    }
    void *LendPixels(int width, int height, void *, unsigned char **samples) override
    {
        *samples = nullptr;
        // A null handle together with null samples declines the offer.
        if (!lend)
            return nullptr;
        // The handle owns the buffer whose address goes out through samples. That address holds
        // until ReleasePixels deletes the object, as the vector is never resized in between.
        auto *p = new Pixels { width, height, std::vector<unsigned char>(size_t(width) * height * 4, 0x5A) };
        *samples = p->rgba.data();
        return p;
    }
    void *TakeRenderedPixels(const unsigned char *samples, int width, int height, void *) override
    {
        ++copied;
        // The samples are copied during the call, so the result does not depend on how long the
        // engine keeps its own buffer.
        auto *p = new Pixels { width, height,
            std::vector<unsigned char>(samples, samples + size_t(width) * height * 4) };
        return p;
    }
    void ReleasePixels(void *handle) override
    {
        ++released;
        delete static_cast<Pixels *>(handle);
    }
};

// Null from a failed open passes through the cast unchanged, so each test asserts on the result
// first.
std::unique_ptr<CPdfEngine> openEngine(const std::string &path)
{
    return std::unique_ptr<CPdfEngine>(
        static_cast<CPdfEngine *>(PdfEngine::CreateFromFile(u16(path).c_str(), nullptr)));
}

// Reads a binary PPM (P6) written by mutool.
bool readPpm(const std::string &path, Pixels *out)
{
    const std::string data = readFile(path);
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> out->width >> out->height >> maxval;
    // An empty or cut-off header fails here too, since magic stays empty or maxval stays 0.
    if (magic != "P6" || maxval != 255)
        return false;
    // Exactly one whitespace byte separates the header from the samples. Skipping more would be
    // wrong, because a first sample of 10 or 32 looks like whitespace. For "P6\n2 1\n255\n" the
    // samples start at offset 11.
    in.get();
    const size_t offset = size_t(in.tellg());
    const size_t n = size_t(out->width) * out->height;
    // Checked before the copy so that a truncated file is refused instead of read past its end.
    // The size in out has been overwritten by then.
    if (data.size() < offset + n * 3)
        return false;
    // PPM has three bytes per pixel. Widening to four with full alpha gives the layout of the
    // engine's output, so both can be compared index by index.
    out->rgba.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            out->rgba[i * 4 + k] = static_cast<unsigned char>(data[offset + i * 3 + k]);
        out->rgba[i * 4 + 3] = 255;
    }
    return true;
}

// The share of pixels whose colour differs by more than 48 in some channel.
double differingShare(const Pixels &a, const Pixels &b)
{
    size_t differing = 0;
    // The size comes from the first image alone, so callers must make sure the two sizes match
    // before calling.
    const size_t n = size_t(a.width) * a.height;
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            // The bound is exclusive: 100 against 148 still counts as equal, 100 against 149 does
            // not. This lets slight differences at smoothed edges pass. Alpha is left out.
            if (std::abs(int(a.rgba[i * 4 + k]) - int(b.rgba[i * 4 + k])) > 48) {
                ++differing;
                // Stops at the first differing channel, so a pixel counts once however many
                // channels differ.
                break;
            }
        }
    }
    // An image without pixels gives 0 instead of dividing by zero.
    return n ? double(differing) / double(n) : 0;
}

std::string sampleContent()
{
    // Mixes text, a filled rectangle, a thick stroked diagonal and a filled curve, so a comparison
    // covers several kinds of drawing at once.
    return textLines({ "Rendering test line one", "Second line of text 0123456789" }, 72, 700, 14)
        + "\n1 0 0 rg 100 300 200 120 re f\n0 0 1 RG 4 w 80 80 m 500 400 l S\n"
          "0 0.6 0 rg 400 600 m 520 600 520 700 400 700 c f\n";
}

} // namespace

TEST(CPdfEngineRender, BitmapSizeFollowsZoomAndRotation)
{
    auto engine = openEngine(writeTemp("size.pdf", makeDocument({ { sampleContent() } })));
    ASSERT_NE(engine, nullptr);
    Collector cb;
    // The page is 612 by 792 points, so zoom 2 gives 1224 by 1584, and a quarter turn at zoom 1
    // gives 792 by 612.
    const struct
    {
        float zoom;
        int rotation;
        int w, h;
        const char *why;
    } cases[] = {
        { 1, 0, 612, 792, "zoom 1" },
        { 2, 0, 1224, 1584, "zoom 2" },
        { 1, 90, 792, 612, "quarter turn swaps the sides" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        std::unique_ptr<RenderedBitmap> bmp(
            engine->RenderBitmap(&cb, 1, c.rotation, 1, nullptr, c.zoom, nullptr));
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp->width, c.w);
        EXPECT_EQ(bmp->height, c.h);
    }
    // With pixels already held, the bitmap must still report the size worked out from the page:
    // the Pixels object handed over is 0 by 0, yet the width expected is 612.
    cb.provide = true;
    std::unique_ptr<RenderedBitmap> provided(engine->RenderBitmap(&cb, 1, 0, 1, nullptr, 1, nullptr));
    ASSERT_NE(provided, nullptr) << "pixels the requester already holds";
    EXPECT_NE(provided->handle, nullptr);
    EXPECT_EQ(provided->width, 612);
}

TEST(CPdfEngineRender, MatchesMuPdfDrawAtZoomsAndRotations)
{
    // Page 2 has a landscape box and its own /Rotate, so the requested rotation has to be combined
    // with the page's. Page 1 has neither.
    const std::string path = writeTemp("compare.pdf",
        makeDocument({ { sampleContent() }, { sampleContent(), "/MediaBox [0 0 500 400]", "/Rotate 90" } }));
    auto engine = openEngine(path);
    ASSERT_NE(engine, nullptr);
    Collector cb;
    for (int page : { 1, 2 }) {
        for (int rotation : { 0, 90, 180, 270 }) {
            for (float zoom : { 1.0f, 1.5f }) {
                SCOPED_TRACE("page " + std::to_string(page) + " rotation " + std::to_string(rotation)
                    + " zoom " + std::to_string(zoom));
                // Reserves a path for mutool to write to; the empty content is no valid PPM, so
                // readPpm would refuse it if nothing were written.
                const std::string out = writeTemp("ref.ppm", "");
                char cmd[512];
                // PDF units are 1/72 inch, so zoom 1 is 72 dpi and zoom 1.5 is 108 dpi.
                std::snprintf(cmd, sizeof cmd, "mutool draw -q -r %g -R %d -o %s %s %d", 72.0 * zoom,
                    rotation, out.c_str(), path.c_str(), page);
                ASSERT_TRUE(run(cmd));
                Pixels ref;
                ASSERT_TRUE(readPpm(out, &ref));
                std::unique_ptr<RenderedBitmap> bmp(
                    engine->RenderBitmap(&cb, page, rotation, 1, nullptr, zoom, nullptr));
                ASSERT_NE(bmp, nullptr);
                const auto *mine = static_cast<Pixels *>(bmp->handle);
                // Equal sizes are a precondition of differingShare, which is why these assertions
                // end the test instead of letting it go on.
                ASSERT_EQ(mine->width, ref.width);
                ASSERT_EQ(mine->height, ref.height);
                // At zoom 1, page 1 has 484704 pixels, so up to 2423 of them may differ. That
                // leaves room for edges smoothed differently but not for a missing shape.
                EXPECT_LT(differingShare(*mine, ref), 0.005);
            }
        }
    }
}

TEST(CPdfEngineRender, LentBufferGetsThePixelsWithoutACopy)
{
    auto engine = openEngine(writeTemp("lend.pdf", makeDocument({ { sampleContent() } })));
    ASSERT_NE(engine, nullptr);
    // Position first, then width and height: at zoom 2 this area makes a buffer of 600 by 400
    // pixels.
    const DRect corner { 50, 250, 300, 200 };
    const struct
    {
        float zoom;
        int rotation;
        const DRect *area;
        const char *why;
    } cases[] = {
        { 1, 0, nullptr, "whole page" },
        { 1.5f, 90, nullptr, "turned and zoomed" },
        { 2, 0, &corner, "part of the page: the buffer starts at the area's corner" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Each path has its own collector, so the copy count of the lending one is not mixed with
        // the other render.
        Collector copying;
        Collector lending;
        lending.lend = true;
        std::unique_ptr<RenderedBitmap> copy(
            engine->RenderBitmap(&copying, 1, c.rotation, 1, nullptr, c.zoom, c.area));
        std::unique_ptr<RenderedBitmap> lent(
            engine->RenderBitmap(&lending, 1, c.rotation, 1, nullptr, c.zoom, c.area));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(lent, nullptr);
        EXPECT_EQ(lending.copied, 0) << "nothing went through TakeRenderedPixels";
        const auto *a = static_cast<Pixels *>(copy->handle);
        const auto *b = static_cast<Pixels *>(lent->handle);
        EXPECT_EQ(lent->width, b->width);
        EXPECT_EQ(lent->height, b->height);
        // The lent buffer starts out filled with 0x5A, so a pixel the render failed to write would
        // differ from the copied one.
        EXPECT_TRUE(a->rgba == b->rgba) << "the lent buffer holds exactly the copied pixels";
    }
}

TEST(CPdfEngineRender, PartialAreaRendersThatPartOfThePage)
{
    auto engine = openEngine(writeTemp("part.pdf", makeDocument({ { "1 0 0 rg 100 300 200 120 re f" } })));
    ASSERT_NE(engine, nullptr);
    Collector cb;
    // The rectangle covers x 100 to 300 and y 300 to 420, counted up from the bottom of the page;
    // the area spans 150 to 200 and 320 to 360. Counted from the top, the rectangle would lie at
    // 372 to 492 and the area would miss it.
    const DRect area { 150, 320, 50, 40 }; // inside the red rectangle
    std::unique_ptr<RenderedBitmap> bmp(engine->RenderBitmap(&cb, 1, 0, 1, nullptr, 2.0f, &area));
    ASSERT_NE(bmp, nullptr);
    // 50 by 40 points at zoom 2.
    EXPECT_EQ(bmp->width, 100);
    EXPECT_EQ(bmp->height, 80);
    const auto *px = static_cast<Pixels *>(bmp->handle);
    EXPECT_EQ(px->rgba[0], 255);
    EXPECT_EQ(px->rgba[1], 0);
    EXPECT_EQ(px->rgba[2], 0);
}

TEST(CPdfEngineRender, RunCacheKeepsTheThreeLatestPages)
{
    auto engine = openEngine(
        writeTemp("cache.pdf", makeDocument({ { "0 g 10 10 5 5 re f" }, { "" }, { "" }, { "" } })));
    ASSERT_NE(engine, nullptr);
    Collector cb;
    // Only the effect on the cache matters, so each bitmap is deleted at once. Page 4 is the
    // fourth entry and pushes out page 1.
    for (int page = 1; page <= 4; ++page)
        delete engine->RenderBitmap(&cb, page, 0, 1, nullptr, 0.25f, nullptr);
    EXPECT_EQ(engine->runCachePages(), (std::vector<int> { 2, 3, 4 }));
    // Page 1 is a miss by now. Rebuilding it pushes out page 2, the oldest in the list.
    delete engine->RenderBitmap(&cb, 1, 0, 1, nullptr, 0.25f, nullptr);
    EXPECT_EQ(engine->runCachePages(), (std::vector<int> { 3, 4, 1 }))
        << "page 1 was rebuilt and is the newest";
    // Page 3 is at the front, so without the move on a hit it would be the next to go. Nothing is
    // pushed out this time.
    delete engine->RenderBitmap(&cb, 3, 0, 1, nullptr, 0.25f, nullptr);
    EXPECT_EQ(engine->runCachePages(), (std::vector<int> { 4, 1, 3 })) << "a hit moves to the back";
}

TEST(CPdfEngineRender, SingleAnnotationRendersOnTransparentBackground)
{
    // The document has one page, and the extras are numbered in the order passed below: the
    // appearance stream is ap, the annotation ap + 1.
    const int ap = firstExtraObject(1);
    const std::string annot = "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /AP << /N "
        + std::to_string(ap) + " 0 R >> >>";
    const std::string apStream
        = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 23 >>\nstream\n"
          "0 0 1 rg 0 0 100 100 re f\nendstream";
    auto engine = openEngine(writeTemp("annot.pdf",
        makeDocument({ { "", "/MediaBox [0 0 300 300]", "/Annots [" + std::to_string(ap + 1) + " 0 R]" } },
            "", { apStream, annot })));
    ASSERT_NE(engine, nullptr);
    const auto annots = engine->GetPageAnnots(1);
    ASSERT_EQ(annots.size(), 1u);
    Collector cb;
    engine->SetRenderAnnot(annots[0]);
    std::unique_ptr<RenderedBitmap> alone(engine->RenderBitmap(&cb, 1, 0, 1, nullptr, 1.0f, nullptr));
    // Reset before the second render, which has to show the whole page and not the annotation
    // alone.
    engine->SetRenderAnnot(nullptr);
    std::unique_ptr<RenderedBitmap> page(engine->RenderBitmap(&cb, 1, 0, 1, nullptr, 1.0f, nullptr));
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(page, nullptr);
    const auto *a = static_cast<Pixels *>(alone->handle);
    const auto *p = static_cast<Pixels *>(page->handle);
    // Finds the first of a pixel's four bytes; index 2 is then blue and index 3 alpha.
    auto at = [](const Pixels *px, int x, int y) { return &px->rgba[(size_t(y) * px->width + x) * 4]; };
    EXPECT_EQ(at(a, 10, 10)[3], 0) << "outside the annotation is transparent";
    EXPECT_EQ(at(a, 150, 150)[2], 255) << "the annotation is drawn";
    EXPECT_EQ(at(a, 150, 150)[3], 255);
    // The same spot is transparent in the first render, so the white background belongs to page
    // renders only.
    EXPECT_EQ(at(p, 10, 10)[0], 255) << "a normal render is opaque white";
    EXPECT_EQ(at(p, 10, 10)[3], 255);
}

TEST(CPdfEngineRender, ImagePagesAreOneSmallImageDraw)
{
    const int img = firstExtraObject(3);
    const std::string image = "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8 /Length 4 >>\n"
                              "stream\n\x00\xff\xff\x00\nendstream";
    const std::string res
        = "/Resources << /XObject << /Im0 " + std::to_string(img) + " 0 R >> /Font << /F1 3 0 R >> >>";
    // The matrix stretches the unit square of the image over the whole 612 by 792 page. The text
    // is 30 bytes long, well below the limit of 100 tested by the third page.
    const std::string draw = "q 612 0 0 792 0 0 cm /Im0 Do Q";
    auto engine = openEngine(writeTemp("image.pdf",
        makeDocument({ { draw, "/MediaBox [0 0 612 792]", res },
                         { draw + "\n" + textLines({ "x" }), "/MediaBox [0 0 612 792]", res },
                         { draw + "\n%" + std::string(100, 'p'), "/MediaBox [0 0 612 792]", res } },
            "", { std::string(image.data(), image.size()) })));
    ASSERT_NE(engine, nullptr);
    // The question alone does not load the page, so an image page answers false until LoadPage has
    // run. This check must therefore come before the loop.
    EXPECT_FALSE(engine->IsImagePage(1)) << "a page not loaded yet";
    // Page 3 draws the same as page 1 and adds only a comment: 30 bytes, a line break, a percent
    // sign and 100 letters make 132 bytes. Length alone decides there.
    const struct
    {
        int page;
        bool want;
        const char *why;
    } cases[] = {
        { 1, true, "one image draw" },
        { 2, false, "one more text line" },
        { 3, false, "content stream over 100 bytes" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(engine->LoadPage(c.page));
        EXPECT_EQ(engine->IsImagePage(c.page), c.want);
    }
}

TEST(CPdfEngineRender, FillRulesAndWhoDraws)
{
    // Two circles drawn in the same direction: even-odd leaves a hole, non-zero fills it.
    auto circle = [](int r) {
        // A Bezier quarter circle has its control points about 0.5523 of the radius away from its
        // ends; for r = 100 that is 55.23.
        const double k = 0.5523 * r;
        std::ostringstream s;
        s << 150 + r << " 150 m " << 150 + r << " " << 150 + k << " " << 150 + k << " " << 150 + r << " 150 "
          << 150 + r << " c " << 150 - k << " " << 150 + r << " " << 150 - r << " " << 150 + k << " "
          << 150 - r << " 150 c " << 150 - r << " " << 150 - k << " " << 150 - k << " " << 150 - r << " 150 "
          << 150 - r << " c " << 150 + k << " " << 150 - r << " " << 150 + r << " " << 150 - k << " "
          << 150 + r << " 150 c h ";
        return s.str();
    };
    // Both circles run the same way round (150, 150), so the winding number at the centre is 2:
    // even, which f* leaves empty, and not zero, which f fills.
    const std::string ring = circle(100) + circle(40);
    auto engine = openEngine(writeTemp("ring.pdf",
        makeDocument({ { "0 0 1 rg " + ring + "f*", "/MediaBox [0 0 300 300]" },
            { "0 0 1 rg " + ring + "f", "/MediaBox [0 0 300 300]" },
            { "0 0 290 290 re W n 0 0 1 rg " + ring + "f", "/MediaBox [0 0 300 300]" } })));
    ASSERT_NE(engine, nullptr);
    Collector cb;
    auto centre = [&](int page) {
        std::unique_ptr<RenderedBitmap> bmp(engine->RenderBitmap(&cb, page, 0, 1, nullptr, 1.0f, nullptr));
        const auto *px = static_cast<Pixels *>(bmp->handle);
        // Returns the red byte of the centre pixel, which tells white (255) from the blue fill
        // (0). The blue byte would be 255 for both.
        return px->rgba[(size_t(150) * px->width + 150) * 4];
    };
    // The counter is not tied to one engine or page, so only its growth from this point means
    // anything.
    const long long before = PdfDrawDevice::QtPaintCount();
    EXPECT_EQ(centre(1), 255) << "even-odd: white hole";
    EXPECT_EQ(centre(2), 0) << "non-zero: filled";
    // Must be read before page 3 is rendered, as that adds a third operation.
    EXPECT_EQ(PdfDrawDevice::QtPaintCount(), before + 2) << "fills in the page itself are painted by Qt";
    EXPECT_EQ(centre(3), 0) << "inside a clip";
    EXPECT_EQ(PdfDrawDevice::QtPaintCount(), before + 3)
        << "a rectangular clip keeps the destination, so the fill under it is painted by Qt too";
}

TEST(CPdfEngineRender, ImagesMatchMuPdfDrawWithoutSmoothing)
{
    // Images A, B and C become objects first, first + 1 and first + 2, in the order they are
    // passed to makeDocument.
    const int first = firstExtraObject(1);
    // The explicit length is needed because the samples contain zero bytes, at which a plain C
    // string would end. Twelve bytes are four RGB pixels: red, green, blue and yellow.
    const std::string rgb = "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                            "/BitsPerComponent 8 /Length 12 >>\nstream\n"
        + std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12) + "\nendstream";
    // Two pixels of four inks each: full cyan, then full yellow.
    const std::string cmyk = "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceCMYK "
                             "/BitsPerComponent 8 /Length 8 >>\nstream\n"
        + std::string("\xff\x00\x00\x00\x00\x00\xff\x00", 8) + "\nendstream";
    const std::string gray = "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8 /Length 2 >>\nstream\n"
        + std::string("\x20\xc0", 2) + "\nendstream";
    const std::string res = "/Resources << /XObject << /A " + std::to_string(first) + " 0 R /B "
        + std::to_string(first + 1) + " 0 R /C " + std::to_string(first + 2) + " 0 R >> >>";
    // The three images are placed apart, A at x 20 to 220 and B and C at x 240 to 340 one above
    // the other, so none hides another in the comparison.
    const std::string path = writeTemp("images.pdf",
        makeDocument({ { "q 200 0 0 200 20 20 cm /A Do Q q 100 0 0 50 240 20 cm /B Do Q "
                         "q 100 0 0 50 240 100 cm /C Do Q",
                         "/MediaBox [0 0 400 300]", res } },
            "", { rgb, cmyk, gray }));
    auto engine = openEngine(path);
    ASSERT_NE(engine, nullptr);
    const long long before = PdfDrawDevice::QtPaintCount();
    Collector cb;
    std::unique_ptr<RenderedBitmap> bmp(engine->RenderBitmap(&cb, 1, 0, 0, nullptr, 1.0f, nullptr));
    ASSERT_NE(bmp, nullptr);
    // Read right after the render; one operation per image makes three.
    EXPECT_EQ(PdfDrawDevice::QtPaintCount(), before + 3)
        << "RGB, CMYK (converted) and gray images are painted by Qt";
    const std::string out = writeTemp("images.ppm", "");
    ASSERT_TRUE(run("mutool draw -q -r 72 -o " + out + " " + path + " 1"));
    Pixels ref;
    ASSERT_TRUE(readPpm(out, &ref));
    const auto *mine = static_cast<Pixels *>(bmp->handle);
    ASSERT_EQ(mine->width, ref.width);
    EXPECT_LT(differingShare(*mine, ref), 0.01);
}

TEST(CPdfEngineRender, PrintTargetShowsPrintOnlyContent)
{
    const int ocg = firstExtraObject(1);
    const std::string ocgRef = std::to_string(ocg) + " 0 R";
    // The group is off by default. The /AS entries let its usage settings decide per event, and
    // those say off for viewing and on for printing, so the two targets must give different
    // results.
    const std::string catalog = "/OCProperties << /OCGs [" + ocgRef + "] /D << /OFF [" + ocgRef
        + "] /AS [<< /Event /View /OCGs [" + ocgRef + "] /Category [/View] >> << /Event /Print /OCGs ["
        + ocgRef + "] /Category [/Print] >>] >> >>";
    auto engine = openEngine(writeTemp("print.pdf",
        makeDocument({ { "/OC /P1 BDC 0 0 1 rg 10 10 50 50 re f EMC", "/MediaBox [0 0 100 100]",
                         "/Resources << /Properties << /P1 " + ocgRef + " >> >>" } },
            catalog,
            { "<< /Type /OCG /Name (Print only) /Usage << /Print << /PrintState /ON >> "
              "/View << /ViewState /OFF >> >> >>" })));
    ASSERT_NE(engine, nullptr);
    Collector cb;
    // The target is the last argument of RenderBitmap; the other tests here leave it at its
    // default.
    auto blueAt = [&](int target) {
        std::unique_ptr<RenderedBitmap> bmp(
            engine->RenderBitmap(&cb, 1, 0, 1, nullptr, 1.0f, nullptr, target));
        const auto *px = static_cast<Pixels *>(bmp->handle);
        // The square spans 10 to 60 on both axes of a 100 by 100 page. Row 65 from the top is 35
        // from the bottom, so this is its centre.
        const unsigned char *p = &px->rgba[(size_t(65) * px->width + 35) * 4];
        // Red has to be checked as well, since a white pixel also has 255 in blue.
        return p[0] == 0 && p[2] == 255;
    };
    EXPECT_FALSE(blueAt(0)) << "hidden on screen";
    EXPECT_TRUE(blueAt(1)) << "shown when printing";
}

namespace {

// Eight pages in two page-tree branches (pages 1-4 and 5-8) and an outline naming page 6.
// `damage` names an object whose cross-reference entry is made to point into the middle of
// another object, so MuPDF meets a broken object the first time it reads this one and repairs
// the whole file while the document is open.
enum class Damage { None, SecondBranch, OutlineItem };

std::string damagedDocument(Damage damage)
{
    vltest::PdfBuilder pdf;
    // Numbers are reserved before the contents are known, because parents and children refer to
    // each other.
    const int root = pdf.reserve(), first = pdf.reserve(), second = pdf.reserve(), outlines = pdf.reserve();
    std::vector<int> pages;
    std::string kids[2];
    for (int i = 0; i < 8; ++i) {
        // Each page's bar is 10 points wider than the one before, from 20 on page 1 to 90 on page
        // 8, so no two pages look the same.
        const int content = pdf.add(
            vltest::PdfBuilder::stream("", "0 0 1 rg 10 10 " + std::to_string(20 + 10 * i) + " 50 re f"));
        pages.push_back(pdf.add("<< /Type /Page /Parent " + vltest::PdfBuilder::ref(i < 4 ? first : second)
            + " /Contents " + vltest::PdfBuilder::ref(content) + " >>"));
        // Integer division sorts pages 1 to 4 into the first branch and 5 to 8 into the second.
        kids[i / 4] += vltest::PdfBuilder::ref(pages.back()) + " ";
    }
    pdf.set(first,
        "<< /Type /Pages /Parent " + vltest::PdfBuilder::ref(root) + " /Kids [" + kids[0] + "] /Count 4 >>");
    pdf.set(second,
        "<< /Type /Pages /Parent " + vltest::PdfBuilder::ref(root) + " /Kids [" + kids[1] + "] /Count 4 >>");
    // The only MediaBox sits here on the root. The pages inherit it through their branch, so a
    // width of 200 depends on that chain being intact.
    pdf.set(root,
        "<< /Type /Pages /MediaBox [0 0 200 200] /Kids [" + vltest::PdfBuilder::ref(first) + " "
            + vltest::PdfBuilder::ref(second) + "] /Count 8 >>");
    // Index 5 is page 6, in the second branch, so following this destination leads through the
    // object that Damage::SecondBranch breaks.
    const int item = pdf.add("<< /Title (Six) /Parent " + vltest::PdfBuilder::ref(outlines) + " /Dest ["
        + vltest::PdfBuilder::ref(pages[5]) + " /Fit] >>");
    pdf.set(outlines,
        "<< /Type /Outlines /First " + vltest::PdfBuilder::ref(item) + " /Last "
            + vltest::PdfBuilder::ref(item) + " /Count 1 >>");
    const int catalog = pdf.add("<< /Type /Catalog /Pages " + vltest::PdfBuilder::ref(root) + " /Outlines "
        + vltest::PdfBuilder::ref(outlines) + " >>");
    std::string bytes = pdf.build(catalog);
    if (damage == Damage::None)
        return bytes;
    // Every cross-reference line is 20 bytes; entry n starts 20 * n bytes after the free entry.
    const int victim = damage == Damage::SecondBranch ? second : item;
    const size_t table = bytes.find("0000000000 65535 f \n");
    const size_t entry = table + 20 * size_t(victim);
    const long offset = std::stol(bytes.substr(entry, 10)) + 7; // inside the object, past "N 0 obj"
    std::string digits = std::to_string(offset);
    // Offsets are exactly ten digits wide: 842 becomes 0000000842. Any other width would shift the
    // rest of the file and spoil the 20-byte lines.
    digits.insert(0, 10 - digits.size(), '0');
    bytes.replace(entry, 10, digits);
    return bytes;
}

// Whether `mutool draw` renders page `number` of the file.
bool mupdfRenders(const std::string &path, int number)
{
    const std::string out = writeTemp("mupdf-" + std::to_string(number) + ".ppm", "");
    // An output left from an earlier case has the same name and must not pass for a fresh one.
    std::remove(out.c_str());
    // A successful exit is not enough: the file must also be larger than a bare header. A full 200
    // by 200 page takes 120000 bytes of samples.
    return run("mutool draw -q -r 72 -o " + out + " " + path + " " + std::to_string(number))
        && readFile(out).size() > 100;
}

} // namespace

TEST(CPdfEngineDamaged, RepairWhileOpenKeepsEveryPageMuPdfCanRender)
{
    struct Case
    {
        const char *why;
        Damage damage;
        // Whether the outline is read before any page is rendered, which decides which access runs
        // into the damage first.
        bool outlineFirst;
        int loadedBefore; // pages loaded before the repair sets in
    };
    // In the damaged rows the pages loaded beforehand are all in the first branch (at most page 3
    // of 1 to 4). They are loaded before the broken object is needed and have to survive the
    // repair.
    const Case kCases[] = {
        { "an intact file renders every page (the fixture's baseline)", Damage::None, true, 1 },
        { "a broken branch met while loading a page: that load must retry on the repaired file",
            Damage::SecondBranch, false, 2 },
        { "the outline read repairs the file: pages loaded before must not go stale", Damage::OutlineItem,
            true, 2 },
        { "the outline's destination walks the broken branch", Damage::SecondBranch, true, 3 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string path = writeTemp("damaged.pdf", damagedDocument(c.damage));
        auto engine = openEngine(path);
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(engine->PageCount(), 8);
        for (int page = 1; page <= c.loadedBefore; ++page)
            EXPECT_TRUE(engine->LoadPage(page));
        if (c.outlineFirst) {
            PdfTocItem *toc = engine->GetToc();
            EXPECT_NE(toc, nullptr) << "the outline object is found again by the repair";
            // The outline is handed back to the engine with this call, not deleted here, and the
            // pointer is not used afterwards.
            engine->ReleaseTocData();
        }
        Collector cb;
        for (int page = 1; page <= 8; ++page) {
            SCOPED_TRACE(page);
            // MuPDF sets the standard: a page its own tool cannot draw is not demanded of the
            // engine either.
            if (!mupdfRenders(path, page))
                continue;
            std::unique_ptr<RenderedBitmap> bmp(
                engine->RenderBitmap(&cb, page, 0, 0, nullptr, 1.0f, nullptr));
            ASSERT_NE(bmp, nullptr);
            // The width inherited from the root, so a page that lost its parent during the repair
            // would stand out.
            EXPECT_EQ(bmp->width, 200);
        }
        // Asked again because the repair rebuilds the object table under the open document; no
        // page may get lost.
        EXPECT_EQ(engine->PageCount(), 8);
    }
}

TEST(CPdfEngineDamaged, PageWithAnEmptyBoxRendersOnTheBoxMuPdfUses)
{
    struct Case
    {
        const char *why;
        const char *boxes;
        int width, height; // of MuPDF's own rendering at 72 dpi
    };
    // US Letter is 8.5 by 11 inches, or 612 by 792 points. The CropBox runs from 300 to 400 both
    // ways, hence 100 by 100, and the blue square lies outside it.
    const Case kCases[] = {
        { "a MediaBox of zero height: MuPDF draws on US Letter", "/MediaBox [0 0 200 0]", 612, 792 },
        { "a CropBox that misses the MediaBox: MuPDF draws the CropBox alone",
            "/MediaBox [0 0 200 200] /CropBox [300 300 400 400]", 100, 100 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string path
            = writeTemp("emptybox.pdf", makeDocument({ { "0 0 1 rg 0 0 100 100 re f", c.boxes } }));
        const std::string out = writeTemp("emptybox.ppm", "");
        ASSERT_TRUE(run("mutool draw -q -r 72 -o " + out + " " + path + " 1"));
        Pixels ref;
        ASSERT_TRUE(readPpm(out, &ref));
        // Checks the expectation against mutool first, so a MuPDF that picks another box shows up
        // here and not as an engine failure.
        EXPECT_EQ(ref.width, c.width);
        EXPECT_EQ(ref.height, c.height);
        auto engine = openEngine(path);
        ASSERT_NE(engine, nullptr);
        Collector cb;
        std::unique_ptr<RenderedBitmap> bmp(engine->RenderBitmap(&cb, 1, 0, 0, nullptr, 1.0f, nullptr));
        ASSERT_NE(bmp, nullptr);
        const auto *mine = static_cast<Pixels *>(bmp->handle);
        // Guards the comparison below, which takes its size from one image only.
        ASSERT_EQ(mine->width, ref.width);
        ASSERT_EQ(mine->height, ref.height);
        EXPECT_LT(differingShare(*mine, ref), 0.01);
    }
}

TEST(CPdfEngineRender, RectangularClipsStayWithThePainterAndMatchMuPdf)
{
    struct Case
    {
        const char *why;
        std::string content;
        // Counts fills done by the painter; one that MuPDF draws under a mask adds nothing.
        int painted; // painter operations expected for the page
    };
    // In the nested row the inner clip leaves x 60 to 110 and y 20 to 170, the overlap of both
    // rectangles. After Q the green fill is bounded by the outer one again, 20 to 220 and 20 to
    // 170. The last row paints its red square outside the turned clip, so only that fill counts.
    const Case kCases[] = {
        { "a fill under a rectangular clip is painted",
            "q 50 40 120.3 90.6 re W n 0 0 1 rg 0 0 300 200 re f Q", 1 },
        { "nested rectangular clips narrow the painter's clip",
            "q 20 20 200 150 re W n q 60 10 50 300 re W n 1 0 0 rg 0 0 300 200 re f Q 0 1 0 rg 0 0 300 200 "
            "re f Q",
            2 },
        { "a clip drawn corner by corner is a rectangle too",
            "q 30 30 m 130 30 l 130 130 l 30 130 l h W n 0 0 0 rg 0 0 300 200 re f Q", 1 },
        { "a turned square clips through a mask: MuPDF draws under it",
            "q 100 20 m 180 100 l 100 180 l 20 100 l h W n 0 0 1 rg 0 0 300 200 re f Q", 0 },
        { "after the clip is popped the painter draws again",
            "q 100 20 m 180 100 l 100 180 l 20 100 l h W n 0 0 1 rg 0 0 300 200 re f Q 1 0 0 rg 200 20 50 50 "
            "re f",
            1 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string path
            = writeTemp("rectclip.pdf", makeDocument({ { c.content, "/MediaBox [0 0 300 200]" } }));
        auto engine = openEngine(path);
        ASSERT_NE(engine, nullptr);
        Collector cb;
        // Taken for each row, since the counter keeps growing from one document to the next.
        const long long before = PdfDrawDevice::QtPaintCount();
        std::unique_ptr<RenderedBitmap> bmp(engine->RenderBitmap(&cb, 1, 0, 0, nullptr, 1.5f, nullptr));
        ASSERT_NE(bmp, nullptr);
        // The pixels alone would not show who drew them, as both ways should look the same, so the
        // count is checked separately.
        EXPECT_EQ(PdfDrawDevice::QtPaintCount() - before, c.painted);
        const std::string out = writeTemp("rectclip.ppm", "");
        // 108 dpi is 72 times the zoom of 1.5 used above.
        ASSERT_TRUE(run("mutool draw -q -r 108 -o " + out + " " + path + " 1"));
        Pixels ref;
        ASSERT_TRUE(readPpm(out, &ref));
        const auto *mine = static_cast<Pixels *>(bmp->handle);
        ASSERT_EQ(mine->width, ref.width);
        ASSERT_EQ(mine->height, ref.height);
        EXPECT_LT(differingShare(*mine, ref), 0.005);
    }
}

// Captures what the process writes to standard error while it lives.
class StderrCapture
{
public:
    StderrCapture()
        : m_path(writeTemp("stderr.txt", ""))
    {
        // Text still buffered belongs to the time before the capture, so it goes out to the old
        // target first.
        std::fflush(stderr);
        // Works on the descriptor and not on a C++ stream, so output from C libraries is caught as
        // well. The duplicate keeps the real target open until restore().
        m_saved = dup(STDERR_FILENO);
        const int fd = open(m_path.c_str(), O_WRONLY | O_TRUNC);
        dup2(fd, STDERR_FILENO);
        // After dup2 the standard descriptor refers to the same open file, so this one is no
        // longer needed.
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string text()
    {
        // Ends the capture before reading: the flush in restore() brings buffered text into the
        // file, and later output reaches the real stream again.
        restore();
        return readFile(m_path);
    }

private:
    void restore()
    {
        // Makes a second call harmless, which is the normal course: text() restores first and the
        // destructor calls again.
        if (m_saved < 0)
            return;
        // Must come before dup2, or text buffered during the capture would end up in the real
        // stream.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList g_renderMessages;

void keepRenderMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Messages of other categories are dropped while this handler is installed, so they cannot
    // disturb the count in the test.
    if (QLatin1String(context.category) == QLatin1String("vellorance.pdf.render"))
        g_renderMessages << message;
}

TEST(CPdfEngineRender, RenderTimingsAreWrittenOnlyWhenAskedFor)
{
    auto engine = openEngine(writeTemp("quiet.pdf", makeDocument({ { textLines({ "quiet" }) }, { "" } })));
    ASSERT_NE(engine, nullptr);
    Collector cb;
    {
        // The inner block limits the capture: if the assertion below leaves the test early, the
        // destructor still gives standard error back.
        StderrCapture capture;
        std::unique_ptr<RenderedBitmap> bmp(engine->RenderBitmap(&cb, 1, 0, 1, nullptr, 1.0f, nullptr));
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(capture.text(), "") << "a render writes nothing by default";
    }

    g_renderMessages.clear();
    // Filter rules and the message handler both apply to the whole process, so they are set for
    // this single render only.
    QLoggingCategory::setFilterRules(QStringLiteral("vellorance.pdf.render.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(keepRenderMessage);
    std::unique_ptr<RenderedBitmap> bmp(engine->RenderBitmap(&cb, 2, 0, 1, nullptr, 1.0f, nullptr));
    // Both settings are put back before the first assertion, as a failing one returns at once and
    // would leave them in place for later tests. The empty rule string drops the filter set above.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_NE(bmp, nullptr);
    // One render gives exactly one message. Page 2 is used here, so the text checked next cannot
    // stem from the render of page 1.
    ASSERT_EQ(g_renderMessages.size(), 1);
    EXPECT_TRUE(g_renderMessages[0].startsWith(QStringLiteral("page 2 rendered in ")))
        << g_renderMessages[0].toStdString();
}
