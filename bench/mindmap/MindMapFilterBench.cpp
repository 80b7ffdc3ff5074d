// The map's filter against raw SQLite, in the same run, over a notebook of 50,000 notes (titles of
// 2-6 words, excerpts of 5-15 words, a comment on one note in five) loaded into a map beforehand:
//   Filter:    MindMapScrollView::setSearchText of "river|stone light" without zoom: the store
//              fetch of the matching notes (every word bound, matched in the four text fields
//              without regard to case or diacritics), every node marked matched or dimmed, and
//              the tiles' new snapshot.
//   Reference: the same conditions as one SQL statement with LIKE over the same four columns,
//              every column of every matching row read.
// Goal: the filter within 2x of the reference (counter "ratio"). "matches" is the number of notes
// that matched; "load_ms" the map's first load, untimed.
#include "bench/AgainstReference.h"
#include "bench/SqliteRows.h"
#include "bench/WebBenchRun.h"
#include "bench/mindmap/RandomWords.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>

#include <sqlite3.h>

namespace {

constexpr int kNotes = 50000;
const QString kBook = QString(32, QLatin1Char('a'));
const QString kFilter = QStringLiteral("river|stone light");

using mindmapbench::words;

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        context->insertNewObject("Book")->setValue("md5", kBook);
        auto topic = context->insertNewObject("Topic");
        topic->setValue("topicid", QStringLiteral("T"));
        topic->setValue("localbookmd5", kBook);
        std::mt19937 random(103);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        for (int n = 0; n < kNotes; ++n) {
            auto r = context->insertNewObject("BookNote");
            r->setValue("noteid", QStringLiteral("n%1").arg(n, 6, 10, QLatin1Char('0')));
            r->setValue("topicid", QStringLiteral("T"));
            r->setValue("bookmd5", kBook);
            r->setValue("zindex", 0);
            r->setValue("highlight_date", base.addSecs(n));
            r->setValue("note_date", base.addSecs(n));
            r->setValue("notetitle", words(random, std::uniform_int_distribution<int>(2, 6)(random)));
            r->setValue("highlight_text", words(random, std::uniform_int_distribution<int>(5, 15)(random)));
            if (n % 5 == 0)
                r->setValue("notes",
                    QVariantList { QVariantMap { { "type", "TextNote" }, { "text", words(random, 8) } } });
        }
        CvModelTool::sharedInstance()->savedb();
    }
};

void BM_FilterAgainstSql(benchmark::State &state)
{
    Fixture fixture;
    auto view = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1000, 800));
    view->setCurrBook(kBook);
    view->setCurrTopic(QStringLiteral("T"));
    const double load = vlbench::seconds([&] { view->initTemplate(); });
    bool wrong = view->mindmapView()->notes().size() != kNotes;

    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        QFile::encodeName(fixture.services->storePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const char *anyField = "(\"notetitle\" LIKE %1 ESCAPE '\\' OR \"highlight_text\" LIKE %1 ESCAPE '\\' OR "
                           "\"notes_text\" LIKE %1 ESCAPE '\\' OR \"recognize_text\" LIKE %1 ESCAPE '\\')";
    const QByteArray sql
        = QStringLiteral("SELECT * FROM \"e_BookNote\" WHERE \"topicid\" = ?1 AND "
                         "\"groupnoteid\" IS NULL AND (%1 OR %2) AND %3 AND \"zindex\" >= 0")
              .arg(QString::fromLatin1(anyField).arg("?2"), QString::fromLatin1(anyField).arg("?3"),
                  QString::fromLatin1(anyField).arg("?4"))
              .toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        wrong = true;
    qsizetype referenceMatches = -1;
    const auto reference = [&] {
        sqlite3_bind_text(stmt, 1, "T", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, "%river%", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, "%stone%", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 4, "%light%", -1, SQLITE_STATIC);
        const QList<QVariantList> rows = vlbench::readRows(stmt);
        referenceMatches = rows.size();
        benchmark::DoNotOptimize(rows);
    };
    qsizetype matches = 0;
    const auto ours = [&] {
        view->setSearchText(kFilter, false);
        matches = 0;
        for (const auto &node : view->mindmapView()->notes())
            matches += !node->deactive();
    };
    vlbench::againstReference(state, ours, reference, "sqlite_ms");
    state.counters["matches"] = double(matches);
    state.counters["load_ms"] = 1000 * load;
    if (wrong || matches != referenceMatches || matches == 0 || matches == kNotes)
        state.SkipWithError("wrong result (the filter and the reference disagree)");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_FilterAgainstSql)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
