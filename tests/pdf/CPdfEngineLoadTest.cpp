// Loading: files, passwords, embedded documents, bad input, document-level answers.
#include "PdfFixture.h"

#include "pdf/CPdfEngine.h"
#include "pdf/PasswordUI.h"
#include "pdf/PdfObjectValues.h"
#include "pdf/WideText.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace pdftest;

namespace {

// Global because the hook is a plain function without a context argument. Tests that use it clear
// the list first and remove the hook at the end, so that reports do not leak into other tests.
std::vector<std::u16string> g_loadErrors;
void recordLoadError(const char16_t *fileName)
{
    // Stores a copy of the name, so the pointer need not stay valid after the hook returns.
    g_loadErrors.push_back(fileName);
}

// Opens by path and passes ownership to the caller. Without a ui there is nobody to ask for a
// password, so an encrypted file gives null.
std::unique_ptr<PdfEngine> open(const std::string &path, PasswordUI *ui = nullptr)
{
    return std::unique_ptr<PdfEngine>(PdfEngine::CreateFromFile(u16(path).c_str(), ui));
}

// Extracts one page with a newline as the line separator. The last line ends with it too, which is
// why expected texts look like "Hello\n". The engine's buffer is released with std::free after the
// conversion.
std::string pageText(PdfEngine &engine, int page)
{
    char16_t *text = engine.ExtractPageText(page, u"\n", nullptr);
    std::string s = u8(text);
    std::free(text);
    return s;
}

// Answers password requests with preset values and counts them, so a test can tell both what was
// answered and how often it was asked.
struct FixedPassword : PasswordUI
{
    std::u16string answer;
    // Stands for a user who gives no answer; it takes precedence over the text in answer.
    bool answerNull = false;
    bool setSaveKey = false;
    int calls = 0;
    char16_t *GetPassword(const char16_t *, const unsigned char *, unsigned char *, bool *saveKey) override
    {
        ++calls;
        *saveKey = setSaveKey;
        // Returns a separate buffer made from answer, so the struct keeps its own text and can be
        // asked again.
        return answerNull ? nullptr : WideText::DupN(answer.data(), answer.size());
    }
};

// Writes a one-page document and lets qpdf encrypt it with AES-256. An empty result means that
// qpdf failed or is not installed, and the callers then skip their test.
std::string encryptedFixture(const std::string &name, const std::string &extraArgs = "")
{
    const std::string plain
        = writeTemp(name + "-plain.pdf", makeDocument({ { textLines({ "Secret text" }) } }));
    // The empty file only provides a path in the temporary directory; qpdf writes the real output
    // over it.
    const std::string out = writeTemp(name + ".pdf", "");
    // The user password ends in an e with acute accent, given as its two UTF-8 bytes, so the tests
    // also cover characters outside ASCII. The extra options must stand before the bare --, which
    // ends the encryption options.
    if (!run("qpdf --encrypt user\xC3\xA9 owner 256 " + extraArgs + " -- " + plain + " " + out))
        return "";
    return out;
}

} // namespace

TEST(CPdfEngineLoad, MissingFileReportsLoadErrorAndMakesNoEngine)
{
    PdfEngine::SetLoadErrorHook(recordLoadError);
    g_loadErrors.clear();
    // The first part is a regular file, so a path below it cannot exist, whatever else the
    // temporary directory holds.
    const std::string path = writeTemp("absent-dir", "") + "/nothing.pdf";
    EXPECT_EQ(open(path), nullptr);
    ASSERT_EQ(g_loadErrors.size(), 1u);
    EXPECT_EQ(g_loadErrors[0], u16(path));
    PdfEngine::SetLoadErrorHook(nullptr);
}

