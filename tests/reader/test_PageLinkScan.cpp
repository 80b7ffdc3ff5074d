// The link scan of a page on the platform document: targets of every kind, the web-address rule,
// the limit and order, name trees (also damaged ones), bad input, and agreement with MuPDF's own
// reading of the annotations (mutool show).
#include "reader/LinkFixtures.h"
#include "support/TestHome.h"

#include "platform/pdfkit/PdfDocument.h"
#include "reader/PageLinkScan.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// Builds small PDFs, writes each to a temporary directory, opens it as a pdfkit::PdfDocument and
// compares the links PageLinkScan::getPdfLinks returns with the expected entries. Most tests go
// through scan(); the stop test and the mutool test open the document themselves, because one
// needs its own flag and the other the file's path. Annotations and name trees are written as raw
// PDF syntax, so damaged input is as easy to give as good input. The last test starts the external
// program mutool and fails if it cannot be run.
struct Scanned
{
    QList<PageLink> links;
    qint64 annotCount = 0;
};

// The counter gives each document of the run its own file name. A document that does not open is
// recorded as a failure and gives an empty result; ASSERT cannot be used here, since it needs a
// function that returns void. Pages are counted from 1.
Scanned scan(const std::string &bytes, int page = 1, int limit = PageLinkScan::kMaxLinks)
{
    static int counter = 0;
    const std::string path = makeTempDir("links") + "/doc" + std::to_string(++counter) + ".pdf";
    EXPECT_TRUE(PdfBuilder::writeFile(path, bytes));
    const auto doc = pdfkit::PdfDocument::open(QString::fromStdString(path));
    EXPECT_TRUE(doc);
    if (!doc)
        return {};
    // Never set, so the scan runs to its end.
    const PageLinkScan::StopFlag stop { false };
    const PageLinkScan::Result r = PageLinkScan::getPdfLinks(*doc, page, limit, stop);
    return { r.links, r.annotCount };
}

// The page counts from 1, while an integer in a PDF destination array counts from 0. The default
// rectangle is the one expected of a link built without a rectangle of its own.
PageLink pageEntry(int page, const QRectF &rect = { 10, 10, 100, 20 })
{
    return { PageLink::Type::ScrollTo, page, {}, rect };
}

// A web entry has page 0 and an address, a page entry a page and no address.
PageLink urlEntry(const QString &url, const QRectF &rect = { 10, 10, 100, 20 })
{
    return { PageLink::Type::LaunchURL, 0, url, rect };
}

// A name tree whose "Dests" root has kids two levels down, the leaf holding `name` -> page 3.
std::string twoLevelTree(LinkPdf &pdf, const std::string &name)
{
    // The leaf holds both forms a named destination can take: "alpha" leads straight to an array,
    // while `name` leads to a dictionary whose /D entry is the array. The lookup therefore has to
    // unwrap the second form to reach page 3.
    const int leaf = pdf.add("<< /Limits [(a) (z)] /Names [(alpha) [" + LinkPdf::pageRef(2) + " /Fit] ("
        + name + ") << /D [" + LinkPdf::pageRef(3) + " /Fit] >>] >>");
    const int middle = pdf.add("<< /Limits [(a) (z)] /Kids [" + PdfBuilder::ref(leaf) + "] >>");
    // Listed before the right kid in the root. Its Limits, 0 to 9, cannot hold a word, so the
    // lookup has to pass over it and go on to the next kid.
    const int other = pdf.add("<< /Limits [(0) (9)] /Names [(1) [" + LinkPdf::pageRef(2) + " /Fit]] >>");
    const int root = pdf.add("<< /Kids [" + PdfBuilder::ref(other) + " " + PdfBuilder::ref(middle) + "] >>");
    return "/Names << /Dests " + PdfBuilder::ref(root) + " >>";
}

} // namespace

