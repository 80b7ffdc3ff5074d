// Packages a book may bring that no writer meant: malformed container, package or NCX files,
// values past the 2,047-byte limits, hrefs that are not UTF-8, entity declarations nested to
// explode, nesting deep enough to exhaust a recursive parser. Each opens or fails, cleanly.
#include "epub/EpubPackage.h"
#include "support/TestEpub.h"
#include "support/TestHome.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Hands broken or extreme books to the package reader and checks that it refuses them or reports
// bounded values. A case fills in a Book, whose untouched files stay well-formed, so the result
// can be laid to the file it replaced. openBook writes that Book to a fresh folder, opens it,
// calls the accessors, closes it and returns an Outcome for the test to compare. Larger inputs
// come from small builders: package for manifests and spines, laughs for nested entities, deep for
// nested elements.
const QByteArray kContainer
    = "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"content.opf\"/>"
      "</rootfiles></container>";
const QByteArray kNcx = "<?xml version=\"1.0\"?><ncx><docTitle><text>Ncx</text></docTitle><navMap/></ncx>";

QByteArray package(const QByteArray &metadata, const QByteArray &manifest, const QByteArray &spine)
{
    // The NCX item is written into each manifest made here, since a book without one does not open
    // and a case would then fail for the wrong reason.
    return "<?xml version=\"1.0\"?><package><metadata>" + metadata + "</metadata><manifest>"
        + "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>" + manifest
        + "</manifest><spine>" + spine + "</spine></package>";
}

QByteArray laughs(const QByteArray &root)
{
    // Each entity stands for ten of the one before: l0 is 3 bytes, l1 is 30, l2 is 300, and l9
    // would be 3,000,000,000. The root name has to match the document's root element.
    QByteArray dtd = "<!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&l" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}

struct Book
{
    // The defaults make a book that opens, titled "T", with no pages.
    QByteArray container = kContainer;
    QByteArray opf = package("<title>T</title>", "", "");
    QByteArray ncx = kNcx;
};

struct Outcome
{
    // Fields a case leaves out of its expected Outcome are compared too, as false, 0 or empty.
    bool opens = false;
    int pages = 0;
    QByteArray title;
    QString firstPage;
    QString cover;
    qsizetype firstPageBytes = 0; // the whole path's
};

Outcome openBook(const Book &b)
{
    const QString folder = QString::fromStdString(vltest::makeTempDir("bad"));
    EXPECT_TRUE(vltest::writeBookFolder(folder,
        { { "META-INF/container.xml", b.container }, { "content.opf", b.opf }, { "toc.ncx", b.ncx } }));
    EpubPackage *p = EpubPackageOpen(QFile::encodeName(folder).constData());
    Outcome o;
    // The accessors below run even when p is null, so each refused book also checks that they bear
    // a missing package.
    o.opens = p != nullptr;
    o.pages = EpubPackagePageCount(p);
    o.title = EpubPackageTitle(p);
    const QString first = EpubPackagePagePath(p, 0);
    // Cuts the temporary folder and its slash, which differ from run to run. An empty path stays
    // empty, so a page that loads as failed can be told from a real one.
    o.firstPage = first.isEmpty() ? first : first.mid(folder.size() + 1);
    o.firstPageBytes = first.toUtf8().size();
    const QString cover = EpubPackageCoverPath(p);
    o.cover = cover.isEmpty() ? cover : cover.mid(folder.size() + 1);
    // The paths are thrown away: the loop is there so that a bad href on a later page is read as
    // well.
    for (int i = 0; i < EpubPackagePageCount(p); ++i)
        (void)EpubPackagePagePath(p, i);
    EpubPackageClose(p);
    return o;
}

QByteArray deep(int levels)
{
    // The tags balance, so depth is what strains the parser: deep(2) holds <a><a></a></a>.
    return "<?xml version=\"1.0\"?><package>" + QByteArray("<a>").repeated(levels)
        + QByteArray("</a>").repeated(levels) + "</package>";
}

} // namespace