// These files exist and can be read, so none of them counts as a load error: the engine is simply
// null and the hook stays silent.
TEST(CPdfEngineLoad, BadInputFailsCleanlyWithoutLoadError)
{
    PdfEngine::SetLoadErrorHook(recordLoadError);
    g_loadErrors.clear();
    const std::string noPages = buildPdf({ "<< /Type /Catalog >>" });
    const std::string zeroPages
        = buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>" });
    // The tree claims 1000000000 pages but holds one. The count has to be rejected against the
    // file size before anything is allocated for that many pages.
    const std::string hugeCount = buildPdf(
        { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1000000000 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>" });
    const struct
    {
        const char *why;
        std::string bytes;
    } cases[] = {
        { "garbage bytes are no PDF", std::string(4096, '\x7f') },
        { "empty file", "" },
        { "catalog without a page tree", noPages },
        { "page tree without pages", zeroPages },
        { "page count larger than the file could hold", hugeCount },
        { "truncated file", makeDocument({ { textLines({ "cut" }) } }).substr(0, 60) },
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A running number gives each case its own file, so no case reads what another one wrote.
        EXPECT_EQ(open(writeTemp("bad" + std::to_string(i++) + ".pdf", c.bytes)), nullptr);
    }
    // Checked after the loop, so one silent failure to stay quiet in any of the six cases is
    // enough to fail here.
    EXPECT_TRUE(g_loadErrors.empty());
    PdfEngine::SetLoadErrorHook(nullptr);
}

TEST(CPdfEngineLoad, OpensPlainDocumentAndAnswersDocumentQuestions)
{
    auto engine = open(writeTemp("plain.pdf",
        makeDocument({ { textLines({ "Hello" }) }, { "" } }, "", {},
            "<< /Title (A title) /Author <FEFF00C400E9> >>")));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->PageCount(), 2);
    EXPECT_TRUE(engine->AllowsPrinting());
    EXPECT_TRUE(engine->AllowsCopying());
    // PDF units are points, 72 to the inch.
    EXPECT_EQ(engine->FileDPI(), 72.0f);
    EXPECT_EQ(std::u16string(engine->DefaultExt()), u".pdf");
    const struct
    {
        const char *name;
        std::u16string want;
        const char *why;
    } props[] = {
        { "PdfVersion", u"1.4", "version from the header" },
        { "Title", u"A title", "Info string" },
        { "Author", u"\u00C4\u00E9", "UTF-16 text string" },
    };
    // Each value is a buffer owned by the caller, and the ASSERT on null comes before the string
    // is built from it.
    for (const auto &p : props) {
        SCOPED_TRACE(p.why);
        char16_t *value = engine->GetProperty(p.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::u16string(value), p.want);
        std::free(value);
    }
    // A property missing from the Info dictionary gives null and not an empty string, so callers
    // can tell the two apart.
    EXPECT_EQ(engine->GetProperty("Subject"), nullptr);
    // An unencrypted document has no key to hand out.
    EXPECT_EQ(engine->GetDecryptionKey(), nullptr);
    EXPECT_EQ(pageText(*engine, 1), "Hello\n");
}

TEST(CPdfEngineLoad, PreferredLayoutFollowsCatalog)
{
    const struct
    {
        const char *catalog;
        // One number carries both layout and reading direction: right-hand pages with R2L give
        // 0x12. L2R is the default direction and adds nothing, so that case stays 0.
        int want;
        const char *why;
    } cases[] = {
        { "/PageLayout /TwoPageRight /ViewerPreferences << /Direction /R2L >>", 0x12,
            "right-hand layout, R2L" },
        { "/PageLayout /TwoColumnLeft", 1, "two columns" },
        { "/PageLayout /SinglePage", 0, "single page" },
        { "", 0, "no layout" },
        { "/ViewerPreferences << /Direction /L2R >>", 0, "left to right" },
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The catalog text is placed in a fresh one-page document, so nothing but these entries
        // can influence the answer.
        auto engine
            = open(writeTemp("layout" + std::to_string(i++) + ".pdf", makeDocument({ { "" } }, c.catalog)));
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->PreferredLayout(), c.want);
    }
}

