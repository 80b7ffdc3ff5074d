// The walk of a page tree against MuPDF's lookup of each page by number, and the page geometry the
// engine answers from the two (or from a loaded page's dictionary), for sound and damaged trees.
#include "PdfFixture.h"

#include "pdf/CPdfEngine.h"
#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"
#include "pdf/PdfPageTree.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pdftest;

// Each tree is checked three ways: the walk against the lookup by number, the engine's geometry
// before pages are loaded, and its geometry after.
TEST(PdfPageTree, WalkAnswersWhatTheLookupByNumberAnswersUntilTheTreeFailsACheck)
{
    // Object 1 is the catalog, 2 the root of the page tree; widths name the pages (0: no page).
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const struct
    {
        const char *why;
        // An object's number is its position in this list plus one. In the first case /Kids starts
        // with object 5, the last string, so page 1 is 300 wide.
        std::vector<std::string> objects;
        // Pages with an index below this must match the lookup; from it on the walk must answer
        // null, even where the lookup still finds a page.
        int answered; // pages the walk answers; the lookup answers the rest
        // One entry per page the document counts. For the node with /Count 1 but two kids, page 1
        // is object 4 (100). The lookup then skips the node as one page and reaches object 6 (300)
        // for page 2, and nothing is left for page 3 (0). A dictionary without a box, like the
        // font, counts as 612 wide.
        std::vector<double> widths;
        // Inherited like the box: in the nested tree the inner node's /Rotate 90 reaches its two
        // pages but not the third, which hangs from the root.
        std::vector<int> rotations;
    } cases[] = {
        { "a flat tree in its /Kids order",
            { catalog, "<< /Type /Pages /Kids [5 0 R 3 0 R 4 0 R] /Count 3 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Rotate 270 >>" },
            3, { 300, 100, 200 }, { 270, 0, 0 } },
        { "a nested tree: pages inherit the box and rotation of their nodes",
            { catalog, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 500 100] >>",
                "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Rotate 90 >>",
                "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 100] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>" },
            3, { 500, 100, 200 }, { 90, 90, 0 } },
        { "a node without /Type but with /Kids is a node",
            { catalog, "<< /Type /Pages /Kids [3 0 R] /Count 2 >>", "<< /Kids [4 0 R 5 0 R] /Count 2 >>",
                "<< /Type /Page /MediaBox [0 0 100 100] >>", "<< /Type /Page /MediaBox [0 0 200 100] >>" },
            2, { 100, 200 }, { 0, 0 } },
        { "something that is not a page still takes a page's place",
            { catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                "<< /Type /Page /MediaBox [0 0 100 100] >>", "<< /Type /Font /Subtype /Type1 >>" },
            2, { 100, 612 }, { 0, 0 } },
        { "a node counting fewer pages than it holds: the lookup skips by its count",
            { catalog, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>",
                "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 1 >>",
                "<< /Type /Page /MediaBox [0 0 100 100] >>", "<< /Type /Page /MediaBox [0 0 200 100] >>",
                "<< /Type /Page /MediaBox [0 0 300 100] >>" },
            1, { 100, 300, 0 }, { 0, 0, 0 } },
        { "more pages than the root counts: the last is never reached",
            { catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 2 >>",
                "<< /Type /Page /MediaBox [0 0 100 100] >>", "<< /Type /Page /MediaBox [0 0 200 100] >>",
                "<< /Type /Page /MediaBox [0 0 300 100] >>" },
            2, { 100, 200 }, { 0, 0 } },
        { "a node below itself finds no page",
            { catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 1 >>",
                "<< /Type /Page /MediaBox [0 0 100 100] >>" },
            0, { 0 }, { 0 } },
    };
    fz_context *ctx = MuContext::Get();
    ASSERT_NE(ctx, nullptr);
    int fileNo = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = writeTemp("tree" + std::to_string(++fileNo) + ".pdf", buildPdf(c.objects));
        std::unique_ptr<PdfEngine> engine(PdfEngine::CreateFromFile(u16(path).c_str(), nullptr));
        ASSERT_NE(engine, nullptr);
        const int count = engine->PageCount();
        // The loops below index widths and rotations by page, so a different count has to end the
        // test here.
        ASSERT_EQ(count, int(c.widths.size()));

        // The document still belongs to the engine, which goes on using it below, so the test only
        // borrows the pointer and must not drop it.
        pdf_document *doc = static_cast<CPdfEngine *>(engine.get())->document();
        {
            // A tree separate from whatever the engine keeps, so these requests do not prepare the
            // geometry answers checked further down.
            PdfPageTree inOrder(doc, count);
            for (int i = 0; i < count; ++i) {
                // Page indexes start at 0 here, while the engine's page numbers start at 1. The
                // comparison is by pointer: the walk has to give the very object the lookup gives.
                pdf_obj *walked = inOrder.pageObject(ctx, i);
                if (i < c.answered)
                    EXPECT_EQ(walked, mu::lookupPageObj(ctx, doc, i)) << "page " << i + 1;
                else
                    EXPECT_EQ(walked, nullptr) << "page " << i + 1;
            }
            // Asked from the back, the walk goes the whole way first and answers the same.
            PdfPageTree fromTheBack(doc, count);
            // The first request is for the last page, so a walk that stops at a failed check must
            // still answer the pages before it and give null for those after.
            for (int i = count - 1; i >= 0; --i)
                EXPECT_EQ(fromTheBack.pageObject(ctx, i), inOrder.pageObject(ctx, i)) << "page " << i + 1;
            EXPECT_EQ(inOrder.pageObject(ctx, count), nullptr) << "no page after the last";
        }

        for (int p = 1; p <= count; ++p) {
            // The width is that of the box before rotation: the page of 300 by 100 with /Rotate
            // 270 answers 300, not 100. Whole numbers allow an exact comparison of doubles.
            EXPECT_EQ(engine->PageMediabox(p).width, c.widths[size_t(p - 1)]) << "page " << p;
            EXPECT_EQ(engine->PageRotation(p), c.rotations[size_t(p - 1)]) << "page " << p;
        }

        // Pages loaded before their geometry is asked (from the back, so no walk has reached them)
        // answer from the dictionaries their loaded pages hold: the same.
        std::unique_ptr<PdfEngine> loaded(PdfEngine::CreateFromFile(u16(path).c_str(), nullptr));
        // A second engine on the same file is needed, because the first one has already answered
        // geometry without loaded pages.
        ASSERT_NE(loaded, nullptr);
        for (int p = count; p >= 1; --p) {
            // The result of loading is not checked, since some trees count a page that cannot be
            // found; its width and rotation must still come out as 0.
            loaded->LoadPage(p);
            EXPECT_EQ(loaded->PageMediabox(p).width, c.widths[size_t(p - 1)]) << "loaded page " << p;
            EXPECT_EQ(loaded->PageRotation(p), c.rotations[size_t(p - 1)]) << "loaded page " << p;
        }
    }
}
