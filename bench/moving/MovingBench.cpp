// Whole-store backup and restore against SQLite's online backup API on the same source file:
//   Backup:        the facade copies 50,000 notes and 2,000 media (plus a notebook) into a new
//                  single-file store; into a new file its rows go over in SQL, table by table,
//                  keeping the copy rules (the newest note of an id, the first media of a key).
//                  Reference, alternating with it in the same iterations: sqlite3_backup copies
//                  the same file page by page (the floor: no decoding; the media are in the file).
//   Restore:       the backup merged into an empty store, record by record.
// The printed ratio is the backup's mean over the online backup's. Goal: within 3.
#include "base/MD5Additions.h"
#include "bench/AgainstReference.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kNotes = 50000;
constexpr int kMedia = 2000;

struct Fixture
{
    QTemporaryDir dir;
    QString source;
    double backupMs = 0;
    double sqliteMs = 0;
    double restoreMs = 0;

    Fixture()
    {
        source = dir.filePath(QStringLiteral("source.sqlite"));
        store::StoreOptions options;
        options.journalMode = store::StoreOptions::JournalMode::Delete;
        auto coordinator = store::StoreCoordinator::open(CorvaneSchema::mainModel(), source, options);
        store::Context context(coordinator, store::Context::MergePolicy::InMemoryWins);
        auto topic = context.insertNewObject(QStringLiteral("Topic"));
        topic->setValue(QStringLiteral("topicid"), QStringLiteral("T"));
        const QDateTime base = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        for (int i = 0; i < kNotes; ++i) {
            auto note = context.insertNewObject(QStringLiteral("BookNote"));
            note->setValue(QStringLiteral("noteid"), QStringLiteral("note-%1").arg(i));
            note->setValue(QStringLiteral("topicid"), QStringLiteral("T"));
            note->setValue(QStringLiteral("bookmd5"), QString(32, QLatin1Char('b')));
            note->setValue(
                QStringLiteral("highlight_text"), QStringLiteral("excerpt text of note %1").arg(i));
            note->setValue(QStringLiteral("note_date"), base.addSecs(i));
            note->setValue(QStringLiteral("notes"),
                QVariantList { QVariantMap { { QStringLiteral("type"), QStringLiteral("TextNote") },
                    { QStringLiteral("text"), QStringLiteral("comment %1").arg(i) } } });
        }
        for (int i = 0; i < kMedia; ++i) {
            const QByteArray bytes = QByteArray::number(i).repeated(800);
            auto media = context.insertNewObject(QStringLiteral("Media"));
            media->setValue(QStringLiteral("md5"), DataMD5Hex(bytes));
            media->setValue(QStringLiteral("data"), bytes);
        }
        if (!context.save())
            std::fprintf(stderr, "fixture save failed\n");
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// SQLite's online backup of the source into `target`, page by page.
bool pageCopy(const QString &source, const QString &target)
{
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    sqlite3_open_v2(source.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(target.toUtf8().constData(), &to);
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    const bool ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    sqlite3_backup_finish(backup);
    sqlite3_close(to);
    sqlite3_close(from);
    return ok;
}

// Our backup and the online backup of the same file, alternating in each iteration; "sqlite_ms"
// is the online backup's mean and "ratio" ours over it.
void BM_Backup(benchmark::State &state)
{
    Fixture &f = fixture();
    auto coordinator = store::StoreCoordinator::open(CorvaneSchema::mainModel(), f.source);
    auto context = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::InMemoryWins);
    auto tool = CvModelTool::sharedInstanceWith(context);
    const QString target = f.dir.filePath(QStringLiteral("backup.vellorabackup"));
    const QString pages = f.dir.filePath(QStringLiteral("page-copy.sqlite"));
    bool ok = true;
    vlbench::againstReference(
        state,
        [&] {
            QElapsedTimer timer;
            timer.start();
            ok = tool->backupToNoteDBFile(target, nullptr) && ok;
            f.backupMs += elapsedMs(timer);
        },
        [&] {
            QElapsedTimer timer;
            timer.start();
            ok = pageCopy(f.source, pages) && ok;
            f.sqliteMs += elapsedMs(timer);
        },
        "sqlite_ms",
        [&] {
            QFile::remove(target);
            QFile::remove(pages);
        });
    f.backupMs /= double(state.iterations());
    f.sqliteMs /= double(state.iterations());
    if (!ok)
        state.SkipWithError("a backup failed");
}

void BM_Restore(benchmark::State &state)
{
    Fixture &f = fixture();
    // A backup of its own, made untimed: the case runs alone, or before the backup case, as well.
    const QString backup = f.dir.filePath(QStringLiteral("restore-source.vellorabackup"));
    if (!QFile::exists(backup)) {
        auto coordinator = store::StoreCoordinator::open(CorvaneSchema::mainModel(), f.source);
        auto context
            = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::InMemoryWins);
        if (!CvModelTool::sharedInstanceWith(context)->backupToNoteDBFile(backup, nullptr)) {
            state.SkipWithError("the backup to restore could not be made");
            return;
        }
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString live = f.dir.filePath(QStringLiteral("live-%1.sqlite").arg(++round));
        auto coordinator = store::StoreCoordinator::open(CorvaneSchema::mainModel(), live);
        auto context
            = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::InMemoryWins);
        auto tool = CvModelTool::sharedInstanceWith(context);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!tool->restoreFromNoteDBFile(backup, nullptr)) {
            state.SkipWithError("restore failed");
            break; // the loop may not pause timing after an error
        }
        f.restoreMs = elapsedMs(timer);
    }
}

BENCHMARK(BM_Backup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Fixture &f = fixture();
    if (f.sqliteMs > 0)
        std::printf("backup %.0f ms, restore %.0f ms, sqlite online backup %.0f ms (means): backup/sqlite "
                    "ratio %.2f\n",
            f.backupMs, f.restoreMs, f.sqliteMs, f.backupMs / f.sqliteMs);
    return 0;
}
