// Search hits, caret placement and web links of generated pages, compared with MuPDF's own search
// and structured text of the same file.
#include "MuPdfReference.h"
#include "PdfFixture.h"

#include "pdf/PageElement.h"
#include "pdf/PdfEngine.h"
#include "pdf/TextSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace pdftest;

namespace {

std::unique_ptr<PdfEngine> openEngine(const std::string &path)
{
    // The caller owns the engine. A failed open leaves the pointer empty, so callers assert on it
    // before use.
    return std::unique_ptr<PdfEngine>(PdfEngine::CreateFromFile(u16(path).c_str(), nullptr));
}

// A rectangle of MuPDF's page space in page coordinates.
DRect toPage(PdfEngine &engine, int page, const RefRect &r)
{
    // The reference gives two corners while the engine takes a corner and a size, hence the
    // differences.
    return engine.TransformRect(page, { r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0 }, 0, 1.0f, true);
}

struct Hit
{
    // One rectangle per run of the hit: a phrase broken over two lines has two.
    std::vector<IRect> rects;
};

// Collects the hits of one page in search order. The search holds only its current hit, so the
// rectangles are copied out before the next one is looked for.
std::vector<Hit> engineHits(PdfEngine &engine, TextSearch &search, int page, const std::string &term)
{
    std::vector<Hit> hits;
    // The search goes on to later pages by itself, so a hit on another page has to end the loop
    // just as a null result does.
    for (TextSearch *s = search.FindFirst(page, u16(term).c_str()); s && search.currentPage() == page;
         s = search.FindNext())
        hits.push_back({ search.resultRects });
    return hits;
}

// How far the selection widened the glyph whose unwidened box ends at the page x `right` and
// overlaps the rows y0..y1: the one place where a hit may reach past MuPDF's rectangle.
double widening(PdfEngine &engine, TextSearch &search, int page, double right, double y0, double y1)
{
    IRect *raw = nullptr;
    // The raw boxes are the engine's own and the wide ones come from the selection; both are
    // indexed by the position in the page text, which lets one index compare them.
    char16_t *text = engine.ExtractPageText(page, u"\n", &raw);
    const IRect *wide = search.GlyphBoxes(page);
    // Starting from 0 means that a place where no glyph matches allows no extra width at all.
    double most = 0;
    for (size_t i = 0; text && raw && wide && text[i]; ++i) {
        const IRect &r = raw[i];
        // Separators have empty boxes and are passed over. The edge may differ by 1 because boxes
        // are in whole units, and the rows must truly overlap, so a glyph of another line that
        // ends at the same x does not count.
        if (!r.isEmptyBox() && std::abs(r.x + r.width - right) <= 1 && r.y < y1 && r.y + r.height > y0)
            most = std::max(most, double(wide[i].x + wide[i].width - (r.x + r.width)));
    }
    // Text and raw boxes were handed over to this function; the wide boxes stay with the search
    // and are not freed.
    std::free(text);
    std::free(raw);
    return most;
}

// Every hit of the term on a one-page document of the content, against MuPDF's: the same count,
// the same rectangles within 1 pt, except that the last glyph's widened box may reach further.
void expectSameHitsAsMuPdf(const std::string &content, const std::string &term)
{
    // The file name is the same for each call, so a later case replaces the document of an earlier
    // one, whose engine is gone by then.
    const std::string path = writeTemp("search.pdf", makeDocument({ { content } }));
    auto engine = openEngine(path);
    ASSERT_NE(engine, nullptr);
    // Tells a failed run of the reference tool from a run that found nothing, as both could leave
    // the list empty.
    bool ok = false;
    const auto ref = mutoolSearch(path, 1, term, &ok);
    ASSERT_TRUE(ok) << "mutool run failed";
    TextSearch search(engine.get(), nullptr);
    const std::vector<Hit> hits = engineHits(*engine, search, 1, term);
    // The loops index the engine's hits by the reference's counts, so both counts must agree
    // first. A failed assertion leaves only this helper, and the caller goes on with its next
    // case.
    ASSERT_EQ(hits.size(), ref.size());
    for (size_t h = 0; h < ref.size(); ++h) {
        SCOPED_TRACE("hit " + std::to_string(h));
        ASSERT_EQ(hits[h].rects.size(), ref[h].size());
        for (size_t k = 0; k < ref[h].size(); ++k) {
            const DRect want = toPage(*engine, 1, ref[h][k]);
            const IRect &got = hits[h].rects[k];
            EXPECT_NEAR(got.x, want.x, 1);
            EXPECT_NEAR(got.y, want.y, 1);
            // Top and bottom edges are compared rather than the height, so that rounding of the
            // position and of the size cannot add up unnoticed.
            EXPECT_NEAR(got.y + got.height, want.y + want.height, 1);
            const double right = want.x + want.width;
            // The right edge has a lower and an upper bound of its own. If the last glyph was
            // widened by 7, the hit may end up to 8 past the reference, but never more than 1
            // short of it.
            EXPECT_GE(got.x + got.width, right - 1);
            EXPECT_LE(got.x + got.width,
                right + 1 + widening(*engine, search, 1, right, want.y, want.y + want.height))
                << "only the last glyph's widened box may reach past MuPDF's rectangle";
        }
    }
}

} // namespace

