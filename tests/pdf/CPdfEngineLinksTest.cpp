// Links, comments, destinations, the outline and embedded files of real documents.
#include "PdfFixture.h"

#include "pdf/CPdfEngine.h"
#include "pdf/PageDestination.h"
#include "pdf/PdfEngine.h"
#include "pdf/PdfTocItem.h"
#include "pdf/RenderImageCallback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace pdftest;

namespace {

// Takes finished file bytes instead of a page list, since these tests add their own objects and
// catalog entries. The caller owns the engine, which is null if the file could not be opened.
std::unique_ptr<PdfEngine> openEngine(const std::string &name, const std::string &bytes)
{
    return std::unique_ptr<PdfEngine>(
        PdfEngine::CreateFromFile(u16(writeTemp(name, bytes)).c_str(), nullptr));
}

// GetValue hands its buffer to the caller, who releases it with std::free, so the text is copied
// into a std::string first.
std::string valueOf(PageElement &e)
{
    char16_t *v = e.GetValue();
    std::string s = u8(v);
    std::free(v);
    return s;
}

// Gives an empty string both for an element that is no link and for a link without a type. The hit
// test relies on this to recognise comments.
std::string typeOf(PageElement &e)
{
    PageDestination *d = e.AsLink();
    return d && d->GetDestType() ? d->GetDestType() : "";
}

// Five pages; page 1 has link annotations and text annotations, page 2 a web address in its text.
std::string linkDocument()
{
    // The argument has to match the number of pages built below, because the extra objects are
    // numbered after those of the pages.
    const int first = firstExtraObject(5);
    // Turns an index into the extra list into an indirect reference. The order of that list
    // therefore fixes the numbers, and inserting an entry shifts the references to those after it.
    auto ref = [&](int k) { return std::to_string(first + k) + " 0 R"; };
    const std::vector<std::string> extra = {
        // 0: appearance stream shared by the text annotations
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream",
        // 1: web link
        "<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] /A << /S /URI /URI (http://example.com/a) >> "
        ">>",
        // 2: script link: must never become a link
        "<< /Type /Annot /Subtype /Link /Rect [100 200 200 220] /A << /S /URI /URI (javascript:alert\\(1\\)) "
        ">> >>",
        // 3: go-to link to page 3, overlapping the web link's left half
        "<< /Type /Annot /Subtype /Link /Rect [100 100 150 120] /Dest [" + std::to_string(pageObject(2))
            + " 0 R /Fit] >>",
        // 4: named action
        "<< /Type /Annot /Subtype /Link /Rect [300 300 320 320] /A << /S /Named /N /NextPage >> >>",
        // 5: text annotation without contents
        "<< /Type /Annot /Subtype /Text /Rect [400 400 420 420] /AP << /N " + ref(0) + " >> >>",
        // 6: text annotation with contents
        "<< /Type /Annot /Subtype /Text /Rect [500 500 520 520] /Contents (A comment) /AP << /N " + ref(0)
            + " >> >>",
        // 7: file: scheme link: dropped as well
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (file:///etc/passwd) >> >>",
    };
    // The order in this array decides the order of the elements and which link wins where two
    // overlap. Entry 0 is left out because it is an appearance stream and no annotation.
    const std::string annots = "/Annots [" + ref(1) + " " + ref(2) + " " + ref(3) + " " + ref(4) + " "
        + ref(5) + " " + ref(6) + " " + ref(7) + "]";
    // Page 1 has no content, so its elements can come from annotations alone. The address on page
    // 2 ends in a full stop that must not become part of the link.
    return makeDocument({ { "", "/MediaBox [0 0 612 792]", annots },
                            { textLines({ "Visit www.example.org. today" }) }, { "" }, { "" }, { "" } },
        "", extra);
}

} // namespace

// The annotations are listed as web, script, go-to and named action. With the script link dropped
// and the links taken in reverse, the result is named action, go-to, web, followed by the comment.
TEST(CPdfEngineLinks, PageElementsInLinkOrderThenComments)
{
    auto engine = openEngine("links.pdf", linkDocument());
    ASSERT_NE(engine, nullptr);
    PageElementList elements = engine->GetPageElements(1);
    ASSERT_EQ(elements.size(), 4u)
        << "three links (script and file links dropped), one comment with contents";
    EXPECT_EQ(typeOf(*elements[0]), "NextPage") << "last link annotation first";
    EXPECT_EQ(typeOf(*elements[1]), "ScrollTo");
    // The link refers to pageObject(2), an index counted from 0, while page numbers count from 1,
    // hence page 3.
    EXPECT_EQ(engine->PageNoFromDest(elements[1]->AsLink()->GetDestObject()), 3);
    EXPECT_EQ(typeOf(*elements[2]), "LaunchURL");
    EXPECT_EQ(valueOf(*elements[2]), "http://example.com/a");
    // A comment is no link, so AsLink answers null and its text comes from the element itself.
    EXPECT_EQ(elements[3]->AsLink(), nullptr);
    EXPECT_EQ(valueOf(*elements[3]), "A comment");
    const DRect r = elements[3]->GetRect();
    // The /Rect [500 500 520 520] holds two corners, while the element reports origin and size: x
    // 500 and height 520 - 500 = 20.
    EXPECT_EQ(r.x, 500);
    EXPECT_EQ(r.height, 20);

    PageElementList textLinks = engine->GetPageElements(2);
    ASSERT_EQ(textLinks.size(), 1u);
    EXPECT_EQ(valueOf(*textLinks[0]), "http://www.example.org");
    EXPECT_EQ(textLinks[0]->GetPageNo(), 2);
}

TEST(CPdfEngineLinks, WebAddressesAreFoundOncePerLoadOfThePage)
{
    // Rendering does not look for links; asking does, once while the page stays loaded, and again
    // after the page was unloaded to keep the page budget.
    std::vector<Page> pages(size_t(CPdfEngine::kLoadedPageBudget) + 2, Page { "" });
    // The other pages are blank. With two pages more than the budget, loading the rest must push
    // page 1 out.
    pages[0] = Page { textLines({ "See www.example.org for more" }) };
    auto engine = openEngine("weblinks.pdf", makeDocument(pages));
    ASSERT_NE(engine, nullptr);
    // A callback that refuses the pixels. The rendering serves to load page 1 before anyone asks
    // for its links, so the picture itself does not matter.
    struct Discard : RenderImageCallback
    {
        void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
        // Clears the out parameter as well, so that the engine sees no borrowed sample memory.
        void *LendPixels(int, int, void *, unsigned char **samples) override
        {
            *samples = nullptr;
            return nullptr;
        }
        // Returns a non-null pointer that owns nothing, which is why ReleasePixels has nothing to
        // free.
        void *TakeRenderedPixels(const unsigned char *, int, int, void *) override { return this; }
        void ReleasePixels(void *) override { }
    } discard;
    // The caller owns the returned bitmap, and deleting a null result is harmless. This must come
    // before the first request for elements, or the case of a page loaded without its links would
    // go untested.
    delete engine->RenderBitmap(&discard, 1, 0, 1, nullptr, 0.5f, nullptr);
    // The second round would show two elements if the search ran again and added to the earlier
    // result.
    for (int ask = 0; ask < 2; ++ask) {
        SCOPED_TRACE(ask);
        PageElementList elements = engine->GetPageElements(1);
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(valueOf(*elements[0]), "http://www.example.org");
    }
    for (int page = 2; page <= int(pages.size()); ++page)
        ASSERT_TRUE(engine->LoadPage(page));
    // Confirms that page 1 really was unloaded; otherwise the next request would only repeat the
    // loop above.
    ASSERT_FALSE(engine->IsPageLoaded(1));
    PageElementList again = engine->GetPageElements(1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(valueOf(*again[0]), "http://www.example.org");
}

TEST(CPdfEngineLinks, ElementAtPosition)
{
    auto engine = openEngine("hit.pdf", linkDocument());
    ASSERT_NE(engine, nullptr);
    const struct
    {
        double x, y;
        // Three outcomes share this field: a type name for a link, an empty string for a comment,
        // and null where no element may be found.
        const char *type; // "" for a comment, null for nothing
        // Rectangles include their left and bottom edges but not the right and top ones. For the
        // web link [100 100 200 120], x 100 and y 100 hit, while x 200 or y 120 miss.
        const char *why;
    } cases[] = {
        { 120, 110, "ScrollTo", "the later annotation wins where links overlap" },
        { 170, 110, "LaunchURL", "only the web link covers the right half" },
        { 200, 110, nullptr, "right edge is outside" },
        { 170, 120, nullptr, "top edge is outside" },
        { 100, 100, "ScrollTo", "lower-left corner is inside" },
        { 510, 510, "", "comment" },
        { 410, 410, nullptr, "text annotation without contents" },
        { 150, 210, nullptr, "dropped script link" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The element is handed to the caller, so a unique_ptr takes it; null means that nothing
        // lies at the point.
        std::unique_ptr<PageElement> e(engine->GetElementAtPos(1, c.x, c.y));
        // Compares presence first. The ASSERT stops the test on a mismatch, so c.type is not null
        // when it is compared below.
        ASSERT_EQ(e != nullptr, c.type != nullptr);
        if (e) {
            EXPECT_EQ(typeOf(*e), c.type);
        }
    }
}

TEST(CPdfEngineLinks, DestinationsAreRangeChecked)
{
    const int first = firstExtraObject(5);
    const struct
    {
        // Spliced unchanged into the annotation dictionary, so a case can use either /Dest or an
        // action under /A.
        std::string dest;
        // Page number counted from 1, with 0 for a destination that leads to no page. Integer
        // destinations count from 0, so [4 /Fit] means page 5 and [99 /Fit] is past the end of
        // five pages.
        int want;
        const char *why;
    } cases[] = {
        { "/Dest [4 /Fit]", 5, "integer page index" },
        { "/Dest [99 /Fit]", 0, "index past the last page" },
        { "/Dest [-1 /Fit]", 0, "negative index" },
        { "/A << /S /GoTo /D [2 /Fit] >>", 3, "go-to action" },
        { "/Dest [1 0 R /Fit]", 0, "catalog is no page" },
        { "/Dest (chap1)", 2, "named destination" },
        { "/Dest [" + std::to_string(pageObject(0)) + " 0 R /XYZ 0 0 0]", 1, "first page by reference" },
    };
    // Entry 0 is the name tree that resolves chap1, so the link for case i becomes object first +
    // 1 + i.
    std::vector<std::string> extra
        = { "<< /Names [(chap1) [" + std::to_string(pageObject(1)) + " 0 R /Fit]] >>" };
    std::string annots = "/Annots [";
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Stacks the link areas without overlap: case 3 covers y 60 to 70 and case 4 starts at 80.
        extra.push_back("<< /Type /Annot /Subtype /Link /Rect [0 " + std::to_string(i * 20) + " 10 "
            + std::to_string(i * 20 + 10) + "] " + cases[i].dest + " >>");
        annots += std::to_string(first + 1 + int(i)) + " 0 R ";
    }
    annots += "]";
    auto engine = openEngine("dests.pdf",
        makeDocument({ { "", "/MediaBox [0 0 612 792]", annots }, { "" }, { "" }, { "" }, { "" } },
            "/Names << /Dests " + std::to_string(first) + " 0 R >>", extra));
    ASSERT_NE(engine, nullptr);
    PageElementList elements = engine->GetPageElements(1);
    // A destination that leads nowhere still yields a link element; only its page number is 0.
    ASSERT_EQ(elements.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].why);
        // Links come back in reverse order of /Annots, so of the seven elements case 0 is at index
        // 6 and case 6 at index 0.
        PageDestination *link = elements[std::size(cases) - 1 - i]->AsLink();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(engine->PageNoFromDest(link->GetDestObject()), cases[i].want);
    }
    // The same name looked up directly has to lead to the same page as the link that uses it, and
    // an unknown name gives null.
    pdf_obj *named = engine->GetNamedDest(u"chap1");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(engine->PageNoFromDest(named), 2);
    EXPECT_EQ(engine->GetNamedDest(u"missing"), nullptr);
}

