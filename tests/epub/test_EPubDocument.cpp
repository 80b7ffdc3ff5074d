// An open EPUB book counted per layout: the ranges tile the book's screen pages as fresh views count
// them, the store keeps them (read back with sqlite3) and serves them again under the cache's key,
// a recount replaces what no longer fits, and stopping lets nothing in afterwards.
#include "epub/EPubDocument.h"
#include "epub/EPubWebView.h"
#include "epub/EpubPackageHandle.h"
#include "epub/PassBook.h"
#include "model/CvBook.h"
#include "model/CvEpubRange.h"
#include "model/ModelTestSupport.h"
#include "platform/store/Context.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two hashes of different length for one book, 32 and 64 digits, so a stored key shows at once
// which of them was used.
const QString kShort = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kLong = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString kRiver = QStringLiteral(
    "The river runs past the old mill and the town beyond it, under the bridge and on to the sea, as it "
    "did when the first houses stood on its banks.");

// Linear chapters first, then the cover: positions 0..2 are the chapters, 3 the cover.
std::vector<passbook::Chapter> countedChapters()
{
    return { { QStringLiteral("chapter1.xhtml"), kRiver, 40 },
        { QStringLiteral("chapter two.xhtml"), kRiver, 1 },
        { QStringLiteral("chapter3.xhtml"), kRiver, 25 } };
}

// Counts finished loads whatever their flag says, so a wait on it also ends when a load fails.
class PageCounter : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool) override { ++loads; }
    int loads = 0;
};

// What a fresh hidden view of `size` counts for the file.
unsigned freshCount(const QString &folder, const QString &file, const QSizeF &size, int type)
{
    PageCounter counter;
    auto view = std::make_shared<EPubWebView>(QRectF(QPointF(), size));
    // The font size is fixed here, so the result can only be compared with a document refreshed at
    // 120 and at the same view size.
    view->setFontSize(120);
    view->setBookFolder(folder);
    view->setControllerThatObserves(&counter);
    view->loadUrl(file, type);
    EXPECT_TRUE(vltest::waitUntil([&] { return counter.loads == 1; }, 60000));
    // The observer is a local of this function. It is taken off before returning, so that no late
    // call can reach it should something still hold the view.
    view->setControllerThatObserves(nullptr);
    return view->pageCount();
}

// Reads the store's file from outside the process, so a test sees what was really saved and not
// what the context holds in memory. The output is trimmed because the tool ends it with a line
// break.
QString sqlite3(const QString &store, const QString &query)
{
    const vltest::ToolRun run = vltest::runOutsideTool(QStringLiteral("sqlite3"), { store, query });
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return run.out.trimmed();
}

class EPubDocumentTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("book"));
        ASSERT_TRUE(passbook::writeFolder(m_folder, passbook::files(countedChapters())));
    }
    std::shared_ptr<CvBook> book(const QString &md5, const QString &md5long = {})
    {
        QVariantMap values { { "md5", md5 }, { "file", "book.epub" } };
        // Null and empty differ here: a null long hash leaves the field unset, an empty one would
        // be stored.
        if (!md5long.isNull())
            values.insert("md5long", md5long);
        return store::recordCast<CvBook>(insert(QStringLiteral("Book"), values));
    }
    std::unique_ptr<EPubDocument> open(const std::shared_ptr<CvBook> &record)
    {
        auto doc = EPubDocument::initWithFilename(m_folder, record);
        // An ASSERT needs a function returning void, so this only records the failure and still
        // hands back the null pointer.
        EXPECT_TRUE(doc);
        return doc;
    }
    bool counted(EPubDocument &doc)
    {
        return vltest::waitUntil([&] { return doc.pageRangeOK(); }, 120000);
    }
    // Writes a cache record by hand, with any key and any bytes, so that tests can offer the
    // document records it would not write itself. The save at the end puts it in the store before
    // a document is opened.
    void storeRecord(const QString &md5, QSizeF size, double fontSize, const QString &fontName,
        double version, const QByteArray &ranges)
    {
        auto r = store::recordCast<CvEpubRange>(main()->insertNewObject(QStringLiteral("EpubRange")));
        r->setBookmd5(md5);
        r->setViewwidth(size.width());
        r->setViewheight(size.height());
        r->setFontsize(fontSize);
        r->setFontname(fontName);
        r->setVersion(version);
        r->setRangedata(ranges);
        ASSERT_TRUE(tool()->savedb());
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

} // namespace

