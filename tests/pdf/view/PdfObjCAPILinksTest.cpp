// The bridge's links, comments, annotations, outline, search, raw objects, load-error post and
// literal strings.
#include "pdf/view/AnnotDocument.h"
#include "pdf/view/BridgeFixture.h"

#include "base/portability/CountedWStr.h"
#include "pdf/FakeTextEngine.h"
#include "pdf/PageDestination.h"
#include "pdf/PdfEngine.h"
#include "pdf/PdfFixture.h"
#include "pdf/view/DisplayModel.h"
#include "pdf/view/FakeEngine.h"
#include "pdf/view/ViewNotifications.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <map>
#include <set>

using namespace vltest;
using namespace pdftest;

namespace {

// The extra zeroed unit is the terminator. The memory comes from calloc, so whoever receives it
// has to release it with free.
char16_t *wideCopy(const std::u16string &s)
{
    auto *out = static_cast<char16_t *>(std::calloc(s.size() + 1, sizeof(char16_t)));
    std::memcpy(out, s.data(), s.size() * sizeof(char16_t));
    return out;
}

// A link whose type, value and place are given by the test. It has no destination object; the page
// it leads to comes from LinkEngine::PageNoFromDest. The type is kept as a pointer, so pass a
// string literal.
class FakeLink : public PageDestination
{
public:
    FakeLink(const char *type, std::u16string value, DRect rect)
        : m_type(type)
        , m_value(std::move(value))
        , m_rect(rect)
    {
    }
    DRect GetRect() const override { return m_rect; }
    char16_t *GetValue() const override { return wideCopy(m_value); }
    int GetPageNo() const override { return 1; }
    PageDestination *AsLink() override { return this; }
    const char *GetDestType() const override { return m_type; }
    pdf_obj *GetDestObject() const override { return nullptr; }

private:
    const char *m_type;
    std::u16string m_value;
    DRect m_rect;
};

// Leaves AsLink to the base class, unlike FakeLink, and so must turn up among the comments and not
// among the links.
class FakeComment : public PageElement
{
public:
    DRect GetRect() const override { return { 5, 6, 7, 8 }; }
    char16_t *GetValue() const override { return wideCopy(u"A note"); }
    int GetPageNo() const override { return 1; }
};

// Page 1 holds links of every kind and one comment; internal links lead to page 3.
class LinkEngine : public FakeEngine
{
public:
    // Three default pages, so that page 3, the target of internal links, exists.
    LinkEngine()
        : FakeEngine(std::vector<FakePage>(3))
    {
    }
    // Builds new elements on each call and gives them to the caller. The links are 10 high and
    // start 20 apart, so the link at index i is hit at y = 20 * i + 5.
    PageElementList GetPageElements(int pageNo) override
    {
        PageElementList list;
        if (pageNo != 1)
            return list;
        list.push_back(
            std::make_unique<FakeLink>("LaunchURL", u"HTTPS://Example.com/a", DRect { 0, 0, 10, 10 }));
        list.push_back(
            std::make_unique<FakeLink>("LaunchURL", u"http://example.com/b", DRect { 0, 20, 10, 10 }));
        list.push_back(std::make_unique<FakeLink>("LaunchURL", u"Www.example.org", DRect { 0, 40, 10, 10 }));
        list.push_back(
            std::make_unique<FakeLink>("LaunchURL", u"mailto:a@example.com", DRect { 0, 60, 10, 10 }));
        list.push_back(
            std::make_unique<FakeLink>("LaunchURL", u"ftp://example.com/f", DRect { 0, 80, 10, 10 }));
        list.push_back(
            std::make_unique<FakeLink>("LaunchFile", u"http://x/file.pdf", DRect { 0, 100, 10, 10 }));
        list.push_back(std::make_unique<FakeLink>("NextPage", u"", DRect { 0, 120, 10, 10 }));
        list.push_back(std::make_unique<FakeLink>("ScrollTo", u"", DRect { 0, 140, 10, 10 }));
        list.push_back(std::make_unique<FakeComment>());
        return list;
    }
    // The first element that holds the point wins; right and bottom edges do not belong to it. The
    // caller takes over the released element, while the others die with the list.
    PageElement *GetElementAtPos(int pageNo, double x, double y) override
    {
        for (auto &element : GetPageElements(pageNo)) {
            const DRect r = element->GetRect();
            if (r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height)
                return element.release();
        }
        return nullptr;
    }
    int PageNoFromDest(pdf_obj *) override { return 3; }
};

// Pages of text for search; FreePage calls are recorded.
class CountingTextEngine : public FakeTextEngine
{
public:
    using FakeTextEngine::FakeTextEngine;
    // Only notes the page number, repeats included, and does not pass the call on.
    void FreePage(int pageNo) override { freed.push_back(pageNo); }
    std::vector<int> freed;
};

} // namespace

