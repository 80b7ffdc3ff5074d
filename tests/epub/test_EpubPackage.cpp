// The EPUB package reader over books the tests write: reading order and spine numbers, covers,
// titles, the NCX and its contents, hrefs that leave the book, and real books (Debian's Live
// manual in ten languages).
#include "base/ZipExtractor.h"
#include "epub/EpubPackage.h"
#include "support/OutsideTools.h"
#include "support/TestEpub.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes small books as XML text, opens them with the package reader and compares pages, titles,
// covers, contents and spine numbers with what each book should give. Builders such as opf, items,
// refs and ncxFile make the text, and cases() lists one book per rule. unpackedBook zips and
// extracts each of those, while other tests write folders directly, add symbolic links or read
// installed archives. Each book gets a fresh temporary folder, so expected paths are mostly kept
// relative to it. open() returns an owning pointer that closes the package at the end of its
// scope.
QString tempDir(const char *prefix)
{
    return QString::fromStdString(vltest::makeTempDir(prefix));
}

// unique_ptr does not call its deleter for a null pointer, so a book that failed to open is not
// closed.
struct PackageFree
{
    void operator()(EpubPackage *p) const { EpubPackageClose(p); }
};
using Package = std::unique_ptr<EpubPackage, PackageFree>;

Package open(const QString &folder)
{
    // The encoded name is a temporary that lives until the end of this statement, long enough for
    // the call to read its bytes.
    return Package(EpubPackageOpen(QFile::encodeName(folder).constData()));
}