// The table holds no expected positions: what MuPDF finds for the same term in the same file is
// the expectation.
TEST(TextAgainstMuPdf, SearchHitsAndRectanglesEqualMuPdfs)
{
    const struct
    {
        std::string content;
        std::string term;
        const char *why;
    } cases[] = {
        { textLines({ "x [", "y [" }) + "\n" + textLines({ "[[ a", "[ b" }, 200), "[[",
            "two table cells: a bracket at the end of one line and the real pair in the next cell" },
        { textLines({ "there is one of", "the two here" }), "of the",
            "a space in the term matches a line break" },
        { textLines({ "there are many more", "are available now" }), "many more are available",
            "a phrase broken over two lines" },
        { textLines({ "see e.g., ", "the next line" }), "e.g.,",
            "a term ending in punctuation at a line end covers only its characters" },
        { textLines({ "see e.g., ", "the next line" }), "e.g., the",
            "punctuation and a space match the line break after them" },
        { textLines({ "Many MORE words", "many more" }), "many more", "ASCII letters fold" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        expectSameHitsAsMuPdf(c.content, c.term);
    }
}

// Takes each character's quad from MuPDF, turns points near it into page coordinates and asks the
// selection for the caret, so the expected index follows from reading order, whatever the
// rotation.
TEST(TextAgainstMuPdf, CaretFollowsTheTextOnRotatedPages)
{
    // Two lines of Courier (every glyph equally wide) on pages turned 0, 90, 180, 270, then the
    // same lines set upwards in page space, on an upright page and on one turned so they read
    // left to right on screen.
    const std::string level = textLines({ "minimal output and" }, 72, 720, 12, "F2") + "\n"
        + textLines({ "next line" }, 72, 680, 12, "F2");
    const std::string upwards
        = "BT /F2 12 Tf 0 1 -1 0 300 100 Tm (minimal output and) Tj 0 1 -1 0 260 100 Tm (next line) Tj ET";
    const struct
    {
        // Only a reference, so the two strings above must outlive the table.
        const std::string &content;
        int rotation;
    } layouts[]
        = { { level, 0 }, { level, 90 }, { level, 180 }, { level, 270 }, { upwards, 0 }, { upwards, 270 } };
    std::vector<Page> pages;
    for (const auto &l : layouts)
        pages.push_back({ l.content, "/MediaBox [0 0 612 792]", "/Rotate " + std::to_string(l.rotation) });
    const std::string path = writeTemp("rotated.pdf", makeDocument(pages));
    auto engine = openEngine(path);
    ASSERT_NE(engine, nullptr);
    TextSelection sel(engine.get());

    // Page numbers start at 1 and follow the order of the layouts, hence the index page - 1.
    for (int page = 1; page <= int(std::size(layouts)); ++page) {
        SCOPED_TRACE(
            "page " + std::to_string(page) + ", /Rotate " + std::to_string(layouts[page - 1].rotation));
        const std::vector<RefChar> chars = mutoolChars(path, page);
        // 18 characters in the first line and 9 in the second; the reference lists no separators.
        ASSERT_EQ(chars.size(), 27u);
        int length = 0;
        const char16_t *text = sel.PageText(page, &length);
        // The engine's text has a separator after each line, at index 18 and at index 28.
        ASSERT_EQ(length, 29) << "27 characters and two line separators";

        // A point in MuPDF's page space: `along` glyph advances from the glyph's start in reading
        // direction, `across` of the line height from its top. Answers the caret for it.
        auto caretAt = [&](const RefChar &c, double along, double across) {
            const double *q = c.quad; // ul, ur, ll, lr
            // Steps along the quad's own edges instead of along x and y. With an advance of 7.2,
            // along 0.2 moves 1.44 in reading direction, which is a move in y where the text runs
            // up or down the page.
            const double x = q[0] + along * (q[2] - q[0]) + across * (q[4] - q[0]);
            const double y = q[1] + along * (q[3] - q[1]) + across * (q[5] - q[1]);
            const DPoint p = engine->TransformPoint(page, x, y, 0, 1.0f, true);
            return sel.FindClosestGlyph(page, p.x, p.y);
        };
        for (size_t i = 0; i < chars.size(); ++i) {
            const RefChar &c = chars[i];
            const int index = int(i) + c.line; // one separator after each earlier line
            ASSERT_EQ(text[index], char16_t(c.c[0]));
            // The length of the quad's upper edge. Taking it with hypot keeps it right where that
            // edge runs along y and its x difference is 0.
            const double advance = std::hypot(c.quad[2] - c.quad[0], c.quad[3] - c.quad[1]);
            const bool first = i == 0 || chars[i - 1].line != c.line;
            const bool last = i + 1 == chars.size() || chars[i + 1].line != c.line;
            // One point on either side of the middle of the line's height, so that the caret is
            // shown to depend on the reading direction alone.
            for (double across : { 0.3, 0.7 }) {
                SCOPED_TRACE("glyph " + std::to_string(index) + " at " + std::to_string(across));
                EXPECT_EQ(caretAt(c, 0.2, across), index) << "a fifth into a glyph: before it";
                if (first) {
                    // Dividing by the advance turns 10 points into the unit that caretAt expects,
                    // about 1.39 glyphs for an advance of 7.2.
                    EXPECT_EQ(caretAt(c, -10 / advance, across), index) << "before the line: its start";
                }
                if (last) {
                    // After the last glyph of the first line, index 17, the caret is 18: on the
                    // separator, not at the start of the next line.
                    EXPECT_EQ(caretAt(c, 1 + 10 / advance, across), index + 1) << "past the line: after it";
                }
            }
        }

        // Dragging from before each line to past its end selects exactly MuPDF's line.
        for (size_t i = 0; i < chars.size(); ++i) {
            // Only the first character of each line starts a drag.
            if (i > 0 && chars[i - 1].line == chars[i].line)
                continue;
            std::u16string line;
            size_t end = i;
            // Leaves end one past the line's last character, so end - 1 is the glyph the drag
            // finishes behind.
            for (; end < chars.size() && chars[end].line == chars[i].line; ++end)
                line += char16_t(chars[end].c[0]);
            const double advance
                = std::hypot(chars[i].quad[2] - chars[i].quad[0], chars[i].quad[3] - chars[i].quad[1]);
            sel.StartAt(page, caretAt(chars[i], -10 / advance, 0.5));
            // The last argument turns off snapping to words, so the ends stay where the carets
            // were placed.
            sel.SelectUpTo(page, caretAt(chars[end - 1], 1 + 10 / advance, 0.5), false);
            // The start is inclusive and the end exclusive: 0 to 18 for the first line. A
            // separator taken along by mistake would show up in this comparison.
            EXPECT_EQ(std::u16string(text + sel.startGlyph, size_t(sel.endGlyph - sel.startGlyph)), line);
            EXPECT_EQ(sel.resultCount, 1);
        }
    }
}

// Each line holds one address among characters that must not become part of it. A closing bracket
// is dropped when it was opened before the address, but kept in f(x), where the address itself
// opens it.
TEST(TextAgainstMuPdf, WebLinksEndBeforeTrailingDelimiters)
{
    const struct
    {
        std::string line;
        std::string address;
    } cases[] = {
        { "see \"http://a.example/one\" now", "http://a.example/one" },
        { "tag <http://a.example/two> end", "http://a.example/two" },
        { "quote 'http://a.example/three' end", "http://a.example/three" },
        { "code open(\"http://a.example/four\"); end", "http://a.example/four" },
        { "list [http://a.example/five] end", "http://a.example/five" },
        { "sentence http://a.example/six. End", "http://a.example/six" },
        { "comma http://a.example/seven, end", "http://a.example/seven" },
        { "paren (http://a.example/eight) end", "http://a.example/eight" },
        { "keeps http://a.example/f(x) whole", "http://a.example/f(x)" },
        { "at the end \"http://a.example/nine\"", "http://a.example/nine" },
    };
    // One line per case in table order, so link i belongs to case i.
    std::vector<std::string> lines;
    for (const auto &c : cases)
        lines.push_back(c.line);
    lines.push_back("next words"); // below the quoted address that ends a line
    const std::string path = writeTemp("weblinks.pdf", makeDocument({ { textLines(lines) } }));
    auto engine = openEngine(path);
    ASSERT_NE(engine, nullptr);
    const PageElementList elements = engine->GetPageElements(1);
    // A wrong count does not end the test; the loop below compares as many links as both sides
    // have.
    EXPECT_EQ(elements.size(), std::size(cases)) << "one link per address, none joined with the next line";
    for (size_t i = 0; i < std::min(elements.size(), std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].line);
        // The string is handed over to the caller and has to be freed after the comparison.
        char16_t *value = elements[i]->GetValue();
        EXPECT_EQ(u8(value), cases[i].address);
        std::free(value);
        bool ok = false;
        // The bare address occurs once on the page, so MuPDF's single hit on it gives the
        // rectangle the link should have.
        const auto ref = mutoolSearch(path, 1, cases[i].address, &ok);
        ASSERT_TRUE(ok) << "mutool run failed";
        ASSERT_EQ(ref.size(), 1u);
        ASSERT_EQ(ref[0].size(), 1u);
        const DRect want = toPage(*engine, 1, ref[0][0]);
        const DRect got = elements[i]->GetRect();
        EXPECT_NEAR(got.x, want.x, 1);
        EXPECT_NEAR(got.y, want.y, 1);
        // Bounded on both sides, unlike the right edge of a search hit: a quote or bracket taken
        // into the link would be too wide.
        EXPECT_NEAR(got.x + got.width, want.x + want.width, 1) << "the link ends where the address ends";
        EXPECT_NEAR(got.y + got.height, want.y + want.height, 1);
    }
}