TEST(PdfObjCAPILinks, OnlyInternalAndWebLinksAreListedAndFollowed)
{
    Bridge bridge(new LinkEngine);
    const QList<PageLink> links = bridge->getPdfLinks(1);
    QStringList seen;
    for (const PageLink &link : links) {
        // Turns each link into a line of text, so one comparison checks type, target and order
        // together.
        seen << (link.type == PageLink::Type::LaunchURL ? "LaunchURL " + link.url
                                                        : "ScrollTo " + QString::number(link.pageNo));
        EXPECT_FALSE(link.rect.isEmpty());
    }
    EXPECT_EQ(seen,
        QStringList({ "LaunchURL HTTPS://Example.com/a", "LaunchURL http://example.com/b",
            "LaunchURL Www.example.org", "ScrollTo 3" }))
        << "mailto:, ftp:, a launched file and a named action are left out";

    const struct
    {
        QPointF at;
        std::optional<PageLink> want;
        const char *why;
    } cases[] = {
        { { 5, 5 }, PageLink { PageLink::Type::LaunchURL, 0, "HTTPS://Example.com/a", {} }, "capital HTTPS" },
        { { 5, 145 }, PageLink { PageLink::Type::ScrollTo, 3, {}, {} }, "internal link" },
        { { 5, 65 }, std::nullopt, "mailto: is not followed" },
        { { 5, 85 }, std::nullopt, "ftp: is not followed" },
        { { 5, 125 }, std::nullopt, "a named action" },
        { { 500, 500 }, std::nullopt, "no link there" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(bridge->goPdfLink(c.at, 1), c.want);
    }
    // Page 4 is one past the end and page 0 one before the start; both give an empty answer.
    EXPECT_TRUE(bridge->getPdfLinks(4).isEmpty());
    EXPECT_FALSE(bridge->goPdfLink({ 5, 5 }, 0));

    const QList<PageComment> comments = bridge->getPdfComments(1);
    ASSERT_EQ(comments.size(), 1);
    EXPECT_EQ(comments[0].pageNo, 1);
    EXPECT_EQ(comments[0].value, "A note");
    EXPECT_EQ(comments[0].rect, QRectF(5, 6, 7, 8));
}

TEST(PdfObjCAPILinks, SearchNextFreesEachPageItMovesTo)
{
    // The word is on pages 1 and 4 twice and on page 9 once, with pages between that have no hit.
    // The test keeps the pointer to read freed while the bridge is alive.
    auto *engine = new CountingTextEngine({ { u"cat and cat" }, { u"dog" }, { u"dog" }, { u"cat, cat" },
        { u"dog" }, { u"dog" }, { u"dog" }, { u"dog" }, { u"a cat" }, { u"dog" } });
    Bridge bridge(engine);
    std::vector<int> hitPages;
    // One call can return several hits, hence the inner loop; an empty list ends the search.
    for (QList<SearchHit> hits = bridge->searchFirst("cat"); !hits.isEmpty(); hits = bridge->searchNext()) {
        for (const SearchHit &hit : hits) {
            hitPages.push_back(hit.page);
            EXPECT_EQ(hit.rect.height(), 12);
        }
    }
    EXPECT_EQ(hitPages, (std::vector<int> { 1, 1, 4, 4, 9 }));
    // Compared as sets, so neither the order nor the number of FreePage calls for a page matters.
    EXPECT_EQ(std::set<int>(engine->freed.begin(), engine->freed.end()), (std::set<int> { 4, 9 }))
        << "page 1, where the search started, is not freed";
    // An empty search text and a word that is on no page both end at once with no hits.
    EXPECT_TRUE(bridge->searchFirst("").isEmpty());
    EXPECT_TRUE(bridge->searchFirst("bird").isEmpty());
}

namespace {

// mutool's view of an object path ("pages/1/Annots", "66"), as text.
QString mutoolShow(const std::string &path, const std::string &object)
{
    const std::string out = path + ".show";
    if (!run("mutool show -o " + out + " " + path + " " + object))
        return QString();
    return QString::fromStdString(readFile(out));
}

// The top-level entries of the first annotation mutool lists for page 1: key -> value text.
std::map<QString, QString> mutoolFirstAnnotation(const std::string &path)
{
    std::map<QString, QString> entries;
    // Finds the first reference with generation 0 and captures the object number: "66 0 R" gives
    // 66.
    static const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));
    const QRegularExpressionMatch first = reference.match(mutoolShow(path, "pages/1/Annots"));
    if (!first.hasMatch())
        return entries;
    // Exactly two spaces of indent mark the entries of the outer dictionary; deeper ones have more
    // and do not match. A line "  /F 4" becomes the key F with the value "4".
    static const QRegularExpression line(QStringLiteral("^  /(\\w+) (.*)$"));
    for (const QString &l : mutoolShow(path, first.captured(1).toStdString()).split('\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            entries[m.captured(1)] = m.captured(2);
    }
    return entries;
}

} // namespace

