// A generated book of about 1,000 screen pages (50 spine files at 1000 x 700):
//   BookCount:  counted through the EPUB document until its ranges are complete (a pass thread,
//               a hidden page view a file), against one bare hidden web view loading the same
//               files plainly through our scheme and reading each scroll width; at most 1.5x.
//   BookReopen: the same book opened again with the same layout (a cache hit) until its ranges
//               are complete, against reading and decoding its row with SQLite's C API; at most 3x.
#include "bench/AgainstReference.h"
#include "bench/SqliteRows.h"
#include "bench/WebBenchRun.h"
#include "bench/epub/EpubBenchLoads.h"
#include "epub/EPubDocument.h"
#include "epub/EpubRangeCache.h"
#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "platform/store/Context.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kFiles = 50;
// The page size for both sides of the count. The query in BM_BookReopen repeats it as the literals
// 1000.0 and 700.0, so a change here must be made there too, or no row is found.
const QSizeF kSize(1000, 700);

// Creates the parent folders first, since opening a QFile for writing does not. The section from 0
// to -2 is the path without its last part: "a/OEBPS/c0.xhtml" gives "a/OEBPS".
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// An unpacked EPUB on disk: container.xml names the package file, whose manifest and spine name
// the chapters. `folder` is initialised from `dir` and must stay declared after it. `files` holds
// the chapters alone, in spine order, for the bare loads.
struct Book
{
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("book"));
    QStringList files;
    Book()
    {
        writeFile(folder + "/META-INF/container.xml",
            "<?xml version=\"1.0\"?><container version=\"1.0\" "
            "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            "full-path=\"OEBPS/content.opf\" "
            "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
        // The manifest starts with the table of contents, because the spine's toc attribute refers
        // to the id "ncx".
        QByteArray manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
        QByteArray spine;
        // One body of 200 paragraphs serves all the chapters, which differ only in their titles,
        // so every file costs about the same to lay out.
        QByteArray body;
        for (int i = 0; i < 200; ++i)
            body += "<p>Paragraph " + QByteArray::number(i)
                + ": the river runs past the old mill and the town beyond it, under the bridge and on to the "
                  "sea, as it did when the first houses stood on its banks.</p>\n";
        // Each pass keeps the manifest item, the spine entry and the file name in step: for f = 3
        // they are id "c3" with href "c3.xhtml", idref "c3" and OEBPS/c3.xhtml. The href is
        // relative to the package file, which lies in OEBPS too.
        for (int f = 0; f < kFiles; ++f) {
            const QByteArray n = QByteArray::number(f);
            manifest
                += "<item id=\"c" + n + "\" href=\"c" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"c" + n + "\"/>";
            const QString path = folder + "/OEBPS/c" + QString::number(f) + ".xhtml";
            writeFile(path,
                "<?xml version='1.0' encoding='utf-8'?><html "
                "xmlns='http://www.w3.org/1999/xhtml'><head><title>"
                    + n + "</title></head><body>" + body + "</body></html>");
            files << path;
        }
        // Written after the loop, when the manifest and the spine are complete.
        writeFile(folder + "/OEBPS/content.opf",
            "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
            "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Long"
            "</dc:title><dc:identifier id=\"id\">bench</dc:identifier></metadata><manifest>"
                + manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>");
        writeFile(folder + "/OEBPS/toc.ncx",
            "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
            "<head/><docTitle><text>Long</text></docTitle><navMap><navPoint id=\"n\" "
            "playOrder=\"1\"><navLabel>"
            "<text>1</text></navLabel><content src=\"c0.xhtml\"/></navPoint></navMap></ncx>");
    }
};

// Loads every file in one bare hidden view and reads its scroll width.
int bareCount(const Book &book)
{
    // One view is used for all the files, so the reference pays for a single view and then for the
    // plain loads.
    ui::WebView view;
    view.showOffScreen(kSize);
    int pages = 0;
    for (const QString &path : book.files) {
        vlbench::loadBarePage(view, path, book.folder);
        bool answered = false;
        // call() wants a function, so the number's own valueOf is named to get the width back. The
        // answer arrives later in the callback, which writes to locals of this pass.
        view.call(QStringLiteral("document.documentElement.scrollWidth.valueOf"), {}, [&](const QString &w) {
            // The division is cut to whole pages: a width of 1000 gives 1, and 2500 would give 2.
            pages += int(w.toDouble() / kSize.width());
            answered = true;
        });
        // Waiting here keeps `answered` alive until the callback has run, and keeps the next load
        // from replacing the page before it has answered.
        vlbench::waitForPage([&] { return answered; });
    }
    return pages;
}

// Takes the end of the last range as the total, which relies on the ranges following one another:
// a last range at 980 with length 20 gives 1000. No ranges give 0.
int rangeTotal(const EPubDocument &doc)
{
    const auto &ranges = doc.pageRangeLst();
    return ranges.isEmpty() ? 0 : ranges.last().location + ranges.last().length;
}

void BM_BookCount(benchmark::State &state)
{
    Book &book = vlbench::keptForTheRun<Book>();
    int pages = 0;
    vlbench::againstReference(
        state,
        [&] {
            auto doc = EPubDocument::initWithFilename(book.folder, nullptr); // no record: never cached
            doc->refreshPages(kSize, 100, QString(), 0, 0);
            // Counting goes on after refreshPages returns, so the benchmark waits for the ranges
            // to be complete, for up to 600,000 ms, ten minutes.
            vlbench::waitForPage([&] { return doc->pageRangeOK(); }, 600000);
            pages = rangeTotal(*doc);
        },
        [&] { bareCount(book); }, "bare_loads_ms");
    state.counters["pages"] = pages;
    // The verdict reads the counter that againstReference has set, so it must come after that
    // call.
    std::printf("counting at most 1.5 times the bare loads: %s\n",
        state.counters["ratio"] <= 1.5 ? "holds" : "DOES NOT HOLD");
}

// A store of its own with one book record, under whose md5 the ranges are looked up. `services`
// needs `dir` before it, and `book` comes last so that the record is released before the store it
// came from.
struct Store
{
    QTemporaryDir dir;
    AppStoreServices services { dir.filePath(QStringLiteral("store")) };
    std::shared_ptr<CvBook> book;
    Store()
    {
        // The store is made current before the record is saved, as savedb() is given no store to
        // work on.
        AppStoreServices::setCurrent(&services);
        auto context = services.managedObjectContext();
        book = store::recordCast<CvBook>(context->insertNewObject(QStringLiteral("Book")));
        book->setMd5(QStringLiteral("0123456789abcdef0123456789abcdef"));
        book->setFile(QStringLiteral("long.epub"));
        CvModelTool::sharedInstance()->savedb();
    }
    // The body runs before the members are destroyed, so the current store is cleared while
    // `services` still exists.
    ~Store() { AppStoreServices::setCurrent(nullptr); }
};

void BM_BookReopen(benchmark::State &state)
{
    Book &book = vlbench::keptForTheRun<Book>();
    Store &store = vlbench::keptForTheRun<Store>();
    {
        // An untimed first count with the book's record puts its ranges in the cache. Without it
        // the timed part would have nothing to hit.
        auto doc = EPubDocument::initWithFilename(book.folder, store.book);
        doc->refreshPages(kSize, 100, QString(), 0, 0);
        vlbench::waitForPage([&] { return doc->pageRangeOK(); }, 600000);
    }
    sqlite3 *db = nullptr;
    // The reference reads the store's file over its own read-only connection, so none of the app's
    // store code is in its time.
    sqlite3_open_v2(store.services.storePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // The literals must match the layout passed to refreshPages: 1000 x 700, size 100, empty font
    // name. ?1 stands twice but is bound once. If nothing matches, `decoded` stays 0, which shows
    // up in the "ranges" counter.
    sqlite3_prepare_v2(db,
        "SELECT rangedata FROM e_EpubRange WHERE (bookmd5 = ?1 OR bookmd5 = ?1) AND viewwidth = 1000.0 AND "
        "viewheight = 700.0 AND fontsize = 100.0 AND fontname = '' AND version = 1.7 LIMIT 1",
        -1, &stmt, nullptr);
    const QByteArray md5 = store.book->md5().toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, so the binding does not depend
    // on `md5`.
    sqlite3_bind_text(stmt, 1, md5.constData(), int(md5.size()), SQLITE_TRANSIENT);
    int pages = 0;
    size_t decoded = 0;
    // The reader has the book open (its package read) before it lays the pages out.
    std::unique_ptr<EPubDocument> doc;
    vlbench::againstReference(
        state,
        [&] {
            // There is no wait here on purpose: on a cache hit the ranges are complete when
            // refreshPages returns. A "pages" counter of -1 therefore means the cache was missed.
            doc->refreshPages(kSize, 100, QString(), 0, 0);
            pages = doc->pageRangeOK() ? rangeTotal(*doc) : -1;
        },
        [&] {
            decoded = 0;
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                // The blob is copied into the byte array, as SQLite's pointer is valid only until
                // the statement is stepped or reset.
                const QByteArray blob(
                    static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
                // A blob that cannot be decoded counts as an empty list, so `decoded` is 0 then as
                // well.
                decoded = EpubRangeCache::decode(blob).value_or(QList<EpubPageRange>()).size();
            }
            // Puts the statement back to its start for the next round. The bound md5 survives a
            // reset, so it need not be bound again.
            sqlite3_reset(stmt);
        },
        "sqlite_row_ms", [&] { doc = EPubDocument::initWithFilename(book.folder, store.book); });
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["pages"] = pages;
    state.counters["ranges"] = double(decoded);
    std::printf("a cache hit at most 3 times reading its row: %s\n",
        state.counters["ratio"] <= 3 ? "holds" : "DOES NOT HOLD");
}

} // namespace

BENCHMARK(BM_BookCount)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookReopen)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