QByteArray container(const QByteArray &fullPath)
{
    // The path goes in unescaped, as do the texts given to the other builders, so a caller must
    // write XML special characters as entities.
    return "<?xml version=\"1.0\"?><container version=\"1.0\" "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile full-path=\""
        + fullPath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

QByteArray opf(const QByteArray &metadata, const QByteArray &manifest, const QByteArray &spine,
    const QByteArray &guide = {})
{
    // The spine's toc attribute is always "ncx", even in the case whose NCX item has another id.
    // An empty guide leaves the element out altogether.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
           "version=\"2.0\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        + metadata + "</metadata><manifest>" + manifest + "</manifest><spine toc=\"ncx\">" + spine
        + "</spine>" + (guide.isEmpty() ? QByteArray() : "<guide>" + guide + "</guide>") + "</package>";
}

// Qualifies as the NCX both by its id and by its media type. Two cases below take one of them
// away.
const QByteArray kNcxItem = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";

QByteArray items(const QList<QByteArray> &ids)
{
    // Starts with the NCX item so that the book can open. The id "a" then gives an item with the
    // href "a.xhtml".
    QByteArray out = kNcxItem;
    for (const QByteArray &id : ids)
        out += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    return out;
}

QByteArray refs(const QList<QByteArray> &ids)
{
    QByteArray out;
    // The order given is the spine order, and an id listed twice is written twice.
    for (const QByteArray &id : ids)
        out += "<itemref idref=\"" + id + "\"/>";
    return out;
}

QByteArray ncxFile(
    const QByteArray &title, const QByteArray &navMap = {}, const QByteArray &author = "Ncx Author")
{
    // The DOCTYPE names an outside DTD, so the ordinary cases also show that the reader copes with
    // such a declaration.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
           "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n<ncx "
           "xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
           "version=\"2005-1\"><docTitle><text>"
        + title + "</text></docTitle><docAuthor><text>" + author + "</text></docAuthor><navMap>" + navMap
        + "</navMap></ncx>";
}

QByteArray navPoint(const QByteArray &label, const QByteArray &src, const QByteArray &children = {})
{
    // Null and empty differ here: QByteArray() leaves the element out, while "" would write it
    // with nothing in it. Children come last, inside this navPoint, which is how deeper levels are
    // built.
    return "<navPoint>" + (label.isNull() ? QByteArray() : "<navLabel><text>" + label + "</text></navLabel>")
        + (src.isNull() ? QByteArray() : "<content src=\"" + src + "\"/>") + children + "</navPoint>";
}

// The contents as lines: "title=link" for a top entry, ">title=link" for a child, links from the
// book folder.
QStringList tocLines(const EpubPackage *p, const QString &folder)
{
    QStringList lines;
    // The extra 1 takes the slash after the folder, so "/tmp/x/OEBPS/a.xhtml" under "/tmp/x"
    // becomes "OEBPS/a.xhtml".
    const auto rel = [&folder](const QString &link) { return link.mid(folder.size() + 1); };
    for (const EpubTocEntry &top : EpubPackageToc(p)) {
        lines << top.title + "=" + rel(top.link);
        for (const EpubTocEntry &child : top.children)
            lines << ">" + child.title + "=" + rel(child.link);
    }
    return lines;
}

// One row of the table: the book's files, then what the reader must report. The defaults describe
// a book that opens and takes its title and author from the NCX, so a row names only what differs.
// Rows use designated initializers, which must follow the order of declaration, so moving a field
// means reordering the rows.
struct Case
{
    const char *why;
    // Its folder part also decides where unpackedBook puts toc.ncx.
    QByteArray fullPath = "OEBPS/content.opf";
    QByteArray opf;
    // A null value means that the book has no NCX file at all; an empty one would be written as an
    // empty file.
    QByteArray ncx = ncxFile("Ncx Title");
    bool opens = true;
    QStringList pages; // from the book folder; "" for an entry that loads as failed
    QString title = "Ncx Title";
    QString cover; // from the book folder
    QStringList toc;
    // The first number is the place in reading order, the second the place in the spine: { 1, 2 }
    // says that the second page shown is the third spine entry.
    std::vector<std::pair<int, int>> positionToSpine; // checked both ways
    QString author = "Ncx Author";
    // Left empty, it demands a null string from the reader, not merely an empty one.
    QString source;
};

// Must stay below kNcxItem, which items() reads: constants in one file are initialized from top to
// bottom.
const QByteArray kA = items({ "a" });
const QByteArray kRefA = refs({ "a" });

const std::vector<Case> &cases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Case> all = [] {
        std::vector<Case> c;
        // Both the package and the NCX have a title here, and the package's wins.
        c.push_back({ .why = "a package in a subfolder takes its hrefs from there",
            .opf = opf("<dc:title>Opf Title</dc:title>", kA, kRefA),
            .pages = { "OEBPS/a.xhtml" },
            .title = "Opf Title" });
        // With no slash in the path, toc.ncx lies at the top too. The package has no title, so the
        // default NCX title is expected.
        c.push_back({ .why = "a package at the top takes its hrefs from the book folder",
            .fullPath = "content.opf",
            .opf = opf("", kA, kRefA),
            .pages = { "a.xhtml" } });
        // The spine s1 to s5 is numbered 0 to 4. Taking out s2 and s4 leaves s1, s3, s5, and the
        // two then follow, so position 1 is spine number 2 and position 3 is spine number 1.
        c.push_back({ .why = "linear entries first, then the non-linear ones, each in spine order",
            .opf = opf("", items({ "s1", "s2", "s3", "s4", "s5" }),
                "<itemref idref=\"s1\"/><itemref idref=\"s2\" linear=\"no\"/><itemref idref=\"s3\"/>"
                "<itemref idref=\"s4\" linear=\"no\"/><itemref idref=\"s5\"/>"),
            .pages
            = { "OEBPS/s1.xhtml", "OEBPS/s3.xhtml", "OEBPS/s5.xhtml", "OEBPS/s2.xhtml", "OEBPS/s4.xhtml" },
            .positionToSpine = { { 0, 0 }, { 1, 2 }, { 2, 4 }, { 3, 1 }, { 4, 3 } } });
        // The value is compared without regard to case, and only "no" counts: x moves to the end
        // with spine number 0, while y stays linear.
        c.push_back({ .why = "\"NO\" is non-linear, \"false\" is linear",
            .opf = opf("", items({ "x", "y", "z" }),
                "<itemref idref=\"x\" linear=\"NO\"/><itemref idref=\"y\" linear=\"false\"/><itemref "
                "idref=\"z\"/>"),
            .pages = { "OEBPS/y.xhtml", "OEBPS/z.xhtml", "OEBPS/x.xhtml" },
            .positionToSpine = { { 0, 1 }, { 1, 2 }, { 2, 0 } } });
        // The reference to "gone" and the one without an idref are passed over before numbering,
        // so a, b and the second a get 0, 1 and 2.
        c.push_back(
            { .why = "an itemref naming nothing takes no spine number; one item twice gives two pages",
                .opf = opf("", items({ "a", "b" }),
                    "<itemref idref=\"a\"/><itemref idref=\"gone\"/><itemref/>"
                    "<itemref idref=\"b\"/><itemref idref=\"a\"/>"),
                .pages = { "OEBPS/a.xhtml", "OEBPS/b.xhtml", "OEBPS/a.xhtml" },
                .positionToSpine = { { 0, 0 }, { 1, 1 }, { 2, 2 } } });
        // The comparison ignores case, as the odd capitals show.
        c.push_back({ .why = "a package title of Unknown gives way to the NCX's",
            .opf = opf("<dc:title>UnKnown</dc:title>", kA, kRefA),
            .pages = { "OEBPS/a.xhtml" },
            .title = "Ncx Title" });
        c.push_back({ .why = "titles of unknown everywhere give none",
            .opf = opf("<dc:title>unknown</dc:title>", kA, kRefA),
            .ncx = ncxFile("UNKNOWN"),
            .pages = { "OEBPS/a.xhtml" },
            .title = "" });
        // The cover item is in the manifest but not in the spine, so it adds no page.
        c.push_back({ .why = "the manifest's cover item wins over the guide's cover",
            .opf
            = opf("", kA + "<item id=\"cover\" href=\"front.xhtml\" media-type=\"application/xhtml+xml\"/>",
                kRefA, "<reference type=\"cover\" href=\"guide-cover.xhtml\"/>"),
            .pages = { "OEBPS/a.xhtml" },
            .cover = "OEBPS/front.xhtml" });
        // The type is matched by case, so "Cover" with three.xhtml does not count. Of the two
        // exact matches, the later one, two.xhtml, is the answer.
        c.push_back({ .why = "the guide's last cover reference when the manifest names none",
            .opf = opf("", kA, kRefA,
                "<reference type=\"cover\" href=\"one.xhtml\"/><reference type=\"toc\" href=\"t.xhtml\"/>"
                "<reference type=\"cover\" href=\"two.xhtml\"/><reference type=\"Cover\" "
                "href=\"three.xhtml\"/>"),
            .pages = { "OEBPS/a.xhtml" },
            .cover = "OEBPS/two.xhtml" });
        // The spine's toc attribute still says "ncx", an id this manifest lacks, so the lookup
        // cannot rest on that attribute.
        c.push_back({ .why = "an NCX found by its media type alone",
            .opf = opf("",
                "<item id=\"toc\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>",
                kRefA),
            .pages = { "OEBPS/a.xhtml" } });
        c.push_back({ .why = "an NCX found by its id alone",
            .opf = opf("",
                "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"text/xml\"/>"
                "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>",
                kRefA),
            .pages = { "OEBPS/a.xhtml" } });
        // unpackedBook still writes toc.ncx beside the package. The reader must not pick up a file
        // that the manifest does not name.
        c.push_back({ .why = "no NCX: the book does not open",
            .opf = opf("", "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>", kRefA),
            .opens = false });
        // The manifest names toc.ncx, but the null value keeps unpackedBook from putting it in the
        // archive.
        c.push_back({ .why = "an NCX file that is missing: the book does not open",
            .opf = opf("", kA, kRefA),
            .ncx = QByteArray(),
            .opens = false });
        c.push_back({ .why = "an NCX without an ncx root: the book does not open",
            .opf = opf("", kA, kRefA),
            .ncx = "<?xml version=\"1.0\"?><notncx/>",
            .opens = false });
        // Both files carry prefixes, and the NCX has no docTitle, so the title must come from the
        // prefixed package metadata.
        c.push_back({ .why = "prefixed names are found by their local names",
            .opf
            = "<?xml version=\"1.0\"?><opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" version=\"2.0\"><opf:metadata><dc:title>Prefixed"
              "</dc:title></opf:metadata><opf:manifest><opf:item id=\"ncx\" href=\"toc.ncx\" "
              "media-type=\"application/x-dtbncx+xml\"/><opf:item id=\"a\" href=\"a.xhtml\" "
              "media-type=\"application/xhtml+xml\"/></opf:manifest><opf:spine><opf:itemref idref=\"a\"/>"
              "</opf:spine></opf:package>",
            .ncx = "<?xml version=\"1.0\"?><ncx:ncx "
                   "xmlns:ncx=\"http://www.daisy.org/z3986/2005/ncx/\"><ncx:docAuthor>"
                   "<ncx:text>Pre "
                   "Author</ncx:text></ncx:docAuthor><ncx:navMap><ncx:navPoint><ncx:navLabel><ncx:text>One"
                   "</ncx:text></ncx:navLabel><ncx:content "
                   "src=\"a.xhtml\"/></ncx:navPoint></ncx:navMap></ncx:ncx>",
            .pages = { "OEBPS/a.xhtml" },
            .title = "Prefixed",
            .toc = { "One=OEBPS/a.xhtml" },
            .author = "Pre Author" });
        // In the file the href reads Text\a.xhtml, the doubled backslash being C++ escaping.
        c.push_back({ .why = "a backslash in a spine href becomes a slash; the cover keeps its own",
            .opf = opf("",
                kNcxItem
                    + "<item id=\"a\" href=\"Text\\a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                      "<item id=\"cover\" href=\"Images\\c.xhtml\" media-type=\"application/xhtml+xml\"/>",
                kRefA),
            .pages = { "OEBPS/Text/a.xhtml" },
            .cover = "OEBPS/Images\\c.xhtml" });
        // "Deeper" is on a third level and is dropped. "Orphan" and "Orphan too" go with parents
        // lacking a label or a content, and the unlabelled child of "Two" goes alone. Links keep
        // their fragment and their "%20" as written.
        c.push_back(
            { .why = "two levels of contents; a navPoint without a label or a content goes with its children",
                .opf = opf("", kA, kRefA),
                .ncx = ncxFile("T",
                    navPoint("One", "a.xhtml",
                        navPoint("One.a", "a.xhtml#s1")
                            + navPoint("One.b", "a.xhtml#s2", navPoint("Deeper", "a.xhtml#deep")))
                        + navPoint(QByteArray(), "b.xhtml", navPoint("Orphan", "b.xhtml#o"))
                        + navPoint("No content", QByteArray(), navPoint("Orphan too", "c.xhtml"))
                        + navPoint("Two", "d%20e.xhtml", navPoint(QByteArray(), "d.xhtml#x"))),
                .pages = { "OEBPS/a.xhtml" },
                .title = "T",
                .toc = { "One=OEBPS/a.xhtml", ">One.a=OEBPS/a.xhtml#s1", ">One.b=OEBPS/a.xhtml#s2",
                    "Two=OEBPS/d%20e.xhtml" } });
        // From OEBPS, "../../outside.xhtml" lands beside the book folder, where unpackedBook puts
        // a real file, so an escape would find something. "%2e%2e" is ".." once decoded and must
        // be caught as well. "Text/../b.xhtml" stays inside and keeps its text. The four refused
        // entries still hold numbers 1 to 4, so b stays at 5.
        c.push_back({ .why = "a spine href leaving the book keeps its spine number and loads as failed",
            .opf = opf("",
                kNcxItem
                    + "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                      "<item id=\"up\" href=\"../../outside.xhtml\" media-type=\"application/xhtml+xml\"/>"
                      "<item id=\"abs\" href=\"/etc/hostname\" media-type=\"application/xhtml+xml\"/>"
                      "<item id=\"esc\" href=\"%2e%2e/%2e%2e/outside.xhtml\" "
                      "media-type=\"application/xhtml+xml\"/>"
                      "<item id=\"web\" href=\"http://example.com/x.xhtml\" "
                      "media-type=\"application/xhtml+xml\"/>"
                      "<item id=\"b\" href=\"Text/../b.xhtml\" media-type=\"application/xhtml+xml\"/>",
                refs({ "a", "up", "abs", "esc", "web", "b" })),
            .pages = { "OEBPS/a.xhtml", "", "", "", "", "OEBPS/Text/../b.xhtml" },
            .positionToSpine = { { 1, 1 }, { 5, 5 } } });
        // The guide names a cover inside the book, yet it is not used instead: the manifest's
        // cover item settles the matter even when it is refused.
        c.push_back({ .why = "a cover leaving the book is none",
            .opf = opf("",
                kA + "<item id=\"cover\" href=\"../../cover.xhtml\" media-type=\"application/xhtml+xml\"/>",
                kRefA, "<reference type=\"cover\" href=\"g.xhtml\"/>"),
            .pages = { "OEBPS/a.xhtml" },
            .cover = "" });
        // The path leads to a sound toc.ncx that unpackedBook writes beside the book, so the
        // refusal comes from where the file lies, not from its absence.
        c.push_back({ .why = "an NCX leaving the book is none: the book does not open",
            .opf = opf("",
                "<item id=\"ncx\" href=\"../../toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>", kRefA),
            .opens = false });
        // A readable package does lie at that path, one level above the book folder, so the book
        // must be refused for leaving its folder.
        c.push_back({ .why = "a package document leaving the book does not open",
            .fullPath = "../content.opf",
            .opf = opf("", kA, kRefA),
            .opens = false });
        // The marker comes after other words, so it need not begin the publisher's text.
        c.push_back({ .why = "the source of a book this application made",
            .opf = opf(QByteArray("<dc:publisher>made by ") + kEpubPublisherMarker
                    + "</dc:publisher><dc:source>https://example.com/page</dc:source>",
                kA, kRefA),
            .pages = { "OEBPS/a.xhtml" },
            .source = "https://example.com/page" });
        // The same source as in the case above; without the marker it must come back null.
        c.push_back({ .why = "another publisher's source is not read",
            .opf = opf("<dc:publisher>Someone</dc:publisher><dc:source>https://example.com/page</dc:source>",
                kA, kRefA),
            .pages = { "OEBPS/a.xhtml" } });
        return c;
    }();
    return all;
}