// Checks the converted annotation twice: first against values known from the test document, then
// entry by entry against what an independent tool prints for the same object.
TEST(PdfObjCAPILinks, AnnotationsAsValuesAgreeWithMutool)
{
    const AnnotDoc doc = annotsDocument();
    Bridge bridge(doc.path);
    ASSERT_TRUE(PdfViewIsOpen(bridge.handle));
    const QList<PageAnnot> annots = bridge->getPdfAnnots(1);
    ASSERT_EQ(annots.size(), 2);
    const PageAnnot note = annots[0], square = annots[1];

    EXPECT_EQ(note.rect, QRectF(100, 600, 40, 40)) << "corners given in any order";
    EXPECT_EQ(note.pageNo, 1);
    EXPECT_EQ(note.subtype, "Text");
    EXPECT_EQ(note.name, "Comment");
    EXPECT_EQ(note.contents, QString::fromUtf16(u"\u00dcni"));
    // Zero would mean no annotation, so a listed one must have another number.
    EXPECT_NE(note.annot, 0u);
    // Null and empty are different for a QString, so both halves are checked.
    EXPECT_TRUE(!square.contents.isNull() && square.contents.isEmpty())
        << "no /Contents gives an empty string";
    EXPECT_EQ(square.name, "");

    const QVariantMap info = note.info;
    EXPECT_EQ(info.value("T").toString(), QString::fromUtf16(u"\u00c4"))
        << "a string with a UTF-16 byte order mark";
    EXPECT_EQ(info.value("NM").toString(), "plain");
    EXPECT_EQ(info.value("Open").toBool(), true);
    EXPECT_EQ(info.value("F").toInt(), 4);
    const QVariantList colour = info.value("C").toList();
    ASSERT_EQ(colour.size(), 3);
    EXPECT_FLOAT_EQ(colour[1].toFloat(), 0.5f);
    EXPECT_FALSE(info.contains("Me")) << "the reference to the annotation itself is left out";
    // A reference becomes a map: Numgen holds object number and generation, Indirect the converted
    // object itself.
    const QVariantMap page = info.value("P").toMap();
    EXPECT_EQ(page.value("Numgen"), (QVariantList { pageObject(0), 0 }));
    const QVariantMap pageDict = page.value("Indirect").toMap();
    // The parent's list of children leads back to the page, so following Parent would go round in
    // a circle.
    EXPECT_FALSE(pageDict.contains("Parent"));
    const QVariantList pageAnnots = pageDict.value("Annots").toList();
    // The page lists both annotations, but the note is the one being converted; what remains is
    // the square, object doc.first + 1.
    ASSERT_EQ(pageAnnots.size(), 1) << "the page's list leaves out the annotation being converted";
    EXPECT_EQ(pageAnnots[0].toMap().value("Numgen"), (QVariantList { doc.first + 1, 0 }));

    // Every entry mutool shows is there (the self-reference aside), with the same scalar values.
    const std::map<QString, QString> shown = mutoolFirstAnnotation(doc.path);
    // An empty map would let the loop below pass without comparing anything.
    ASSERT_FALSE(shown.empty());
    QStringList keys(info.keyBegin(), info.keyEnd());
    QStringList shownKeys;
    for (const auto &[key, value] : shown) {
        if (key == "Me")
            continue;
        shownKeys << key;
        // The form of the printed text picks the comparison: a name loses its slash, then come
        // booleans, whole numbers and references, where "66 0 R" is compared by its 66. Strings,
        // arrays and other values are checked by key only.
        if (value.startsWith('/')) {
            EXPECT_EQ(info.value(key).toString(), value.mid(1)) << key.toStdString();
        } else if (value == "true" || value == "false") {
            EXPECT_EQ(info.value(key).toBool(), value == "true") << key.toStdString();
        } else if (QRegularExpression(QStringLiteral("^-?\\d+$")).match(value).hasMatch()) {
            EXPECT_EQ(info.value(key).toInt(), value.toInt()) << key.toStdString();
        } else if (value.endsWith(" R")) {
            EXPECT_EQ(
                info.value(key).toMap().value("Numgen").toList().value(0).toString(), value.split(' ')[0]);
        }
    }
    // Sorting both sides makes this a comparison of contents: an entry too many fails it as well
    // as one too few.
    keys.sort();
    shownKeys.sort();
    EXPECT_EQ(keys, shownKeys);
}

