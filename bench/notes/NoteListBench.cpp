// The note line's note list against raw SQLite, in the same run:
//   NoteList: NoteListing::listNotesInTopics() over a notebook of 10,000 notes with the two-word
//             filter "needle thread" (1,000 notes match: 100 parents of 9 children each, half of
//             the parents in the notebook's root order): the fetch through the store, the tree
//             with its repair check, levels, first notes in book order and the outline sort.
//   Reference: the same fetch and filter as one SQL statement (LIKE over the four text fields per
//             word, the notebook, no merge leader, not hidden), reading every column.
// Goal: the list within 3x of the reference (counter "ratio").
#include "bench/AgainstReference.h"
#include "bench/SqliteRows.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/NoteListing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

constexpr int kNotes = 10000;
constexpr int kMatching = kNotes / 10;
const QString kBook = QString(32, QLatin1Char('a'));
const QString kFilter = QStringLiteral("needle thread");

QString noteId(int i)
{
    return QStringLiteral("n%1").arg(i, 8, 10, QLatin1Char('0'));
}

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
        QStringList roots;
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        for (int i = 0; i < kNotes; ++i) {
            auto n = context->insertNewObject("BookNote");
            n->setValue("noteid", noteId(i));
            n->setValue("topicid", QStringLiteral("T"));
            n->setValue("bookmd5", kBook);
            n->setValue("zindex", 0);
            n->setValue("startpage", 1 + (i * 7919) % 300);
            n->setValue("startpos", QStringLiteral("%1,%2").arg(i % 500).arg((i * 31) % 800));
            n->setValue("highlight_date", base.addSecs(i));
            // Every tenth note holds both words, the fifth of each ten only one.
            const int kind = i % 10;
            n->setValue("highlight_text",
                kind == 0       ? QStringLiteral("the Needle and thread %1").arg(i)
                    : kind == 5 ? QStringLiteral("a needle alone %1").arg(i)
                                : QStringLiteral("plain highlight %1").arg(i));
            n->setValue("notes_text", QStringLiteral("comment %1").arg(i));
            if (i % 100 == 0) {
                QStringList children;
                for (int c = 1; c < 10; ++c)
                    children.append(noteId(i + 10 * c));
                n->setValue("mindlinks", children.join(QLatin1Char('|')));
                if (i % 200 == 0)
                    roots.append(noteId(i));
            }
        }
        auto topic = context->insertNewObject("Topic");
        topic->setValue("topicid", QStringLiteral("T"));
        topic->setValue("localbookmd5", kBook);
        topic->setValue("mindlinks", roots.join(QLatin1Char('|')));
        CvModelTool::sharedInstance()->savedb();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_NoteList(benchmark::State &state)
{
    const QString path = fixture().services->storePath();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT * FROM \"e_BookNote\" WHERE \"topicid\" = ?1 AND \"groupnoteid\" IS NULL AND "
        "(\"notetitle\" LIKE ?2 OR \"highlight_text\" LIKE ?2 OR \"notes_text\" LIKE ?2 OR "
        "\"recognize_text\" LIKE ?2) AND "
        "(\"notetitle\" LIKE ?3 OR \"highlight_text\" LIKE ?3 OR \"notes_text\" LIKE ?3 OR "
        "\"recognize_text\" LIKE ?3) AND \"zindex\" >= 0",
        -1, &stmt, nullptr);
    bool wrong = false;
    const auto reference = [&] {
        sqlite3_bind_text(stmt, 1, "T", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, "%needle%", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, "%thread%", -1, SQLITE_STATIC);
        const QList<QVariantList> rows = vlbench::readRows(stmt);
        wrong = wrong || rows.size() != kMatching;
        benchmark::DoNotOptimize(rows);
    };
    const auto ours = [&] {
        const NoteInfoList list = NoteListing::listNotesInTopics({ QStringLiteral("T") }, kFilter);
        wrong = wrong || list.size() != kMatching || list.first()->level != 0 || list.last()->level != 1;
        benchmark::DoNotOptimize(list);
    };
    vlbench::againstReference(state, ours, reference, "sqlite_ms");
    if (wrong)
        state.SkipWithError("wrong result");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_NoteList)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