// Writes the case's book as an archive ("mimetype" first, stored) and unpacks it as the library does.
QString unpackedBook(const Case &c, const QString &dir)
{
    std::vector<vltest::ZipEntry> files { { "META-INF/container.xml", container(c.fullPath) } };
    // A package path that climbs out of the book is left out of the archive. Its file is written
    // beside the book folder further down.
    if (!c.fullPath.startsWith(".."))
        files.push_back({ c.fullPath, c.opf });
    // Keeps the slash, so "OEBPS/content.opf" gives "OEBPS/" and "content.opf" gives nothing, and
    // the name of the NCX can simply be added.
    const QByteArray folder
        = c.fullPath.contains('/') ? c.fullPath.left(c.fullPath.lastIndexOf('/') + 1) : "";
    // Tests for null, not for empty, because null is how a case asks for a missing NCX.
    if (!c.ncx.isNull())
        files.push_back({ folder + "toc.ncx", c.ncx });
    const QString archive = dir + "/book.epub";
    vltest::writeEpubZip(archive, files);
    // One level below dir, so that a path climbing out of the book lands in dir, among the files
    // written there at the end.
    const QString book = dir + "/book";
    // A gtest ASSERT needs a function that returns void, so a failed extraction is recorded here
    // and the function goes on.
    EXPECT_EQ(ZipExtractor::extract(archive, book).status, ZipExtractor::Status::Ok);
    // What a book leaving its folder would reach.
    vltest::writeBookFolder(
        dir, { { "content.opf", c.opf }, { "outside.xhtml", "<html/>" }, { "toc.ncx", c.ncx } });
    return book;
}

} // namespace