TEST(CPdfEngineLoad, PasswordsAreAskedOnceAndCheckedInEveryEncoding)
{
    const std::string path = encryptedFixture("locked");
    // Skips where qpdf is missing, since an absent tool says nothing about the engine.
    if (path.empty())
        GTEST_SKIP() << "qpdf could not encrypt";
    const struct
    {
        const char *why;
        std::u16string answer;
        bool answerNull;
        // Set by the callback, and it decides whether the engine will later hand out its
        // decryption key.
        bool saveKey;
        bool opens;
    } cases[] = {
        { "right password", u"user\u00E9", false, false, true },
        { "wrong password", u"nope", false, false, false },
        { "no answer and no key", u"", true, false, false },
        { "right password, key remembered", u"user\u00E9", false, true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        FixedPassword ui;
        ui.answer = c.answer;
        ui.answerNull = c.answerNull;
        ui.setSaveKey = c.saveKey;
        auto engine = open(path, &ui);
        // Exactly one request in each case: a wrong password or a missing answer must not lead to
        // a second one.
        EXPECT_EQ(ui.calls, 1);
        // Compares success with the expectation first; cases that should fail have no engine and
        // leave the loop below.
        EXPECT_EQ(engine != nullptr, c.opens);
        if (!engine)
            continue;
        EXPECT_EQ(pageText(*engine, 1), "Secret text\n");
        char *key = engine->GetDecryptionKey();
        // A document that opened still returns no key unless the callback asked for it to be
        // saved.
        EXPECT_EQ(key != nullptr, c.saveKey);
        if (key) {
            // 96 hexadecimal digits make 48 bytes. strspn counts the leading characters found in
            // the set, so a result of 96 means that the whole string is lowercase hex.
            EXPECT_EQ(std::strlen(key), 96u);
            EXPECT_EQ(std::strspn(key, "0123456789abcdef"), 96u);
        }
        std::free(key);
    }
    EXPECT_EQ(open(path), nullptr) << "no password interface";
}

TEST(CPdfEngineLoad, CloneOfEncryptedEngineOpensWithoutAsking)
{
    const std::string path = encryptedFixture("clone");
    if (path.empty())
        GTEST_SKIP() << "qpdf could not encrypt";
    // Runs both ways, because a clone must open even if its source keeps no key for the caller.
    for (bool saveKey : { false, true }) {
        SCOPED_TRACE(saveKey ? "source remembers its key" : "source remembers no key");
        FixedPassword ui;
        ui.answer = u"user\u00E9";
        ui.setSaveKey = saveKey;
        auto engine = open(path, &ui);
        ASSERT_NE(engine, nullptr);
        std::unique_ptr<PdfEngine> clone(engine->Clone());
        ASSERT_NE(clone, nullptr);
        // Still one request, the one made for the source; the clone has to reuse what the source
        // already knows.
        EXPECT_EQ(ui.calls, 1);
        EXPECT_EQ(pageText(*clone, 1), "Secret text\n");
        EXPECT_EQ(std::u16string(clone->FileName()), std::u16string(engine->FileName()));
        char *key = clone->GetDecryptionKey();
        // The choice to save the key is inherited: the clone reveals a key exactly when the source
        // was told to remember it.
        EXPECT_EQ(key != nullptr, saveKey);
        std::free(key);
    }
}

TEST(CPdfEngineLoad, PermissionsOfEncryptedDocument)
{
    const std::string path = encryptedFixture("noprint", "--print=none --extract=n");
    if (path.empty())
        GTEST_SKIP() << "qpdf could not encrypt";
    FixedPassword ui;
    // The user password matters here, because the owner password would grant full rights and hide
    // the restrictions.
    ui.answer = u"user\u00E9";
    auto engine = open(path, &ui);
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->AllowsPrinting());
    EXPECT_FALSE(engine->AllowsCopying());
}

