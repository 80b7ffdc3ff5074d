// The contents pane's note counts: every row of a 2,000-entry contents (two entries a page over a
// 1,000-page book, all at the top level, so every entry is a row) counted with the reader's own
// call, over 20,000 notes of one notebook on that book (twenty a page), against the same 2,000
// range queries as one prepared SQLite statement on the same store file, reading the same columns
// and dropping the notes on the next row's page as the reader does.
// "sqlite_ms" is the reference and "ratio" ours over it. Goal: ratio within 2.
#include "bench/AgainstReference.h"
#include "bench/SqliteRows.h"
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
#include "reader/BookViewController.h"

#include <QDateTime>
#include <QDir>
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
        opened = reader->openBook(book, kTopic, {}, std::nullopt) && reader->tocList().size() == kEntries;
    }
    ~Library()
    {
        reader->closeBook();
        ActiveReader::setReader(nullptr);
        reader.reset();
        AppStoreServices::setCurrent(nullptr);
    }
};

// Every row's count through the reader.
long ourCounts(const BookViewController &reader)
{
    long total = 0;
    for (int row = 0; row < kEntries; ++row)
        total += reader.notesCountOfTOCRow(row);
    return total;
}

// The same ranges as prepared statements: the notes from the row's page to the next row's page,
// those on the next row's page dropped (a PDF position is before no percent but 0).
long referenceCounts(sqlite3_stmt *stmt)
{
    long total = 0;
    for (int row = 0; row < kEntries; ++row) {
        const int page = entryPage(row);
        const int next = row + 1 < kEntries ? entryPage(row + 1) : 1000000;
        sqlite3_bind_text(stmt, 1, "T", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, kBook.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, page);
        sqlite3_bind_int(stmt, 4, next);
        for (const QVariantList &r : vlbench::readRows(stmt))
            if (r.value(1).toLongLong() != next)
                ++total;
    }
    return total;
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
    sqlite3_prepare_v2(db,
        "SELECT \"noteid\", \"startpage\", \"startpos\" FROM \"e_BookNote\" WHERE \"topicid\" = ?1 AND "
        "\"bookmd5\" = ?2 AND \"startpage\" >= ?3 AND \"startpage\" <= ?4",
        -1, &stmt, nullptr);
    long ours = 0, reference = 0;
    vlbench::againstReference(
        state, [&] { ours = ourCounts(*lib.reader); }, [&] { reference = referenceCounts(stmt); },
        "sqlite_ms");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["notes_counted"] = double(ours);
    if (ours != reference || ours != kNotes)
        state.SkipWithError("the counts differ from the reference");
}

} // namespace

BENCHMARK(BM_ContentsNoteCounts)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