TEST(EpubPackage, ReadsEachEdgeCaseOfAPackage)
{
    int n = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.why);
        // The number makes each case's folder easy to find by name.
        const QString dir = tempDir(("case" + std::to_string(n++)).c_str());
        const QString book = unpackedBook(c, dir);
        const Package p = open(book);
        // A mismatch ends the whole test, since the checks below would mean nothing. After it, a
        // null p is a refusal that the case expected.
        ASSERT_EQ(p != nullptr, c.opens);
        if (!p)
            continue;
        QStringList pages;
        for (int i = 0; i < EpubPackagePageCount(p.get()); ++i) {
            const QString path = EpubPackagePagePath(p.get(), i);
            pages << (path.isEmpty() ? QString() : path.mid(book.size() + 1));
            // The comparison of pages cuts the folder off by length alone, so this check is what
            // proves that the path really starts there.
            if (!path.isEmpty())
                EXPECT_TRUE(path.startsWith(book + "/")) << path.toStdString();
        }
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(QString::fromUtf8(EpubPackageTitle(p.get())), c.title);
        EXPECT_EQ(QString::fromUtf8(EpubPackageAuthor(p.get())), c.author);
        const QString cover = EpubPackageCoverPath(p.get());
        EXPECT_EQ(cover.isEmpty() ? QString() : cover.mid(book.size() + 1), c.cover);
        EXPECT_EQ(tocLines(p.get(), book), c.toc);
        // Checks the listed pairs in both directions, so a mapping that is right one way and wrong
        // the other fails.
        for (const auto &[position, spine] : c.positionToSpine) {
            EXPECT_EQ(EpubPackagePageToDB(p.get(), position), spine) << "position " << position;
            EXPECT_EQ(EpubPackagePageToMem(p.get(), spine), position) << "spine " << spine;
        }
        // The page count is the first position past the end: with five pages, 5 gives -1. In an
        // empty book that is position 0.
        EXPECT_EQ(EpubPackagePageToDB(p.get(), EpubPackagePageCount(p.get())), -1) << "past the pages";
        EXPECT_EQ(EpubPackagePageToMem(p.get(), -1), -1);
        EXPECT_EQ(EpubPackageSourceUrl(p.get()), c.source);
        // QString treats null and empty as equal, so the line above cannot tell them apart.
        EXPECT_EQ(EpubPackageSourceUrl(p.get()).isNull(), c.source.isEmpty());
    }
}

