// Importing annotations from hostile books: dictionaries and arrays nested far deeper than any
// real annotation (in objects of their own, which the engine refuses, leaving the annotation), a
// chain of objects as long, and attached files that declare or inflate to huge sizes make the note
// without crashing; an attached file that decodes past the engine's bound for a loaded stream gives
// no voice comment, and one whose declared length is huge loads what the file holds.
#include "reader/AnnotationImportFixture.h"

#include "pdf/PdfEngine.h"
#include "platform/foundation/StandardFolders.h"
#include "support/PdfBuilder.h"

#include <string>

namespace {

using vltest::PdfBuilder;

constexpr int kDeep = 100000;

// One 600 x 800 page with a red square annotation (with its own appearance) whose dictionary
// holds `extra`, which `more` may write into further objects first.
std::string bookWithAnnotation(const std::function<std::string(PdfBuilder &)> &more)
{
    PdfBuilder pdf;
    const int pages = pdf.reserve();
    const int page = pdf.reserve();
    const int look = pdf.add(
        PdfBuilder::stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "1 0 0 rg 0 0 100 100 re f"));
    const std::string extra = more(pdf);
    const int annot = pdf.add("<< /Type /Annot /Subtype /Square /Rect [100 500 200 600] /C [1 0 0] /P "
        + PdfBuilder::ref(page) + " /AP << /N " + PdfBuilder::ref(look) + " >> " + extra + " >>");
    pdf.set(page,
        "<< /Type /Page /Parent " + PdfBuilder::ref(pages) + " /MediaBox [0 0 600 800] /Annots ["
            + PdfBuilder::ref(annot) + "] >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(pages) + " >>"));
}

std::string nested(const char *open, const char *close, int depth)
{
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += open;
    for (int i = 0; i < depth; ++i)
        out += close;
    return out;
}

// An embedded file specification whose file stream is written as given.
std::string attachment(PdfBuilder &pdf, const std::string &streamBody)
{
    return "/FS << /Type /Filespec /F (a.mp3) /EF << /F " + PdfBuilder::ref(pdf.add(streamBody)) + " >> >>";
}

// `size` zero bytes compressed with zlib, as a FlateDecode stream stores them.
std::string inflatingTo(qsizetype size)
{
    const QByteArray packed = qCompress(QByteArray(size, '\0'), 1).mid(4);
    return packed.toStdString();
}

class AnnotationImportBadInputTest : public vltest::AnnotationImportFixture
{
};

} // namespace

TEST_F(AnnotationImportBadInputTest, DeepOrHugeAnnotationDataMakesTheNoteWithoutCrashing)
{
    const struct
    {
        const char *why;
        std::function<std::string(PdfBuilder &)> extra;
        bool voice;
    } cases[] = {
        { "a dictionary nested deep",
            [](PdfBuilder &pdf) {
                return "/Deep " + PdfBuilder::ref(pdf.add(nested("<< /A ", ">> ", kDeep)));
            },
            false },
        { "an array nested deep",
            [](PdfBuilder &pdf) { return "/Deep " + PdfBuilder::ref(pdf.add(nested("[", "]", kDeep))); },
            false },
        { "a chain of objects each referring to the next",
            [](PdfBuilder &pdf) {
                const int first = pdf.reserve();
                for (int i = 1; i < kDeep; ++i)
                    pdf.set(first + i - 1, "<< /Next " + PdfBuilder::ref(first + i) + " >>");
                pdf.set(first + kDeep - 1, "<< /End true >>");
                return "/Deep " + PdfBuilder::ref(first);
            },
            false },
        { "an attached file declaring a huge length: what the file holds loads",
            [](PdfBuilder &pdf) {
                return attachment(pdf,
                    "<< /Type /EmbeddedFile /Length 99999999999999 >>\nstream\nID3 a small file\nendstream");
            },
            true },
        { "an attached file inflating past the bound counts as none",
            [](PdfBuilder &pdf) {
                return attachment(pdf,
                    PdfBuilder::stream("/Type /EmbeddedFile /Filter /FlateDecode",
                        inflatingTo(PdfEngine::kMaxLoadedStreamBytes + 1)));
            },
            false },
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString name = QStringLiteral("bad%1.pdf").arg(++number);
        ASSERT_TRUE(
            PdfBuilder::writeFile((fnd::StandardFolders::documentsFolder() + "/" + name).toStdString(),
                bookWithAnnotation(c.extra)));
        reader->closeBook();
        openBookFile(name);
        QStringList before;
        for (const auto &note : tool()->getTopicNotes(QStringLiteral("T1")))
            before << note->noteid();
        EXPECT_EQ(reader->annotationImport().importPdfAnnots(), 1);
        std::shared_ptr<CvBookNote> made;
        for (const auto &note : notesByPage())
            if (!before.contains(note->noteid()))
                made = note;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->notes().size(), c.voice ? 1 : 0);
        EXPECT_EQ(made->highlight_style(), c.voice ? "tarnel-annotation0" : "tarnel-annotation1c");
    }
}