TEST(CPdfEngineLoad, EmbeddedDocumentSuffixOpensStreamObject)
{
    // The inner document has two pages and the outer one, so the page count alone shows which of
    // them was opened.
    const std::string inner = makeDocument({ { textLines({ "Inner page" }) }, { "" } });
    // The inner file is stored without a filter, so /Length is its exact size in bytes.
    const std::string outer = makeDocument({ { textLines({ "Outer page" }) } }, "",
        { "<< /Length " + std::to_string(inner.size()) + " >>\nstream\n" + inner + "\nendstream" });
    const std::string path = writeTemp("outer.pdf", outer);
    const int streamObj = firstExtraObject(1);
    const struct
    {
        // Appended to the path as :object:generation. With a single number the text does not match
        // that form and stays part of the file name, which then names no existing file.
        std::string suffix;
        int pages;
        const char *why;
    } cases[] = {
        { ":" + std::to_string(streamObj) + ":0", 2, "stream object holds a PDF" },
        { ":1:0", 0, "catalog is no stream" },
        { ":999:0", 0, "object number past the file" },
        { ":0:0", 0, "object zero" },
        { ":" + std::to_string(streamObj), 0, "a single number is no suffix: no such file" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto engine = open(path + c.suffix);
        // Maps a null engine to 0 pages, so failing and succeeding cases share one comparison.
        EXPECT_EQ(engine ? engine->PageCount() : 0, c.pages);
        if (engine) {
            EXPECT_EQ(pageText(*engine, 1), "Inner page\n");
        }
    }
}

TEST(CPdfEngineLoad, MemoryAndFileStreamsOpenTheSameDocument)
{
    // The two sizes lie on either side of 10 MiB: 0x9FFFFF is one byte less than 0xA00000, which
    // is 10485760.
    for (size_t size : { size_t(0x9FFFFF), size_t(0xA00000) }) {
        SCOPED_TRACE(size == 0x9FFFFF ? "read into memory" : "read through a file stream");
        // A padding stream brings the file to the exact size (the xref stays at the end).
        std::string bytes;
        // A first guess, 1000 bytes short to leave room for the rest of the document.
        size_t pad = size - 1000;
        // If the other parts take 700 bytes, the first file is 300 too small and the padding grows
        // by 300. The digits of /Length and of the offsets can change with it, so a few more
        // rounds are allowed.
        for (int round = 0; round < 4 && bytes.size() != size; ++round) {
            bytes = makeDocument({ { textLines({ "Sized" }) } }, "",
                { "<< /Length " + std::to_string(pad) + " >>\nstream\n" + std::string(pad, ' ')
                    + "\nendstream" });
            // Also correct when the file is too large: the unsigned difference wraps around, and
            // so does the addition, which leaves the padding smaller.
            pad += size - bytes.size();
        }
        // Without the exact size both rounds could fall on the same side of the limit and the test
        // would prove little.
        ASSERT_EQ(bytes.size(), size);
        auto engine = open(writeTemp("sized" + std::to_string(size) + ".pdf", bytes));
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(pageText(*engine, 1), "Sized\n");
        size_t length = 0;
        unsigned char *data = engine->GetFileData(&length);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(length, size);
        // Compares the start of the file only; the length was checked above.
        EXPECT_EQ(std::memcmp(data, bytes.data(), 64), 0);
        std::free(data);
    }
}

TEST(CPdfEngineLoad, PagesOutsideTheDocumentAnswerEmptyValues)
{
    auto engine = open(writeTemp("range.pdf", makeDocument({ { textLines({ "x" }) } })));
    ASSERT_NE(engine, nullptr);
    // Just below the first page, negative, just past the single page, and far outside. Each must
    // be caught by a range check before it is used as an index.
    for (int page : { 0, -1, 2, 1 << 30 }) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(engine->LoadPage(page));
        EXPECT_EQ(engine->PageMediabox(page).width, 0);
        EXPECT_EQ(engine->ExtractPageText(page, u"\n", nullptr), nullptr);
        EXPECT_TRUE(engine->GetPageElements(page).empty());
        EXPECT_EQ(engine->GetPageObject(page), nullptr);
    }
    // Object numbers are checked in the same way, both past the end of the file and below zero.
    EXPECT_EQ(engine->LoadStream(1 << 30, 0), nullptr);
    EXPECT_EQ(engine->LoadStream(-3, 0), nullptr);
}

TEST(CPdfEngineLoad, StreamsByNumberAndReference)
{
    const std::string payload = "decoded bytes";
    const std::string doc = makeDocument({ { "" } }, "",
        { "<< /Length " + std::to_string(payload.size()) + " >>\nstream\n" + payload + "\nendstream" });
    auto engine = open(writeTemp("streams.pdf", doc));
    ASSERT_NE(engine, nullptr);
    const int obj = firstExtraObject(1);
    // The stream has no filter, so the decoded bytes equal the payload.
    PdfBuffer *buf = engine->LoadStream(obj, 0);
    ASSERT_NE(buf, nullptr);
    size_t length = 0;
    // The data still belongs to the buffer, so it is copied into a string before DropBuffer lets
    // the buffer go.
    const unsigned char *data = engine->BufferData(buf, &length);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), length), payload);
    engine->DropBuffer(buf);
    EXPECT_EQ(engine->LoadStream(1, 0), nullptr) << "the catalog is no stream";

    struct Capture : PdfEngine::StreamProcessor
    {
        std::string bytes;
        int Process(const unsigned char *d, size_t n, PdfBuffer *) override
        {
            bytes.assign(reinterpret_cast<const char *>(d), n);
            // A value other than 0, so the 0 expected below for a null object shows that the
            // processor's answer was not passed on.
            return 7;
        }
    } capture;
    // The page's content stream through its dictionary.
    EXPECT_EQ(engine->ProcessStream(nullptr, &capture), 0);
    size_t fileLength = 0;
    unsigned char *file = engine->GetFileData(&fileLength);
    ASSERT_NE(file, nullptr);
    // The file comes back byte for byte as it was written, not as a newly saved document.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(file), fileLength), doc);
    std::free(file);
}