TEST(EpubPackage, FindsAPageByItsFileNameOrWholePath)
{
    const QString dir = tempDir("find");
    const QString book = dir + "/book";
    // None of the page files is written: the search works on the names in the package.
    ASSERT_TRUE(vltest::writeBookFolder(book,
        { { "META-INF/container.xml", container("OEBPS/content.opf") },
            { "OEBPS/content.opf",
                opf("",
                    kNcxItem
                        + "<item id=\"a\" href=\"Text/one.xhtml\" media-type=\"application/xhtml+xml\"/>"
                          "<item id=\"b\" href=\"Other/one.xhtml\" media-type=\"application/xhtml+xml\"/>"
                          "<item id=\"c\" href=\"two.xhtml\" media-type=\"application/xhtml+xml\"/>",
                    refs({ "a", "b", "c" })) },
            { "OEBPS/toc.ncx", ncxFile("T") } }));
    const Package p = open(book);
    ASSERT_TRUE(p);
    EXPECT_EQ(EpubPackageFindPage(p.get(), "two.xhtml"), 2);
    // This path is exactly that of position 1, yet the answer is 0, because only the file name is
    // compared and Text/one.xhtml comes first.
    EXPECT_EQ(EpubPackageFindPage(p.get(), QFile::encodeName(book + "/OEBPS/Other/one.xhtml").constData()), 0)
        << "the same file name in another folder: the first in reading order wins";
    // No such folder belongs to the book; the part after the last slash decides.
    EXPECT_EQ(EpubPackageFindPage(p.get(), "/elsewhere/two.xhtml"), 2);
    EXPECT_EQ(EpubPackageFindPage(p.get(), "three.xhtml"), -1);
}