TEST(CPdfEngineLinks, OutlineWithClosedItemsAndEmbeddedFiles)
{
    // Objects by offset from here: 0 outline root, 1 and 2 the top items, 3 the child, 4 the name
    // tree of files, 5 and 6 the file specifications, 7 the embedded stream. Only the
    // specification at 5 has an /EF entry.
    const int o = firstExtraObject(3);
    auto r = [&](int k) { return std::to_string(o + k) + " 0 R"; };
    const std::vector<std::string> extra = {
        "<< /Type /Outlines /First " + r(1) + " /Last " + r(2) + " /Count 2 >>",
        "<< /Title (One) /Parent " + r(0) + " /Next " + r(2) + " /First " + r(3) + " /Last " + r(3)
            + " /Count -1 /Dest [" + std::to_string(pageObject(1)) + " 0 R /Fit] >>",
        "<< /Title <FEFF0054007700F6> /Parent " + r(0) + " /Prev " + r(1)
            + " /A << /S /URI /URI (https://x.org) >> >>",
        "<< /Title (Child) /Parent " + r(1) + " /Dest [2 /Fit] >>",
        "<< /Names [(a.txt) " + r(5) + " (b.txt) " + r(6) + "] >>",
        "<< /Type /Filespec /F (dir/a.txt) /UF (dir/a.txt) /EF << /F " + r(7) + " >> >>",
        "<< /Type /Filespec /F (b.txt) >>",
        "<< /Type /EmbeddedFile /Length 5 >>\nstream\nhello\nendstream",
    };
    auto engine = openEngine("toc.pdf",
        makeDocument({ { "" }, { "" }, { "" } },
            "/Outlines " + r(0) + " /Names << /EmbeddedFiles " + r(4) + " >>", extra));
    ASSERT_NE(engine, nullptr);
    // The outline is built on demand, so nothing is reported until GetToc has run.
    EXPECT_FALSE(engine->HasToc());
    // The caller owns the tree: deleting the root must also release the children and siblings
    // reached through it.
    std::unique_ptr<PdfTocItem> root(engine->GetToc());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(engine->HasToc());
    const PdfTocItem *one = root.get();
    EXPECT_EQ(u8(one->title), "One");
    EXPECT_FALSE(one->open) << "negative Count is closed";
    EXPECT_EQ(one->pageNo, 2);
    // Ids follow the walk with children before siblings: One is 1, Child is 2, the second top item
    // takes 3, and the first file gets 4.
    EXPECT_EQ(one->id, 1);
    ASSERT_NE(one->child, nullptr);
    EXPECT_EQ(u8(one->child->title), "Child");
    EXPECT_EQ(one->child->id, 2);
    // The integer destination [2 /Fit] counts from 0, which gives page 3.
    EXPECT_EQ(one->child->pageNo, 3);
    const PdfTocItem *two = one->next;
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::u16string(two->title), u"Tw\u00F6");
    EXPECT_TRUE(two->open) << "no Count is open";
    // A web link has no page in this document, so its number stays 0.
    EXPECT_EQ(two->pageNo, 0);
    EXPECT_EQ(std::string(const_cast<PdfTocItem *>(two)->GetLink()->GetDestType()), "LaunchURL");
    // Files from the name tree are appended as further siblings after the last top item of the
    // outline.
    const PdfTocItem *a = two->next;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(u8(a->title), "a.txt");
    EXPECT_EQ(a->id, 4);
    PageDestination *aLink = const_cast<PdfTocItem *>(a)->GetLink();
    EXPECT_EQ(std::string(aLink->GetDestType()), "LaunchEmbedded");
    char16_t *file = aLink->GetValue();
    // Both /F and /UF hold dir/a.txt, so the slash is converted on the way out.
    EXPECT_EQ(u8(file), "dir\\a.txt") << "file names use backslashes";
    std::free(file);
    const PdfTocItem *b = a->next;
    ASSERT_NE(b, nullptr);
    // Without an /EF entry there is no embedded data, so the item refers to an outside file.
    EXPECT_EQ(std::string(const_cast<PdfTocItem *>(b)->GetLink()->GetDestType()), "LaunchFile");
    EXPECT_EQ(b->next, nullptr);
    // The items go first, so that none of them outlives the engine data released on the next line.
    root.reset();
    engine->ReleaseTocData();
    EXPECT_FALSE(engine->HasToc());
}

// The single item names itself as both /Next and /First. The walk has to remember visited objects:
// the item appears once, without sibling or child, where a plain walk would not end.
TEST(CPdfEngineLinks, OutlineCycleEndsTheWalk)
{
    const int o = firstExtraObject(1);
    const std::string self = std::to_string(o + 1) + " 0 R";
    auto engine = openEngine("cycle.pdf",
        makeDocument({ { "" } }, "/Outlines " + std::to_string(o) + " 0 R",
            { "<< /First " + self + " >>", "<< /Title (Loop) /Next " + self + " /First " + self + " >>" }));
    ASSERT_NE(engine, nullptr);
    std::unique_ptr<PdfTocItem> root(engine->GetToc());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->next, nullptr);
    EXPECT_EQ(root->child, nullptr);
}