TEST_F(EPubDocumentTest, TheRangesTileTheBookAsFreshViewsCountItAndAreStored)
{
    const auto entries = passbook::files(countedChapters());
    // An outside checker looks at the sample book first, so that a wrong count further down is not
    // blamed on a malformed book.
    const vltest::ToolRun check = passbook::epubcheck(m_dir.filePath(QStringLiteral("book.epub")), entries);
    EXPECT_TRUE(check.ok()) << check.out.toStdString() << check.err.toStdString();

    auto doc = open(book(kShort, kLong));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 4);
    doc->refreshPages(QSizeF(1000, 700), 120, QString(), 30, 0);
    // The store holds no record yet, so the call cannot answer at once; the counting goes on while
    // `counted` waits.
    EXPECT_FALSE(doc->pageRangeOK());
    ASSERT_TRUE(counted(*doc));
    const QList<EpubPageRange> ranges = doc->pageRangeLst();
    ASSERT_EQ(ranges.size(), 4);
    // The running sum of lengths, which is where the next range has to start. Lengths 3, 1, 2, 1
    // would give the starts 0, 3, 4, 6.
    int next = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ranges[i].location, next);
        const QString url = doc->getPageUrl(i);
        // The last argument is the file's type: the comparison gives 1 for the cover and 0 for a
        // chapter, and the fresh view must load it the same way to get the same count.
        EXPECT_EQ(unsigned(ranges[i].length),
            freshCount(m_folder, url, QSizeF(1000, 700), url == doc->getCoverUrl()));
        next += ranges[i].length;
    }
    EXPECT_GT(ranges[0].length, 1) << "the long chapter takes several screen pages";
    EXPECT_EQ(ranges[1].length, 1);
    EXPECT_EQ(doc->webView(), nullptr) << "the counting view is closed";

    // The record is keyed by the long hash although the book has both. `quote` tells an empty font
    // name from a missing one: the null name passed above is stored as '' and not as NULL.
    EXPECT_EQ(sqlite3(m_services->storePath(),
                  QStringLiteral("SELECT bookmd5, viewwidth, viewheight, fontsize, quote(fontname), version, "
                                 "length(rangedata) > 0 FROM e_EpubRange")),
        kLong + QStringLiteral("|1000.0|700.0|120.0|''|1.7|1"));
    // The blob is fetched as hex because raw bytes would not survive the tool's text output and
    // the trimming.
    const QByteArray stored = QByteArray::fromHex(
        sqlite3(m_services->storePath(), QStringLiteral("SELECT hex(rangedata) FROM e_EpubRange"))
            .toLatin1());
    EXPECT_EQ(EpubRangeCache::decode(stored), ranges);
}