TEST(EpubPackage, ASymbolicLinkOutOfTheBookLoadsAsFailed)
{
    const QString dir = tempDir("link");
    const QString book = dir + "/book";
    // These lie beside the book folder and really exist, so a link that was followed would reach a
    // readable file.
    ASSERT_TRUE(
        vltest::writeBookFolder(dir, { { "secret.xhtml", "<html/>" }, { "inner/x.xhtml", "<html/>" } }));
    // Inside/b.xhtml is written only so that Inside is a real folder. The cover item is in the
    // manifest but not in the spine, so it is not among the pages.
    ASSERT_TRUE(vltest::writeBookFolder(book,
        { { "META-INF/container.xml", container("OEBPS/content.opf") },
            { "OEBPS/content.opf",
                opf("",
                    items({ "a", "out", "cover" })
                        + "<item id=\"d\" href=\"Dir/x.xhtml\" media-type=\"t\"/>"
                          "<item id=\"back\" href=\"Deep/../secret.xhtml\" media-type=\"t\"/>"
                          "<item id=\"in\" href=\"Inside/../a.xhtml\" media-type=\"t\"/>",
                    refs({ "a", "out", "d", "back", "in" })) },
            { "OEBPS/toc.ncx", ncxFile("T") }, { "OEBPS/a.xhtml", "<html/>" },
            { "OEBPS/Inside/b.xhtml", "<html/>" } }));
    // QFile::link takes the existing file first and the name of the new link second.
    ASSERT_TRUE(QFile::link(dir + "/secret.xhtml", book + "/OEBPS/out.xhtml"));
    ASSERT_TRUE(QFile::link(dir + "/secret.xhtml", book + "/OEBPS/cover.xhtml"));
    ASSERT_TRUE(QFile::link(dir + "/inner", book + "/OEBPS/Dir"));
    // The system follows the link before it applies "..", so Deep/../secret.xhtml means the
    // secret.xhtml beside inner, outside the book, although by its text it would stay in OEBPS.
    ASSERT_TRUE(QFile::link(dir + "/inner", book + "/OEBPS/Deep"));
    const Package p = open(book);
    ASSERT_TRUE(p);
    const struct
    {
        int position;
        QString path;
        const char *why;
    } pages[] = {
        { 0, book + "/OEBPS/a.xhtml", "a file of the book" },
        { 1, "", "a link to a file outside" },
        { 2, "", "a folder linked from outside" },
        { 3, "", "\"..\" out of a folder linked from outside, though its text stays in the book" },
        { 4, book + "/OEBPS/Inside/../a.xhtml", "\"..\" out of a folder of the book" },
    };
    // Refused pages are counted too, and the loop below relies on all five positions.
    ASSERT_EQ(EpubPackagePageCount(p.get()), 5);
    for (const auto &page : pages) {
        SCOPED_TRACE(page.why);
        // Position 4 must come back with "Inside/.." still in it: the path is checked against the
        // disk but returned as the book wrote it.
        EXPECT_EQ(EpubPackagePagePath(p.get(), page.position), page.path);
        // All entries are linear, so each position equals its spine number, and a refused page
        // must not shift those after it.
        EXPECT_EQ(EpubPackagePageToDB(p.get(), page.position), page.position) << "the spine numbers stay";
    }
    EXPECT_EQ(EpubPackageCoverPath(p.get()), "") << "a cover linked out is none";
}