TEST(PdfObjCAPILinks, AnnotationPictureAndValuesOutliveItsPagesUnloading)
{
    const AnnotDoc doc = annotsDocument();
    // Declared before the bridge and the pictures, so it is destroyed after them, and the pictures
    // go back before the bridge closes.
    const PdfViewCallbacks table = pixelTable();
    Bridge bridge(doc.path, &table);
    const QList<PageAnnot> annots = bridge->getPdfAnnots(1);
    ASSERT_EQ(annots.size(), 2);
    // Visiting the other pages unloads page 1 from the engine's table.
    for (int page = 2; page <= 30; ++page)
        bridge->getPdfLinks(page);
    // Proves the premise: if page 1 were still loaded, the rest would say nothing about surviving
    // its unloading.
    ASSERT_FALSE(bridge->isPdfLinksLoaded(1));

    const AutoReleaseBmp picture = bridge->copyAnnotToBitmap(annots[0]);
    ASSERT_TRUE(picture);
    const auto *pixels = static_cast<const PixelBitmap *>(picture.handle());
    // The scale is 1680 pixels for a page width of 612, so 40 units become about 109.8 pixels.
    EXPECT_NEAR(pixels->width, 40 * 1680.0 / 612, 1.5);
    const unsigned char *centre = pixels->at(pixels->width / 2, pixels->height / 2);
    EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int> { 255, 0, 0, 255 }))
        << "the annotation is drawn";
    const unsigned char *corner = pixels->at(1, 1);
    EXPECT_EQ(corner[3], 0) << "alone on a transparent background: the black page is not drawn";

    const QList<PageAnnot> again = bridge->getPdfAnnots(1);
    ASSERT_EQ(again.size(), 2);
    // The page was unloaded in between, so the number has to stay the same across a reload for
    // stored entries to remain usable.
    EXPECT_EQ(again[0].annot, annots[0].annot) << "the same number";
    EXPECT_EQ(again[0].info, annots[0].info);

    // A later page render draws the page again (the annotation was only drawn alone for this call).
    const AutoReleaseBmp page = bridge->copySelToBitmap(typedPiece(1, { 100, 600, 40, 40 }));
    ASSERT_TRUE(page);
    // The same rectangle and the same pixel that was transparent above; now the page fills it.
    EXPECT_EQ(static_cast<const PixelBitmap *>(page.handle())->at(1, 1)[3], 255);
}