TEST(EpubBadInput, MalformedFilesFailToOpen)
{
    const struct
    {
        const char *why;
        Book book;
    } cases[] = {
        { "a container that is not XML", { .container = "<container><rootfiles><rootfile full-path=" } },
        { "a container without a rootfile",
            { .container = "<?xml version=\"1.0\"?><container><rootfiles/></container>" } },
        { "a rootfile without full-path",
            { .container = "<?xml version=\"1.0\"?><container><rootfiles><rootfile/>"
                           "</rootfiles></container>" } },
        { "an empty container", { .container = "" } },
        { "a package that is not XML", { .opf = "<package><metadata><title>T</title></metadata" } },
        { "a package without package", { .opf = "<?xml version=\"1.0\"?><book/>" } },
        { "a package without a manifest: no NCX",
            { .opf = "<?xml version=\"1.0\"?><package><metadata/></package>" } },
        { "an NCX that is not XML", { .ncx = "<ncx><docTitle><text>T</docTitle>" } },
        { "an NCX without ncx", { .ncx = "<?xml version=\"1.0\"?><other/>" } },
        { "a package nested past the parser's limit", { .opf = deep(100000) } },
        { "a container nested past the parser's limit", { .container = deep(5000) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(openBook(c.book).opens);
    }
}

TEST(EpubBadInput, OddButReadablePackagesOpenWithWhatTheyHold)
{
    const QByteArray longTitle = QByteArray("\xc3\xa9").repeated(3000); // 6,000 bytes of two-byte letters
    // At 5,006 bytes it passes the limit by itself, however short the folder before it is.
    const QByteArray longHref = QByteArray(5000, 'h') + ".xhtml";
    const struct
    {
        const char *why;
        Book book;
        Outcome expected;
    } cases[] = {
        { "a title past the limit is cut at a letter's end",
            { .opf = package("<title>" + longTitle + "</title>", "", "") },
            { .opens = true, .title = longTitle.left(2046) } },
        { "a page href past the limit: a cut path, never an overrun",
            { .opf = package("", "<item id=\"a\" href=\"" + longHref + "\"/>", "<itemref idref=\"a\"/>") },
            { .opens = true, .pages = 1, .title = "Ncx", .firstPage = "hhhh" } },
        { "an href that is not UTF-8 keeps its spine number and loads as failed",
            { .opf = package("",
                  "<item id=\"a\" href=\"p\xff\xfe.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>"
                  "<item id=\"cover\" href=\"c\xc3.xhtml\"/>",
                  "<itemref idref=\"a\"/><itemref idref=\"b\"/>") },
            { .opens = true, .pages = 2, .title = "Ncx", .firstPage = "" } },
        { "an id past the limit matches no itemref",
            { .opf = package("", "<item id=\"" + QByteArray(3000, 'i') + "\" href=\"x.xhtml\"/>",
                  "<itemref idref=\"" + QByteArray(3000, 'i') + "\"/>") },
            { .opens = true, .title = "Ncx" } },
        { "items and references without their attributes",
            { .opf = package("<title/>", "<item/><item id=\"cover\"/><item href=\"x.xhtml\"/>",
                  "<itemref/><itemref idref=\"cover\"/>") },
            { .opens = true, .pages = 1, .title = "Ncx", .firstPage = "" } },
        { "an NCX without navMap, docTitle text or docAuthor",
            { .ncx = "<?xml version=\"1.0\"?><ncx><docTitle/><docAuthor/></ncx>" },
            { .opens = true, .title = "T" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const Outcome o = openBook(c.book);
        EXPECT_EQ(o.opens, c.expected.opens);
        EXPECT_EQ(o.pages, c.expected.pages);
        EXPECT_EQ(o.title, c.expected.title);
        // "hhhh" is a marker, not a whole expected path. How many letters survive the cut depends
        // on the length of the temporary folder's name, so the check takes the byte count of the
        // whole path and the first letters after the folder.
        if (c.expected.firstPage == "hhhh") {
            EXPECT_EQ(o.firstPageBytes, kEpubMaxValueBytes);
            EXPECT_TRUE(o.firstPage.startsWith("hhhh")) << o.firstPage.left(20).toStdString();
        } else {
            EXPECT_EQ(o.firstPage, c.expected.firstPage);
        }
        // No case expects a cover, so items with the id "cover" must give none when their href is
        // missing or not UTF-8.
        EXPECT_EQ(o.cover, c.expected.cover);
    }
}

TEST(EpubBadInput, NestedEntityDeclarationsAreNeverExpanded)
{
    Book inNcx;
    inNcx.ncx
        = "<?xml version=\"1.0\"?>" + laughs("ncx") + "<ncx><docTitle><text>&l9;</text></docTitle></ncx>";
    Book inPackage;
    // Written out in full because package() leaves no room for a DOCTYPE between the XML
    // declaration and the root.
    inPackage.opf = "<?xml version=\"1.0\"?>" + laughs("package")
        + "<package><metadata><title>&l9;</title></metadata>"
        + "<manifest><item id=\"ncx\" href=\"toc.ncx\" "
          "media-type=\"application/x-dtbncx+xml\"/></manifest></package>";
    for (const Book &b : { inNcx, inPackage }) {
        const Outcome o = openBook(b);
        // Opening and refusing are both accepted here. The bound of 100 bytes lies between l1 at
        // 30 and l2 at 300, so a title grown from l2 or higher fails.
        EXPECT_LT(o.title.size(), 100) << "no entity grew into text";
    }
}