TEST(EpubPackage, TheBookTheTestsWriteOpensAndPassesTheValidator)
{
    const QString dir = tempDir("valid");
    const QString archive = dir + "/book.epub";
    vltest::EpubBookSpec spec;
    // An accented letter and an ampersand have to survive being written as XML, zipped and read
    // back, as the title check below shows.
    spec.title = QString::fromUtf8("Caf\xc3\xa9 & Tea");
    vltest::writeEpubZip(archive, vltest::epubBookFiles(spec));
    // epubcheck ships as a jar; its wrapper script needs binfmt support, java does not.
    const vltest::ToolRun check = vltest::runOutsideTool(QStringLiteral("java"),
        { QStringLiteral("-jar"), QStringLiteral("/usr/share/java/epubcheck.jar"), archive });
    // The validator's own output goes into the failure message, as the exit state alone would not
    // say which rule was broken.
    EXPECT_TRUE(check.ok()) << check.out.toStdString() << check.err.toStdString();
    QFile raw(archive);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // A zip entry's fixed header takes 30 bytes, then come the 8 of the name "mimetype" and the 20
    // of its content, which makes 58. An extra field or compression would put other bytes in this
    // stretch.
    EXPECT_EQ(raw.read(58).mid(30), "mimetypeapplication/epub+zip") << "mimetype first and stored";

    const QString book = dir + "/book";
    ASSERT_EQ(ZipExtractor::extract(archive, book).status, ZipExtractor::Status::Ok);
    const Package p = open(book);
    ASSERT_TRUE(p);
    EXPECT_EQ(QString::fromUtf8(EpubPackageTitle(p.get())), spec.title);
    EXPECT_EQ(QString::fromUtf8(EpubPackageAuthor(p.get())), spec.author);
    EXPECT_EQ(EpubPackageCoverPath(p.get()), book + "/OEBPS/cover.xhtml");
    EXPECT_EQ(EpubPackagePageCount(p.get()), 3);
    // Three pages but two lines: the contents need not list each page.
    EXPECT_EQ(tocLines(p.get(), book),
        QStringList({ "Chapter 1=OEBPS/chapter1.xhtml", "Chapter 2=OEBPS/chapter2.xhtml" }));
}