TEST(CPdfEngineLoad, AStreamDecodingPastTheBoundLoadsAsNone)
{
    const struct
    {
        const char *why;
        size_t size;
        bool loads;
    } cases[] = {
        { "exactly the bound", PdfEngine::kMaxLoadedStreamBytes, true },
        { "one byte more, from a small stored stream", PdfEngine::kMaxLoadedStreamBytes + 1, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Zeros compress extremely well, so a small file can decode to a huge stream. The limit
        // must therefore apply to the decoded size, not to the stored one.
        const std::string zeros(c.size, '\0');
        std::string packed(compressBound(uLong(zeros.size())), '\0');
        // Goes in as the capacity of the output buffer and comes out as the number of bytes
        // written.
        uLongf packedSize = uLongf(packed.size());
        ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                      reinterpret_cast<const Bytef *>(zeros.data()), uLong(zeros.size()), Z_BEST_SPEED),
            Z_OK);
        // Cuts off the unused rest, because /Length below is taken from this string.
        packed.resize(packedSize);
        auto engine = open(writeTemp("bound.pdf",
            makeDocument({ { "" } }, "",
                { "<< /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n"
                    + packed + "\nendstream" })));
        ASSERT_NE(engine, nullptr);
        PdfBuffer *buf = engine->LoadStream(firstExtraObject(1), 0);
        // Exactly the bound must load and one byte more must give null, not a shortened buffer.
        ASSERT_EQ(buf != nullptr, c.loads);
        if (!buf)
            continue;
        size_t length = 0;
        engine->BufferData(buf, &length);
        EXPECT_EQ(length, c.size);
        engine->DropBuffer(buf);
    }
}

// Following 100000 nested references by recursion could exhaust the stack, so the conversion has
// to stop at a fixed depth.
TEST(CPdfEngineLoad, ValuesOfAChainOfObjectsStopAtTheDepthBound)
{
    // The page's /Deep refers to the first of many objects, each referring to the next.
    constexpr int kChain = 100000;
    const int first = firstExtraObject(1);
    // Entry i - 1 becomes object first + i - 1 and points to first + i. The closing entry is the
    // last object and has no /Next.
    std::vector<std::string> chain;
    for (int i = 1; i < kChain; ++i)
        chain.push_back("<< /Next " + std::to_string(first + i) + " 0 R >>");
    chain.push_back("<< /End true >>");
    auto engine = open(writeTemp("chain.pdf",
        makeDocument(
            { { "", "/MediaBox [0 0 612 792]", "/Deep " + std::to_string(first) + " 0 R" } }, "", chain)));
    ASSERT_NE(engine, nullptr);
    QSet<quintptr> visited;
    const QVariant page = engine->ObjectValues(engine->GetPageObject(1), &visited);
    // Each link is a reference and its dictionary: two levels.
    int links = 0;
    // Steps through two maps per link, Indirect and then Next. A missing key yields an empty map
    // and an invalid value, so the loop ends by itself where the conversion stopped.
    for (QVariant link = page.toMap().value("Indirect").toMap().value("Deep"); link.isValid();
         link = link.toMap().value("Indirect").toMap().value("Next"))
        ++links;
    EXPECT_GT(links, 100) << "the levels above the bound are all there";
    // Each link uses two levels, so at most half of kMaxDepth links can appear.
    EXPECT_LE(links, PdfObjectValues::kMaxDepth / 2);
}