TEST(PageLinkScan, TargetsOfEveryKind)
{
    struct Case
    {
        const char *why;
        std::string target;
        QList<PageLink> expected;
    };
    const std::string p2 = LinkPdf::pageRef(2);
    const Case cases[] = {
        { "a destination array names its page", "/Dest [" + p2 + " /XYZ 0 800 0]", { pageEntry(2) } },
        { "a GoTo action's array", "/A << /S /GoTo /D [" + LinkPdf::pageRef(3) + " /Fit] >>",
            { pageEntry(3) } },
        { "an integer first element is a zero-based page", "/Dest [1 /Fit]", { pageEntry(2) } },
        { "a bare www address becomes http", "/A << /S /URI /URI (www.example.org) >>",
            { urlEntry("http://www.example.org") } },
        { "https stays as written", "/A << /S /URI /URI (https://example.org/a?b=1) >>",
            { urlEntry("https://example.org/a?b=1") } },
        { "spaces get percent escapes", "/A << /S /URI /URI (http://example.org/a b) >>",
            { urlEntry("http://example.org/a%20b") } },
        { "file addresses are never offered", "/A << /S /URI /URI (file:///etc/passwd) >>", {} },
        { "mail addresses are not web addresses", "/A << /S /URI /URI (mailto:a@example.org) >>", {} },
        { "our own scheme from a document is dropped", "/A << /S /URI /URI (corvane://corvane/x) >>", {} },
        { "script addresses are dropped", "/A << /S /URI /URI (javascript:alert(1)) >>", {} },
        { "a relative address without www is dropped", "/A << /S /URI /URI (example.org/page) >>", {} },
        { "other actions go nowhere", "/A << /S /Launch /F (calc.exe) >>", {} },
        { "a destination naming a dictionary that is no page", "/Dest [<< /Type /Page >> /Fit]", {} },
        { "an integer page past the end", "/Dest [7 /Fit]", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new builder for each case, so that the objects of one document do not end up in the
        // next.
        LinkPdf pdf;
        EXPECT_EQ(scan(pdf.build(LinkPdf::link(c.target))).links, c.expected);
    }
}

TEST(PageLinkScan, RectanglesAreOrderedAndCutToWholePoints)
{
    LinkPdf pdf;
    // The corners come in the reverse order, which PDF allows; unordered, the width would be
    // -40.2. Origin and size are cut separately, so the far edge lands at 30 + 49 = 79 and not at
    // the 80 that cutting 80.2 would give.
    const Scanned s = scan(pdf.build(LinkPdf::link("/Dest [1 /Fit]", "60.7 80.2 20.5 30.9")));
    ASSERT_EQ(s.links.size(), 1);
    // origin (20.5, 30.9) -> (20, 30); size (40.2, 49.3) -> (40, 49)
    EXPECT_EQ(s.links[0].rect, QRectF(20, 30, 40, 49));
}

TEST(PageLinkScan, BadAnnotationsGiveNoLink)
{
    struct Case
    {
        const char *why;
        std::string annots;
    };
    const Case cases[] = {
        { "no Rect", "<< /Type /Annot /Subtype /Link /Dest [1 /Fit] >>" },
        { "a Rect of three numbers", "<< /Subtype /Link /Rect [1 2 3] /Dest [1 /Fit] >>" },
        { "a Rect with a name in it", "<< /Subtype /Link /Rect [1 2 /x 4] /Dest [1 /Fit] >>" },
        { "no Subtype", "<< /Rect [1 2 3 4] /Dest [1 /Fit] >>" },
        { "not a dictionary", "(Link) 42" },
        { "an empty destination array", LinkPdf::link("/Dest []") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        LinkPdf pdf;
        const Scanned s = scan(pdf.build(c.annots));
        EXPECT_TRUE(s.links.isEmpty());
        // A broken annotation is not counted among the other annotations either; it leaves no
        // trace in the result.
        EXPECT_EQ(s.annotCount, 0);
    }
}

TEST(PageLinkScan, ABadUriIsLoggedAndDropped)
{
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture anything
    // and the list has to be static. Being static, it outlives the test and is cleared before use.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    LinkPdf pdf;
    const Scanned s = scan(pdf.build(LinkPdf::link("/A << /S /URI /URI (http://[::1) >>") + " "
        + LinkPdf::link("/Dest [2 /Fit]", "0 0 5 5")));
    // The earlier handler is put back before the first ASSERT, because a failing ASSERT leaves the
    // test at once and would otherwise leave this handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(s.links.size(), 1) << "the good link after it is kept";
    // The integer 2 in the destination counts from 0, so it is page 3.
    EXPECT_EQ(s.links[0].pageNo, 3);
    EXPECT_TRUE(messages.contains(QStringLiteral("annotationLinkTarget Bad URI 'http://[::1'")))
        << messages.join('\n').toStdString();
}

TEST(PageLinkScan, NamedDestinations)
{
    struct Case
    {
        const char *why;
        // Adds the objects a case needs to its own document and returns the entry for the catalog
        // that points to them.
        std::function<std::string(LinkPdf &)> catalog;
        std::string target;
        QList<PageLink> expected;
    };
    const Case cases[] = {
        { "a string two levels down a name tree", [](LinkPdf &p) { return twoLevelTree(p, "chapter"); },
            "/Dest (chapter)", { pageEntry(3) } },
        { "a GoTo string through the same tree", [](LinkPdf &p) { return twoLevelTree(p, "chapter"); },
            "/A << /S /GoTo /D (chapter) >>", { pageEntry(3) } },
        { "a name missing from the tree", [](LinkPdf &p) { return twoLevelTree(p, "chapter"); },
            "/Dest (nowhere)", {} },
        { "a name outside a leaf's Limits is not looked for there",
            [](LinkPdf &p) {
                // The leaf does hold "chapter", but the word sorts before "m", so it lies outside
                // the Limits and the leaf's names are not searched.
                const int leaf
                    = p.add("<< /Limits [(m) (n)] /Names [(chapter) [" + LinkPdf::pageRef(2) + " /Fit]] >>");
                return "/Names << /Dests " + PdfBuilder::ref(leaf) + " >>";
            },
            "/Dest (chapter)", {} },
        { "a name in the catalog's Dests dictionary",
            [](LinkPdf &) { return "/Dests << /intro << /D [" + LinkPdf::pageRef(2) + " /Fit] >> >>"; },
            "/Dest /intro", { pageEntry(2) } },
        { "a cyclic Kids chain ends with no target",
            [](LinkPdf &p) {
                // Both object numbers are reserved before either object is written, so that each
                // can name the other as its kid.
                const int a = p.reserve(), b = p.reserve();
                p.set(a, "<< /Kids [" + PdfBuilder::ref(b) + "] >>");
                p.set(b, "<< /Kids [" + PdfBuilder::ref(a) + "] >>");
                return "/Names << /Dests " + PdfBuilder::ref(a) + " >>";
            },
            "/Dest (chapter)", {} },
        { "a node that is its own kid",
            [](LinkPdf &p) {
                const int a = p.reserve();
                // Listing itself twice makes an unguarded walk double its visits at each level, so
                // a limit on depth alone could still take very long: 30 levels already mean about
                // a billion visits.
                p.set(a, "<< /Kids [" + PdfBuilder::ref(a) + " " + PdfBuilder::ref(a) + "] >>");
                return "/Names << /Dests " + PdfBuilder::ref(a) + " >>";
            },
            "/Dest (chapter)", {} },
        { "a tree deeper than any real one ends with no target",
            [](LinkPdf &p) {
                int node = p.add("<< /Names [(chapter) [" + LinkPdf::pageRef(2) + " /Fit]] >>");
                // Puts 200 nodes above a leaf that holds a good target, so the empty result shows
                // that the walk gave up on the way down, not that the name was missing.
                for (int i = 0; i < 200; ++i)
                    node = p.add("<< /Kids [" + PdfBuilder::ref(node) + "] >>");
                return "/Names << /Dests " + PdfBuilder::ref(node) + " >>";
            },
            "/Dest (chapter)", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        LinkPdf pdf;
        // Has to run before build, because it adds to `pdf` the objects that the catalog entry
        // refers to.
        const std::string catalog = c.catalog(pdf);
        EXPECT_EQ(scan(pdf.build(LinkPdf::link(c.target), catalog)).links, c.expected);
    }
}

TEST(PageLinkScan, AtMostTheLimitInReverseOrder)
{
    const Scanned s = scan(PdfBuilder::linkDocument(2, 150));
    ASSERT_EQ(s.links.size(), 100);
    // The last annotation (149, odd: a web address) comes first; the 100th entry is annotation 50.
    EXPECT_EQ(s.links.first().url, "https://example.org/1/149");
    EXPECT_EQ(s.links.last().pageNo, 2);
    // The 50 links beyond the limit are not reported as other annotations.
    EXPECT_EQ(s.annotCount, 0);
}

TEST(PageLinkScan, OtherAnnotationsAreCountedNotListed)
{
    LinkPdf pdf;
    const Scanned s = scan(pdf.build("<< /Subtype /Text /Rect [1 1 20 20] /Contents (note) >> "
                                     "<< /Subtype /Highlight /Rect [1 1 20 20] >> "
        + LinkPdf::link("/Dest [0 /Fit]")));
    // The text note and the highlight are counted; the link is listed instead and does not add to
    // the count.
    EXPECT_EQ(s.annotCount, 2);
    EXPECT_EQ(s.links, QList<PageLink> { pageEntry(1) });
}

TEST(PageLinkScan, AStopSetBeforehandReadsNothing)
{
    const std::string path = makeTempDir("links") + "/stop.pdf";
    ASSERT_TRUE(PdfBuilder::writeFile(path, PdfBuilder::linkDocument(1, 20)));
    const auto doc = pdfkit::PdfDocument::open(QString::fromStdString(path));
    ASSERT_TRUE(doc);
    // Set before the call, so the scan has to look at the flag before it lists anything. The page
    // has links to find, so an empty list is due to the flag.
    const PageLinkScan::StopFlag stop { true };
    EXPECT_TRUE(PageLinkScan::getPdfLinks(*doc, 1, 100, stop).links.isEmpty());
}

// Our entries against MuPDF's reading of the same annotations: each link's rectangle and address
// as `mutool show` prints them.
TEST(PageLinkScan, EntriesAgreeWithMutool)
{
    const std::string path = makeTempDir("links") + "/mutool.pdf";
    ASSERT_TRUE(PdfBuilder::writeFile(path, PdfBuilder::linkDocument(2, 12)));
    const auto doc = pdfkit::PdfDocument::open(QString::fromStdString(path));
    ASSERT_TRUE(doc);
    const PageLinkScan::StopFlag stop { false };
    // Page 2 is used so that the page links lead to another page, page 1.
    const QList<PageLink> links = PageLinkScan::getPdfLinks(*doc, 2, 100, stop).links;
    ASSERT_EQ(links.size(), 12);

    // With -g mutool prints each object on a single line, so the 12 annotations can be matched to
    // 12 lines of output.
    QStringList args { "show", "-g", QString::fromStdString(path) };
    // mutool's object paths count array elements from 1, not from 0.
    for (int i = 1; i <= 12; ++i)
        args << QStringLiteral("pages/2/Annots/%1").arg(i);
    QProcess mutool;
    mutool.start("mutool", args);
    // Also false when the program cannot be started, so a machine without mutool stops here and
    // not at the parsing below.
    ASSERT_TRUE(mutool.waitForFinished(30000));
    const QStringList lines
        = QString::fromUtf8(mutool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12) << mutool.readAllStandardError().toStdString();
    const QRegularExpression rectRe(R"(/Rect\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
    const QRegularExpression uriRe(R"(/URI\s*\(([^)]*)\))");
    // Captures the object number of the page reference; the generation has to be 0.
    const QRegularExpression destRe(R"(/Dest\s*\[\s*(\d+)\s+0\s+R)");
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        // Our list runs in the reverse order of "Annots".
        const PageLink &ours = links[11 - i];
        const QRegularExpressionMatch rect = rectRe.match(lines[i]);
        ASSERT_TRUE(rect.hasMatch());
        const QRectF theirs(QPointF(rect.captured(1).toDouble(), rect.captured(2).toDouble()),
            QPointF(rect.captured(3).toDouble(), rect.captured(4).toDouble()));
        // normalized() orders the corners mutool prints, as the scan does with its own.
        EXPECT_EQ(ours.rect, theirs.normalized());
        // A link has either an address or a destination, so a line without /URI has to have a
        // /Dest.
        if (const QRegularExpressionMatch uri = uriRe.match(lines[i]); uri.hasMatch()) {
            EXPECT_EQ(ours.url, uri.captured(1));
        } else {
            const QRegularExpressionMatch dest = destRe.match(lines[i]);
            ASSERT_TRUE(dest.hasMatch());
            // linkDocument jumps from page 2 to page 1, whose dictionary is object 2.
            EXPECT_EQ(dest.captured(1).toInt(), 2);
            EXPECT_EQ(ours.pageNo, 1);
        }
    }
}