TEST(EpubPackage, EveryLiveManualOpensWithItsSpineRead)
{
    const QDir manuals("/usr/share/doc/live-manual/epub");
    const QStringList books = manuals.entryList({ "*.epub" }, QDir::Files, QDir::Name);
    // The exact count also keeps the loop from passing with no books to read.
    ASSERT_EQ(books.size(), 10) << "Debian's live-manual-epub is installed (scripts/install-deps)";
    const QString dir = tempDir("live");
    for (const QString &name : books) {
        SCOPED_TRACE(name.toStdString());
        // The folder takes the archive's full name, ".epub" included, so the manuals unpack side
        // by side.
        const QString book = dir + "/" + name;
        ASSERT_EQ(ZipExtractor::extract(manuals.filePath(name), book).status, ZipExtractor::Status::Ok);
        const Package p = open(book);
        ASSERT_TRUE(p);
        EXPECT_FALSE(EpubPackageTitle(p.get()).isEmpty());
        // A loose lower bound, since the manuals are not written by these tests.
        EXPECT_GT(EpubPackagePageCount(p.get()), 10);
        // Its contents: the table of contents page, then the manual with its parts as children.
        ASSERT_EQ(EpubPackageToc(p.get()).size(), 2u);
        EXPECT_TRUE(EpubPackageToc(p.get()).front().link.endsWith("/OEBPS/index.xhtml"));
        EXPECT_GT(EpubPackageToc(p.get()).back().children.size(), 3u);
        for (int i = 0; i < EpubPackagePageCount(p.get()); ++i) {
            // Its manifest names some spine files with a fragment.
            const QString page = EpubPackagePagePath(p.get(), i).section('#', 0, 0);
            // The fragment is cut before decoding: an encoded "%23" in a file name would otherwise
            // turn into "#" and be taken for the start of one. Decoding works on bytes, which are
            // then read as UTF-8.
            const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(page.toUtf8()));
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
            // Going to the spine number and back must give the same position, whether or not the
            // two numbers are equal.
            EXPECT_EQ(EpubPackagePageToMem(p.get(), EpubPackagePageToDB(p.get(), i)), i);
        }
    }
}