TEST(PdfObjCAPILinks, AnnotationNumbersOfNothingOrOtherDocumentsDrawNothing)
{
    const AnnotDoc doc = annotsDocument();
    // Both bridges open the same file, so only the handle differs: equal contents do not make a
    // number valid in the other bridge.
    Bridge one(doc.path), two(doc.path);
    const QList<PageAnnot> annots = one->getPdfAnnots(1);
    ASSERT_FALSE(annots.isEmpty());
    const PageAnnot entry = annots[0];
    EXPECT_FALSE(two->copyAnnotToBitmap(entry)) << "a number of another document";
    PageAnnot forged = entry;
    // Only the number is changed; the rest of the entry stays real, so the refusal must come from
    // looking up the number.
    forged.annot = entry.annot + 100;
    EXPECT_FALSE(one->copyAnnotToBitmap(forged));
    EXPECT_FALSE(one->copyAnnotToBitmap({}));
    EXPECT_TRUE(one->getPdfAnnots(31).isEmpty());
    EXPECT_TRUE(one->getPdfAnnots(2).isEmpty());
}

TEST(PdfObjCAPILinks, OutlineHasChildrenOnlyWhereItemsHaveThem)
{
    // The number of the first extra object depends on the page count, so the 3 has to match the
    // three pages passed to makeDocument below.
    const int e = firstExtraObject(3);
    // r(k) refers to the k-th string of extra: 0 is the outline root, 1 One, 2 One.A and 3 Two.
    // Moving a string means changing the references too.
    auto r = [&](int k) { return std::to_string(e + k) + " 0 R"; };
    // Page indexes start at 0 here, while the links in the result count from 1: dest(1) comes back
    // as link 2.
    auto dest = [](size_t page) { return "/Dest [" + std::to_string(pageObject(page)) + " 0 R /Fit]"; };
    const std::vector<std::string> extra = {
        "<< /Type /Outlines /First " + r(1) + " /Last " + r(3) + " /Count 3 >>",
        "<< /Title (One) /Parent " + r(0) + " /Next " + r(3) + " /First " + r(2) + " /Last " + r(2)
            + " /Count 1 " + dest(0) + " >>",
        "<< /Title (One.A) /Parent " + r(1) + " " + dest(1) + " >>",
        "<< /Title (Two) /Parent " + r(0) + " /Prev " + r(1) + " " + dest(2) + " >>",
    };
    Bridge bridge(
        writeTemp("outline.pdf", makeDocument({ { "" }, { "" }, { "" } }, "/Outlines " + r(0), extra)));
    const QVariantList toc = bridge->getTOC();
    // The lists are compared whole, so a childrenContents entry on One.A or Two, even an empty
    // one, would fail.
    const QVariantList want {
        QVariantMap { { "title", "One" }, { "link", 1 },
            { "childrenContents", QVariantList { QVariantMap { { "title", "One.A" }, { "link", 2 } } } } },
        QVariantMap { { "title", "Two" }, { "link", 3 } },
    };
    EXPECT_EQ(toc, want);

    Bridge plain(writeTemp("plain.pdf", makeDocument({ { "" } })));
    EXPECT_TRUE(plain->getTOC().isEmpty());
}