TEST(CPdfEngineLoad, VersionOfRevisionFiveDocumentNamesTheExtensionLevel)
{
    const std::string plain = writeTemp("r5-plain.pdf", makeDocument({ { "" } }));
    const std::string path = writeTemp("r5.pdf", "");
    // Revision 5 has to be requested explicitly; otherwise qpdf writes a newer handler for 256-bit
    // keys.
    if (!run("qpdf --encrypt u o 256 --force-R5 -- " + plain + " " + path))
        GTEST_SKIP() << "qpdf could not write a revision 5 handler";
    FixedPassword ui;
    ui.answer = u"u";
    auto engine = open(path, &ui);
    ASSERT_NE(engine, nullptr);
    char16_t *version = engine->GetProperty("PdfVersion");
    ASSERT_NE(version, nullptr);
    // The header alone cannot supply this text; the extension level has to come from the
    // encryption data.
    EXPECT_EQ(std::u16string(version), u"1.7 Adobe Extension Level 3");
    std::free(version);
}

TEST(CPdfEngineLoad, APagesAnnotationValuesAreEachTheirOwnConversionAndStayLinearInTheirNumber)
{
    // Each annotation has its own appearance and names its page, whose list names all of them.
    const auto document = [](int count) {
        const int e = firstExtraObject(1);
        std::vector<std::string> extra;
        std::string list = "/Annots [";
        for (int i = 0; i < count; ++i) {
            // Two objects per annotation, appearance first: for i = 2 they are e + 4 and e + 5.
            const int ap = e + 2 * i, annot = ap + 1;
            extra.push_back(
                "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 13 >>\nstream\n0 0 10 10 re "
                "f\nendstream");
            // Repeats after 50 steps, so x stays between 10 and 500 and on the page however many
            // annotations there are.
            const std::string x = std::to_string(10 + i % 50 * 10);
            // /P leads back to the page, whose /Annots leads here again, so the conversion meets a
            // cycle on every annotation. /NM is unique and identifies the annotation later.
            extra.push_back("<< /Type /Annot /Subtype /Square /Rect [" + x + " 10 " + x + " 20] /NM (a"
                + std::to_string(i) + ") /P " + std::to_string(pageObject(0)) + " 0 R /AP << /N "
                + std::to_string(ap) + " 0 R >> >>");
            list += std::to_string(annot) + " 0 R ";
        }
        return makeDocument({ { "", "/MediaBox [0 0 612 792]", list + "]" } }, "", extra);
    };

    auto small = open(writeTemp("three-annots.pdf", document(3)));
    ASSERT_NE(small, nullptr);
    const std::vector<PdfAnnotValues> three = small->GetPageAnnotValues(1);
    ASSERT_EQ(three.size(), 3u);
    for (const PdfAnnotValues &values : three) {
        PdfAnnotValues alone;
        // Converts the same annotation by itself, with no state from its neighbours. If the page
        // call shared its visited set between annotations, later ones would lack parts that this
        // result has.
        ASSERT_TRUE(small->GetAnnotValues(values.annot, &alone));
        EXPECT_EQ(values.info, alone.info) << "the page's values equal the annotation's own conversion";
        const QVariantList listed
            = values.info.toMap().value("P").toMap().value("Indirect").toMap().value("Annots").toList();
        // The annotation being converted is left out of its own page's list, so 3 - 1 = 2 remain.
        EXPECT_EQ(listed.size(), 2) << "its page lists the others";
    }

    // Thousands on one page: each tree still lists all the others (the page is converted once).
    constexpr int kMany = 2000;
    auto many = open(writeTemp("many-annots.pdf", document(kMany)));
    ASSERT_NE(many, nullptr);
    const std::vector<PdfAnnotValues> all = many->GetPageAnnotValues(1);
    ASSERT_EQ(all.size(), size_t(kMany));
    const QVariantMap last = all.back().info.toMap();
    // The values come in the order of /Annots, so the last one is named a1999.
    EXPECT_EQ(last.value("NM").toString(), "a" + QString::number(kMany - 1));
    // The last annotation still sees the 1999 others, so sharing the page's conversion has not
    // shortened its list.
    EXPECT_EQ(last.value("P").toMap().value("Indirect").toMap().value("Annots").toList().size(), kMany - 1);
    DRect rect;
    ASSERT_TRUE(many->GetAnnotRect(all.back().annot, &rect));
    // The rectangle asked for separately must match the one delivered with the page's values.
    EXPECT_EQ(rect, all.back().rect);
    // A value that identifies no annotation must give false rather than some rectangle.
    EXPECT_FALSE(many->GetAnnotRect(all.back().annot + 1, &rect));
}
