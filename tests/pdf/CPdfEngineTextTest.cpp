// Page text with one box per character, compared with MuPDF's own structured text output.
#include "MuPdfReference.h"
#include "PdfFixture.h"

#include "pdf/CPdfEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace pdftest;

namespace {

// Copy of one page's extraction that owns its data: boxes[i] belongs to text[i], separators
// included.
struct Text
{
    std::u16string text;
    std::vector<IRect> boxes;
};

// Copies the engine's two C arrays and frees them, so the tests never hold raw memory. The box
// array carries no length of its own: it is read for as many entries as the text has units before
// its terminator. A null text gives an empty Text.
Text extract(PdfEngine &engine, int page, const char16_t *sep)
{
    IRect *boxes = nullptr;
    char16_t *text = engine.ExtractPageText(page, sep, &boxes);
    Text t;
    if (text) {
        t.text = text;
        t.boxes.assign(boxes, boxes + t.text.size());
    }
    std::free(text);
    std::free(boxes);
    return t;
}

// Gives null when the engine cannot open the file, which is why each test asserts on the result
// before using it. u16() widens byte by byte, so the path has to be ASCII.
std::unique_ptr<PdfEngine> openEngine(const std::string &path)
{
    return std::unique_ptr<PdfEngine>(PdfEngine::CreateFromFile(u16(path).c_str(), nullptr));
}

} // namespace

TEST(CPdfEngineText, CharactersAndBoxesMatchMuPdfStructuredText)
{
    // Two text blocks in different fonts, sizes and places, so the comparison also covers a font
    // change and a jump across the page.
    const std::string path = writeTemp("text.pdf",
        makeDocument({ { textLines({ "Hello world", "Second line, with punctuation!" }) + "\n"
            + textLines({ "Courier text 42" }, 300, 400, 10, "F2") } }));
    auto engine = openEngine(path);
    ASSERT_NE(engine, nullptr);
    const std::vector<RefChar> ref = mutoolChars(path, 1);
    ASSERT_FALSE(ref.empty());
    // The empty separator keeps line ends out of the text. The reference list has no entries for
    // them either, so index i means the same character on both sides.
    const Text t = extract(*engine, 1, u"");
    ASSERT_EQ(t.text.size(), ref.size());
    for (size_t i = 0; i < ref.size(); ++i) {
        SCOPED_TRACE("character " + std::to_string(i) + " '" + ref[i].c + "'");
        // The cast below compares one byte, which is the whole character only while the reference
        // text is ASCII.
        ASSERT_EQ(ref[i].c.size(), 1u);
        EXPECT_EQ(t.text[i], char16_t(ref[i].c[0]));
        // Page coordinates: y flips against MuPDF's page space on a 792-point page.
        const IRect &b = t.boxes[i];
        // The engine's boxes are integers, so the exact bounds are rounded outwards: floor for the
        // near edge, ceil for the far one. The 0.001 absorbs float noise, so that a right edge of
        // 100.0004 gives 100 and not 101.
        EXPECT_NEAR(b.x, std::floor(ref[i].x0 + 0.001), 1);
        EXPECT_NEAR(b.x + b.width, std::ceil(ref[i].x1 - 0.001), 1);
        // The flip swaps the edges: MuPDF's y0 = 70 and y1 = 86 give a box from 792 - 86 = 706 up
        // to 792 - 70 = 722.
        EXPECT_NEAR(b.y, std::floor(792 - ref[i].y1 + 0.001), 1);
        EXPECT_NEAR(b.y + b.height, std::ceil(792 - ref[i].y0 - 0.001), 1);
    }
}

TEST(CPdfEngineText, SeparatorsTabsAndEmptyPages)
{
    auto engine
        = openEngine(writeTemp("lines.pdf", makeDocument({ { textLines({ "ab", "c\td" }) }, { "" } })));
    ASSERT_NE(engine, nullptr);
    const Text t = extract(*engine, 1, u"\n");
    EXPECT_EQ(t.text, u"ab\nc d\n") << "tab becomes a space with its own box";
    for (size_t i = 0; i < t.text.size(); ++i) {
        SCOPED_TRACE(i);
        const bool separator = t.text[i] == u'\n';
        // Checks both directions: a separator has the zero box, and a real character, the space
        // made from the tab included, must not.
        EXPECT_EQ(t.boxes[i] == IRect {}, separator);
    }
    EXPECT_EQ(extract(*engine, 1, u"").text, u"abc d") << "empty separator joins the lines";
    // A separator may be longer than one unit and is written whole after each line, the last one
    // included.
    EXPECT_EQ(extract(*engine, 1, u"\r\n").text, u"ab\r\nc d\r\n");
    const Text empty = extract(*engine, 2, u"\n");
    EXPECT_TRUE(empty.text.empty());
}

TEST(CPdfEngineText, UnloadedPageGivesSameTextAndStaysUnloaded)
{
    auto engine = openEngine(writeTemp("unloaded.pdf", makeDocument({ { textLines({ "Same text" }) } })));
    ASSERT_NE(engine, nullptr);
    const Text before = extract(*engine, 1, u"\n");
    // Extraction has to work without LoadPage() and must not leave the page loaded behind the
    // caller's back.
    EXPECT_FALSE(engine->IsPageLoaded(1));
    ASSERT_TRUE(engine->LoadPage(1));
    const Text after = extract(*engine, 1, u"\n");
    EXPECT_EQ(before.text, after.text);
    EXPECT_EQ(before.boxes, after.boxes);
}

TEST(CPdfEngineText, RotatedPageBoxesStayInPageCoordinates)
{
    // The pages differ only in /Rotate. The default MediaBox is repeated because the third field
    // of Page can only be reached positionally through the second.
    auto engine = openEngine(writeTemp("rottext.pdf",
        makeDocument({ { textLines({ "Turn" }), "/MediaBox [0 0 612 792]", "/Rotate 90" },
            { textLines({ "Turn" }) } })));
    ASSERT_NE(engine, nullptr);
    const Text rotated = extract(*engine, 1, u"");
    const Text upright = extract(*engine, 2, u"");
    EXPECT_EQ(rotated.text, u"Turn");
    EXPECT_EQ(rotated.boxes, upright.boxes) << "page rotation does not move page coordinates";
}