TEST(PdfObjCAPILinks, StreamsAndObjectsAsValues)
{
    const AnnotDoc doc = annotsDocument();
    Bridge bridge(doc.path);
    // The object just before the first annotation is a stream and comes back as its plain bytes.
    EXPECT_EQ(bridge->loadStreamFromNum(doc.first - 1, 0), QByteArray("1 0 0 rg 5 5 10 10 re f"));
    EXPECT_TRUE(bridge->loadStreamFromNum(doc.first, 0).isEmpty()) << "not a stream";
    EXPECT_TRUE(bridge->loadStreamFromNum(-4, 0).isEmpty());
    // 2 to the power of 40 has only zeros in its low 32 bits, so it would turn into object 0 if it
    // were cut down to an int.
    EXPECT_TRUE(bridge->loadStreamFromNum(qint64(1) << 40, 0).isEmpty());

    PdfEngine *engine = PdfViewGetDisplayModel(bridge.handle)->pdfEngine;
    // Passed by reference and filled during the conversion; the check below looks at what it
    // collected.
    QSet<quintptr> set;
    const QVariantMap trailer = bridge->fzobj2OBJC(engine->GetTrailer(), set).toMap();
    EXPECT_EQ(trailer.value("Root").toMap().value("Numgen"), (QVariantList { 1, 0 }));
    EXPECT_EQ(trailer.value("Root").toMap().value("Indirect").toMap().value("Type").toString(), "Catalog");
    EXPECT_FALSE(set.isEmpty()) << "the set holds what was converted";
    // A null object gives an invalid QVariant, which differs from an empty map or string.
    EXPECT_FALSE(bridge->fzobj2OBJC(nullptr, set).isValid());
}

TEST(PdfObjCAPILinks, MissingFilePostsPdfLoadError)
{
    QVariantMap userInfo;
    int posts = 0;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The lambda holds references to locals, so the observer has to be removed before this test
    // returns; the id is kept for that.
    const auto id
        = center.addObserver(&userInfo, notif::kPdfLoadError, nullptr, [&](const fnd::Notification &n) {
              ++posts;
              userInfo = n.userInfo();
          });
    // The hook is set on the class and not on one engine, so it would stay for later tests if it
    // were not cleared below.
    PdfEngine::SetLoadErrorHook(PdfObjCAPI::postLoadError);
    // The written file exists, but the name with .missing added to it does not, so the open fails
    // for want of a file and not of a directory.
    const std::string path = writeTemp("present.pdf", "") + ".missing";
    {
        Bridge bridge(path);
        EXPECT_FALSE(PdfViewIsOpen(bridge.handle));
        EXPECT_TRUE(bridge->getPdfLinks(1).isEmpty()) << "a bridge over a failed open answers nothing";
        EXPECT_TRUE(bridge->copySelToText({ typedPiece(1, { 0, 0, 10, 10 }) }).isNull());
    }
    PdfEngine::SetLoadErrorHook(nullptr);
    center.removeObserverById(id);
    // The calls on the closed handle come before this check, so exactly one post shows that only
    // the open reports the error.
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(userInfo, (QVariantMap { { "fileName", QString::fromStdString(path) } }));
}

TEST(PdfObjCAPILinks, LiteralsBecomeCountedWideStrings)
{
    const struct
    {
        const char *literal;
        std::u16string wide;
        const char *why;
    } cases[] = {
        { ".pdf", u".pdf", "ASCII unchanged" },
        { "%d.%d", u"%d.%d", "a format" },
        { "\xc4\xe3\xba\xc3", u"\u4f60\u597d", "GBK: two characters of two bytes" },
        { "", u"", "empty" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        char16_t *wide = PdfObjCAPI::literalToWide(c.literal);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::u16string(wide), c.wide);
        // The count stored with the string is in UTF-16 units: 2 for the GBK literal, not its 4
        // bytes.
        EXPECT_EQ(CountedWStrCount(reinterpret_cast<WChar *>(wide)), c.wide.size());
        // The string carries its count with it, so it is released by the matching function and not
        // by free.
        CountedWStrFree(reinterpret_cast<WChar *>(wide));
    }
    // A null literal stays null, whereas the empty literal above gives a real string of length 0
    // that must be released.
    EXPECT_EQ(PdfObjCAPI::literalToWide(nullptr), nullptr);
}