TEST_F(EPubDocumentTest, TheCacheServesItsKeyAtOnceAndNothingElse)
{
    // `four` tiles seven screen pages without a hole. `three` tiles too but covers one file less
    // than the book has. `gap` ends its first range at 3 and starts the next at 4, so screen page
    // 3 belongs to no file.
    const QByteArray four = EpubRangeCache::encode({ { 0, 3 }, { 3, 1 }, { 4, 2 }, { 6, 1 } });
    const QByteArray three = EpubRangeCache::encode({ { 0, 3 }, { 3, 1 }, { 4, 2 } });
    const QByteArray gap = EpubRangeCache::encode({ { 0, 3 }, { 4, 1 }, { 5, 2 }, { 7, 1 } });
    struct Case
    {
        const char *why;
        QString recordMd5;
        double recordFontSize;
        double version;
        QByteArray ranges;
        QString bookMd5;
        QString bookMd5long; // null: none
        int fontSize;
        qreal margin;
        bool hit;
    };
    // Each row that misses differs from the first in one value only, so a wrong hit points to the
    // part of the key or the check that let it through.
    const Case cases[] = {
        { "the same layout", kLong, 120, 1.7, four, kShort, kLong, 120, 0, true },
        { "only the margin changed", kLong, 120, 1.7, four, kShort, kLong, 120, 55, true },
        { "stored under the long hash, the book's md5 the short one", kLong, 120, 1.7, four, kShort, kLong,
            120, 0, true },
        { "stored under the short hash, the book known by its long one", kShort, 120, 1.7, four, kShort,
            kLong, 120, 0, true },
        { "another book", QStringLiteral("ffff"), 120, 1.7, four, kShort, kLong, 120, 0, false },
        { "another font size", kLong, 130, 1.7, four, kShort, kLong, 120, 0, false },
        { "the layout version stored as a whole number", kLong, 120, 1, four, kShort, kLong, 120, 0, false },
        { "a record for a package of one page less", kLong, 120, 1.7, three, kShort, kLong, 120, 0, false },
        { "ranges with a gap", kLong, 120, 1.7, gap, kShort, kLong, 120, 0, false },
        { "a blob that is no archive", kLong, 120, 1.7, QByteArray("not ranges"), kShort, kLong, 120, 0,
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The record of the row before has to go, or it could answer for this one. The deletions
        // are saved together with the new record.
        for (const auto &old : main()->fetchObjects(store::FetchRequest(QStringLiteral("EpubRange"))))
            main()->deleteObject(old);
        storeRecord(c.recordMd5, QSizeF(800, 600), c.recordFontSize, QStringLiteral("Georgia|1.1"), c.version,
            c.ranges);
        auto doc = open(book(c.bookMd5, c.bookMd5long));
        ASSERT_TRUE(doc);
        doc->refreshPages(QSizeF(800, 600), c.fontSize, QStringLiteral("Georgia|1.1"), c.margin, 10);
        // Read straight after the call, with no waiting in between: a hit has to be complete when
        // `refreshPages` returns.
        EXPECT_EQ(doc->pageRangeOK(), c.hit);
        if (c.hit) {
            EXPECT_EQ(doc->pageRangeLst(), *EpubRangeCache::decode(c.ranges));
            EXPECT_EQ(doc->webView(), nullptr) << "no file is loaded";
        } else {
            EXPECT_TRUE(doc->pageRangeLst().isEmpty());
        }
        // A row that missed has started to count. It is stopped here so that it cannot add a
        // record while the next row sets up its own.
        doc->stopRefresh();
    }
}

TEST_F(EPubDocumentTest, ARecountReplacesACorruptRecordAndOnlyTheLatestLayoutIsKept)
{
    // Stored under just the key the second refresh asks for, 500 by 700 at 120 with an empty font
    // name, so the document finds it and has to reject its bytes.
    storeRecord(kLong, QSizeF(500, 700), 120, QStringLiteral(""), 1.7, QByteArray("\xd9\xd9\xf7 broken"));
    auto doc = open(book(kShort, kLong));
    ASSERT_TRUE(doc);
    // Loads asked for by the first call never reach the second's list.
    doc->refreshPages(QSizeF(1000, 700), 120, QString(), 0, 0);
    // Waits until a file is really loading; otherwise the second call would have nothing to
    // interrupt.
    ASSERT_TRUE(vltest::waitUntil([&] { return doc->webView() && doc->webView()->inLoading(); }, 30000));
    doc->refreshPages(QSizeF(500, 700), 120, QString(), 0, 0);
    ASSERT_TRUE(counted(*doc));
    const QList<EpubPageRange> ranges = doc->pageRangeLst();
    ASSERT_EQ(ranges.size(), 4);
    EXPECT_EQ(unsigned(ranges[0].length), freshCount(m_folder, doc->getPageUrl(0), QSizeF(500, 700), 0));
    // The end of the last range equals the sum of all lengths only if no range of the abandoned
    // first layout is mixed in.
    EXPECT_EQ(ranges[3].location + ranges[3].length,
        ranges[0].length + ranges[1].length + ranges[2].length + ranges[3].length);
    // One row with width 500 shows two things: the broken record was replaced, not joined by a
    // second, and the interrupted layout of width 1000 left none.
    EXPECT_EQ(sqlite3(m_services->storePath(), QStringLiteral("SELECT count(*), viewwidth FROM e_EpubRange")),
        QStringLiteral("1|500.0"));

    // A new document on a book fetched from the store, so the ranges can only come from the saved
    // record and not from the first document's memory.
    auto again = open(tool()->getBookFromMd5(kShort));
    again->refreshPages(QSizeF(500, 700), 120, QString(), 0, 10);
    ASSERT_TRUE(again->pageRangeOK()) << "the recount is cached";
    EXPECT_EQ(again->pageRangeLst(), ranges);
}

TEST_F(EPubDocumentTest, StoppingEndsCountingAtOnceAndLetsNothingIn)
{
    auto doc = open(book(kShort));
    ASSERT_TRUE(doc);
    doc->refreshPages(QSizeF(1000, 700), 120, QString(), 0, 0);
    ASSERT_TRUE(vltest::waitUntil([&] { return doc->webView() && doc->webView()->inLoading(); }, 30000));
    QElapsedTimer timer;
    timer.start();
    doc->stopRefresh();
    EXPECT_LT(timer.elapsed(), 1500) << "stopping waits about a second at most";
    EXPECT_FALSE(doc->pageRangeOK());
    bool later = false;
    // Keeps the event loop running for a while after the stop, so that anything still queued has
    // its chance to arrive. Without this the empty list below would prove little.
    QTimer::singleShot(1500, [&] { later = true; });
    ASSERT_TRUE(vltest::waitUntil([&] { return later; }, 5000));
    EXPECT_TRUE(doc->pageRangeLst().isEmpty());
    EXPECT_EQ(doc->webView(), nullptr);
    EXPECT_EQ(sqlite3(m_services->storePath(), QStringLiteral("SELECT count(*) FROM e_EpubRange")),
        QStringLiteral("0"));
}

TEST_F(EPubDocumentTest, AFileThatFailsStillCountsButTheBookIsNotCached)
{
    // Removed after the folder was written, so the package still lists the chapter at position 1
    // and only its loading fails.
    ASSERT_TRUE(QFile::remove(m_folder + QStringLiteral("/OEBPS/chapter two.xhtml")));
    auto doc = open(book(kShort));
    ASSERT_TRUE(doc);
    doc->refreshPages(QSizeF(1000, 700), 120, QString(), 0, 0);
    ASSERT_TRUE(counted(*doc));
    ASSERT_EQ(doc->pageRangeLst().size(), 4);
    // The failed file keeps its place with length 0, so positions still match the package. With
    // lengths 3, 0, 2 the starts would be 0, 3, 3: the third file begins where the first one ends.
    EXPECT_EQ(doc->pageRangeLst()[1].length, 0);
    EXPECT_EQ(doc->pageRangeLst()[2].location, doc->pageRangeLst()[0].length);
    EXPECT_EQ(sqlite3(m_services->storePath(), QStringLiteral("SELECT count(*) FROM e_EpubRange")),
        QStringLiteral("0"));
}

TEST_F(EPubDocumentTest, PagesTranslateAndAddressesResolve)
{
    auto doc = open(book(kShort));
    ASSERT_TRUE(doc);
    // The package lists the cover first, at 0, but it is read last, at 3. The chapters each move
    // up by one, so memory page 0 is stored page 1.
    EXPECT_EQ(doc->transPageToMem(0), 3) << "the non-linear cover is read after every linear page";
    EXPECT_EQ(doc->transPageToDB(3), 0);
    EXPECT_EQ(doc->transPageToDB(0), 1);
    EXPECT_EQ(doc->getPageUrl(1), m_folder + QStringLiteral("/OEBPS/chapter two.xhtml"));
    EXPECT_EQ(doc->getCoverUrl(), m_folder + QStringLiteral("/OEBPS/cover.xhtml"));
    EXPECT_EQ(doc->findUrlIndex(QStringLiteral("chapter3.xhtml")), 2);
    EXPECT_EQ(doc->getTOC().size(), 3u);
    EXPECT_TRUE(doc->getSourceUrl().isNull());

    // An escape that is no UTF-8 leaves the href as stored.
    const QString bad = m_dir.filePath(QStringLiteral("bad"));
    auto chapters = countedChapters();
    // The character 0xFF in Latin-1 is written to the package as its two UTF-8 bytes, %C3%BF. The
    // loop below turns that into a lone %FF, a byte that occurs nowhere in valid UTF-8.
    chapters[1].file = QString::fromLatin1("chapter\xff.xhtml");
    auto entries = passbook::files(chapters);
    for (auto &e : entries) {
        if (e.name == "OEBPS/content.opf")
            e.data.replace("chapter%C3%BF.xhtml", "chapter%FF.xhtml");
    }
    ASSERT_TRUE(passbook::writeFolder(bad, entries));
    auto badDoc = EPubDocument::initWithFilename(bad, nullptr);
    ASSERT_TRUE(badDoc);
    // Two answers for one bad href: the document falls back to the text as stored, while the
    // strict form gives null.
    EXPECT_EQ(badDoc->getPageUrl(1), bad + QStringLiteral("/OEBPS/chapter%FF.xhtml"));
    EXPECT_TRUE(EpubPackageHandle::open(bad)->pageUrl(1, true).isNull()) << "the search's strict form";

    EXPECT_FALSE(EPubDocument::initWithFilename(m_dir.filePath(QStringLiteral("nothing")), nullptr));
    // This folder exists but holds no META-INF, which lies beside it, so being a folder is not
    // enough to open as a book.
    EXPECT_FALSE(EPubDocument::initWithFilename(m_folder + QStringLiteral("/OEBPS"), nullptr));
}
