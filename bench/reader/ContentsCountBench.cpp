// The contents pane's note counts: every row of a 2,000-entry contents (two entries a page over a
// 1,000-page book, all at the top level, so every entry is a row) counted with the reader's own
// one-pass call, over 20,000 notes of one notebook on that book (twenty a page), against the same
// counts by one SQL statement on the same store file through the SQLite C API: the notes grouped
// by page, each page's notes given to the last row at or before it. "sqlite_ms" is the reference
// and "ratio" ours over it. Goal: ratio within 2. The row-by-row call the pane used before (one
// range query per row) is timed once beside them ("per_row_ms").
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/View.h"
#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookViewController.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

constexpr int kPages = 1000;
constexpr int kEntries = 2000;
constexpr int kNotes = 20000;
const QString kBook = QString(32, QLatin1Char('b'));
const QString kTopic = QStringLiteral("T");

QGuiApplication &application()
{
    return vlbench::guiApplicationInTemporaryHome("bench_contents");
}

int entryPage(int entry)
{
    return 1 + entry / 2;
}

// kPages empty pages with a flat outline of kEntries entries, entry i on entryPage(i).
std::string outlinedBook()
{
    vltest::PdfBuilder pdf;
    const int tree = pdf.reserve();
    std::vector<int> pages;
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
        pages.push_back(pdf.add(
            "<< /Type /Page /Parent " + vltest::PdfBuilder::ref(tree) + " /MediaBox [0 0 400 600] >>"));
        kids += vltest::PdfBuilder::ref(pages.back()) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    const int root = pdf.reserve();
    std::vector<int> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back(pdf.reserve());
    for (int i = 0; i < kEntries; ++i) {
        std::string body = "<< /Title (Section " + std::to_string(i) + ") /Parent "
            + vltest::PdfBuilder::ref(root) + " /Dest ["
            + vltest::PdfBuilder::ref(pages[size_t(entryPage(i) - 1)]) + " /Fit]";
        if (i > 0)
            body += " /Prev " + vltest::PdfBuilder::ref(entries[size_t(i - 1)]);
        if (i + 1 < kEntries)
            body += " /Next " + vltest::PdfBuilder::ref(entries[size_t(i + 1)]);
        pdf.set(entries[size_t(i)], body + " >>");
    }
    pdf.set(root,
        "<< /Type /Outlines /First " + vltest::PdfBuilder::ref(entries.front()) + " /Last "
            + vltest::PdfBuilder::ref(entries.back()) + " /Count " + std::to_string(kEntries) + " >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + vltest::PdfBuilder::ref(tree) + " /Outlines "
        + vltest::PdfBuilder::ref(root) + " >>"));
}

struct Library
{
    vltest::FakeAppServices services;
    std::unique_ptr<AppStoreServices> store;
    std::shared_ptr<BookViewController> reader;
    bool opened = false;

    Library()
    {
        store = std::make_unique<AppStoreServices>(fnd::StandardFolders::dataFolder());
        AppStoreServices::setCurrent(store.get());
        store->applicationDidFinishLaunching();
        const QString file = QStringLiteral("contents.pdf");
        QDir().mkpath(fnd::StandardFolders::documentsFolder());
        vltest::PdfBuilder::writeFile(
            (fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file).toStdString(),
            outlinedBook());
        auto context = store->managedObjectContext();
        auto book = store::recordCast<CvBook>(context->insertNewObject(QStringLiteral("Book")));
        book->setMd5(kBook);
        book->setValue(QStringLiteral("file"), file);
        auto topic = context->insertNewObject(QStringLiteral("Topic"));
        topic->setValue(QStringLiteral("topicid"), kTopic);
        topic->setValue(QStringLiteral("localbookmd5"), kBook);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        for (int i = 0; i < kNotes; ++i) {
            auto n = context->insertNewObject(QStringLiteral("BookNote"));
            n->setValue(QStringLiteral("noteid"), QStringLiteral("n%1").arg(i, 8, 10, QLatin1Char('0')));
            n->setValue(QStringLiteral("topicid"), kTopic);
            n->setValue(QStringLiteral("bookmd5"), kBook);
            n->setValue(QStringLiteral("startpage"), 1 + (i * 7919) % kPages);
            n->setValue(QStringLiteral("startpos"), QStringLiteral("%1,%2").arg(i % 400).arg((i * 31) % 600));
            n->setValue(QStringLiteral("highlight_date"), base.addSecs(i));
        }
        CvModelTool::sharedInstance()->savedb();
        reader = std::make_shared<BookViewController>();
        reader->view()->setFrame(QRectF(0, 0, 1024, 768));
        ActiveReader::setReader(reader);
        opened
            = reader->openBook(book, kTopic, {}, std::nullopt) && reader->contents().toc().size() == kEntries;
    }
    ~Library()
    {
        reader->closeBook();
        ActiveReader::setReader(nullptr);
        reader.reset();
        AppStoreServices::setCurrent(nullptr);
    }
};

// The counting statement: the rows (and a closing boundary at page 1000000), the notes per page,
// and each page's notes owned by the last row whose page is at or before it.
const char kCountsSql[] = R"sql(
WITH RECURSIVE toc(row, page) AS (
    SELECT 0, 1
    UNION ALL
    SELECT row + 1, CASE WHEN row + 1 < ?3 THEN 1 + (row + 1) / 2 ELSE 1000000 END FROM toc WHERE row < ?3),
per_page(page, notes) AS (
    SELECT "startpage", count(*) FROM "e_BookNote" WHERE "topicid" = ?1 AND "bookmd5" = ?2
    GROUP BY "startpage"),
events(page, row, notes) AS (
    SELECT page, row, 0 FROM toc UNION ALL SELECT page, NULL, notes FROM per_page),
owned(owner, notes) AS (
    SELECT max(row) OVER (ORDER BY page, row IS NULL ROWS UNBOUNDED PRECEDING), notes FROM events),
counted(owner, notes) AS (
    SELECT owner, sum(notes) FROM owned WHERE owner IS NOT NULL GROUP BY owner)
SELECT toc.row, coalesce(counted.notes, 0) FROM toc LEFT JOIN counted ON counted.owner = toc.row
WHERE toc.row < ?3 ORDER BY toc.row
)sql";

QList<int> referenceCounts(sqlite3_stmt *stmt)
{
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, "T", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, kBook.toUtf8().constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 3, kEntries);
    QList<int> counts;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        counts.append(sqlite3_column_int(stmt, 1));
    return counts;
}

void BM_ContentsNoteCounts(benchmark::State &state)
{
    application();
    Library lib;
    if (!lib.opened) {
        state.SkipWithError("the reader did not open the generated book with its contents");
        return;
    }
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        QFile::encodeName(lib.store->storePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, kCountsSql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    QList<int> ours, reference;
    vlbench::againstReference(
        state, [&] { ours = lib.reader->contents().notesCountsOfTOCRows(); },
        [&] { reference = referenceCounts(stmt); }, "sqlite_ms");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QElapsedTimer perRow;
    perRow.start();
    long perRowTotal = 0;
    for (int row = 0; row < kEntries; ++row)
        perRowTotal += lib.reader->contents().notesCountOfTOCRow(row);
    state.counters["per_row_ms"] = double(perRow.nsecsElapsed()) / 1e6;
    long total = 0;
    for (int count : std::as_const(ours))
        total += count;
    state.counters["notes_counted"] = double(total);
    if (ours != reference || total != kNotes || perRowTotal != kNotes)
        state.SkipWithError("the counts differ from the reference");
}

} // namespace

BENCHMARK(BM_ContentsNoteCounts)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
