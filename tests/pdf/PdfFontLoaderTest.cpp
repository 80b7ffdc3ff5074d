// CJK font names the documents do not embed load font files from the Documents folder.
#include "PdfFixture.h"

#include "pdf/PdfEngine.h"
#include "pdf/PdfFontLoader.h"

#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace pdftest;

// Each case pairs a font name with the file and face the lookup must answer; the lookup itself
// opens no font, so the files need not exist.
TEST(PdfFontLoader, NameTable)
{
    const struct
    {
        const char *name;
        const char *file; // null: not mapped
        int face;
        const char *why;
    } cases[] = {
        { "simsun", "simsun.ttc", 0, "letters folded" },
        { "NSimSun", "simsun.ttc", 1, "second face of the collection" },
        { "SimSun-PUA", "simsun.ttc", 2, "third face" },
        { "Microsoft YaHei Bold", "msyhbd.ttf", 0, "name with spaces" },
        { "YouYuan", "SIMYOU.ttf", 0, "file name kept as written" },
        { "Arial", nullptr, 0, "unmapped names never reach the folder" },
        { "SimSunX", nullptr, 0, "no prefix matching" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const PdfFontLoader::FontFile *f = PdfFontLoader::Lookup(c.name);
        // Both sides must be null or both non-null before the fields are read, so past this line a
        // found entry has a file name to compare with.
        ASSERT_EQ(f != nullptr, c.file != nullptr);
        if (f) {
            EXPECT_STREQ(f->file, c.file);
            EXPECT_EQ(f->face, c.face);
        }
    }
}

// Opens the same document twice with only the font folder changed, and tells the loaded face by
// the advance of its letter i.
TEST(PdfFontLoader, MappedFileReplacesTheSubstituteFont)
{
    const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!std::filesystem::exists(mono))
        GTEST_SKIP() << "no DejaVu Sans Mono to stand in for SimHei";
    const std::string withFont = vltest::makeTempDir("fonts");
    const std::string without = vltest::makeTempDir("nofonts");
    // The copy takes the file name looked up for SimHei, while its glyphs are those of the
    // monospaced font.
    std::filesystem::copy_file(mono, withFont + "/simhei.ttf");

    // A simple font without widths: glyph advances come from whichever face gets loaded.
    auto widthOfI = [&](const std::string &folder, const std::string &name) {
        // The folder is set before the engine opens the document, so it is in place when
        // extraction needs the font.
        PdfFontLoader::SetFontFolder(folder.c_str());
        const std::string doc
            = buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
                "/Contents 4 0 R >>",
                "<< /Length 38 >>\nstream\nBT /F1 100 Tf 10 400 Td (iiii) Tj ET   \nendstream",
                "<< /Type /Font /Subtype /TrueType /BaseFont /SimHei >>" });
        std::unique_ptr<PdfEngine> engine(
            PdfEngine::CreateFromFile(u16(writeTemp(name, doc)).c_str(), nullptr));
        // Starts as null so that the free below is harmless when no engine was created.
        IRect *boxes = nullptr;
        char16_t *text = engine ? engine->ExtractPageText(1, u"", &boxes) : nullptr;
        // The distance between the left edges of the first two letters is one advance. A failed
        // extraction gives -1, which fails the checks below.
        const int width = text && boxes ? boxes[1].x - boxes[0].x : -1;
        std::free(text);
        std::free(boxes);
        return width;
    };
    const int mapped = widthOfI(withFont, "simhei-present.pdf");
    const int substitute = widthOfI(without, "simhei-absent.pdf");
    // The folder belongs to the loader and not to an engine, so it would outlast this test if it
    // were not set back.
    PdfFontLoader::SetFontFolder(nullptr);
    // The monospaced face advances about 0.6 of the font size, so 60 at size 100; the tolerance
    // covers boxes of whole units.
    EXPECT_NEAR(mapped, 60, 2) << "advance of the monospaced face from the Documents folder";
    EXPECT_GT(substitute, 0);
    EXPECT_NE(substitute, mapped) << "without the file MuPDF's own substitute is used";
}
