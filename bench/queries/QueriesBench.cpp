// Store facade queries against the same work in raw SQLite, in the same run:
//   Search: searchNote() for one word over 50,000 notes of one notebook, against the same
//           case-insensitive substring search written as SQL (LIKE over the four text fields),
//           reading the same columns. Goal: the facade within 2x of raw SQLite.
//   Roots:  sortTopicNotesByPage() over a notebook of 10,000 root notes on PDF positions.
#include "bench/SqliteRows.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

constexpr int kNotes = 50000;
constexpr int kRootNotes = 10000;
const QString kBook = QString(32, QLatin1Char('a'));

// One store shared by the benchmarks in this program. Members are destroyed in reverse order, so
// the services go before the temporary directory that holds their files.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        // The CvModelTool calls name no store, so this one is made current before any of them.
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        context->insertNewObject("Book")->setValue("md5", kBook);
        // Searching uses topic S and sorting uses topic R, so neither set of notes adds to the
        // other's result.
        for (const char *id : { "S", "R" }) {
            auto t = context->insertNewObject("Topic");
            t->setValue("topicid", QString::fromLatin1(id));
            t->setValue("localbookmd5", kBook);
        }
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        for (int i = 0; i < kNotes; ++i) {
            auto n = context->insertNewObject("BookNote");
            n->setValue("noteid", QStringLiteral("n%1").arg(i, 8, 10, QLatin1Char('0')));
            n->setValue("topicid", QStringLiteral("S"));
            n->setValue("bookmd5", kBook);
            // Dates one second apart are all distinct, so ordering by date has a single right
            // answer.
            n->setValue("highlight_date", base.addSecs(i));
            // Every hundredth note, from 0 to 49900, holds the word, which makes 500 matches. The
            // capital N means a lowercase search must ignore case to find them.
            n->setValue("highlight_text",
                i % 100 == 0 ? QStringLiteral("the Needle in text %1").arg(i)
                             : QStringLiteral("plain highlight %1").arg(i));
            n->setValue("notes_text", QStringLiteral("comment %1").arg(i));
        }
        for (int i = 0; i < kRootNotes; ++i) {
            auto n = context->insertNewObject("BookNote");
            n->setValue("noteid", QStringLiteral("r%1").arg(i, 8, 10, QLatin1Char('0')));
            n->setValue("topicid", QStringLiteral("R"));
            n->setValue("bookmd5", kBook);
            // 7919 shares no factor with 300, so any 300 consecutive notes cover each page once,
            // in scattered order: notes 0, 1 and 2 land on pages 1, 120 and 239.
            n->setValue("startpage", 1 + (i * 7919) % 300);
            n->setValue("startpos", QStringLiteral("%1,%2").arg(i % 500).arg((i * 31) % 800));
            n->setValue("highlight_date", base.addSecs(i));
        }
        // The raw SQLite benchmark reads the store file through its own connection, so the records
        // have to be saved before it runs.
        CvModelTool::sharedInstance()->savedb();
    }
};

Fixture &fixture()
{
    // Built on first use, so any benchmark can be run alone through a filter.
    static Fixture f;
    return f;
}

void BM_SearchNote_Facade(benchmark::State &state)
{
    // Called before the loop to keep filling the store out of the timing.
    fixture();
    for (auto _ : state) {
        const auto found = CvModelTool::sharedInstance()->searchNote(
            QStringLiteral("needle"), QStringLiteral("S"), 0, 0, true);
        if (found.size() != kNotes / 100)
            state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(found);
    }
}

void BM_SearchNote_RawSqlite(benchmark::State &state)
{
    const QString path = fixture().services->storePath();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // SQLite's LIKE ignores case for ASCII letters by default, so the lowercase pattern finds
    // "Needle". The pattern is bound once as ?1 and serves all four fields. Preparing happens
    // once, outside the timing.
    sqlite3_prepare_v2(db,
        "SELECT * FROM \"e_BookNote\" WHERE (\"notetitle\" LIKE ?1 OR \"highlight_text\" LIKE ?1 OR "
        "\"notes_text\" LIKE ?1 OR \"recognize_text\" LIKE ?1) AND \"topicid\" = ?2 AND "
        "\"bookmd5\" IS NOT NULL ORDER BY \"highlight_date\" DESC",
        -1, &stmt, nullptr);
    for (auto _ : state) {
        // SQLITE_STATIC lets SQLite use the literals without copying them, since they outlive the
        // statement.
        sqlite3_bind_text(stmt, 1, "%needle%", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, "S", -1, SQLITE_STATIC);
        const QList<QVariantList> rows = vlbench::readRows(stmt);
        if (rows.size() != kNotes / 100)
            state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(rows);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void BM_SortRootsByPage(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        CvModelTool::sharedInstance()->sortTopicNotesByPage(QStringLiteral("R"));
}

} // namespace

BENCHMARK(BM_SearchNote_Facade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNote_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortRootsByPage)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The application object exists before the first benchmark builds the fixture and stays alive
    // while they all run, which is why this program has its own main.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
