// The object store against the same work done with raw SQLite in the same run:
//   Insert: 50,000 simple note records inserted and saved in one transaction.
//   Fetch:  the notes of one notebook (topicid = X, 1,000 of them) read whole, then counted.
// Both sides use the same file layout (the store's own schema), the same journal settings and
// the same SQL; the raw side reads every column into Qt values as the store must. The store
// should stay within 2x of raw SQLite on both.
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace store;

namespace {

// 50,000 notes dealt round over 50 notebooks give each notebook exactly 1,000, the number of rows
// the fetch benchmarks read. The fetch side takes the first row of its result, so kNotes must stay
// above 17 for that notebook to hold a note.
constexpr int kNotes = 50000;
constexpr int kNotebooks = 50;
constexpr qint64 kBaseTime = 1700000000000;

// The order of the attributes matters: insertWithStore sets values by index, 0 for noteid up to 4
// for note_date, and the fetch reads title as value 2. The raw SQL uses the same names as columns
// of e_Note, so a change here must be made there too.
std::shared_ptr<StoreModel> noteModel()
{
    auto model = std::make_shared<StoreModel>(QStringLiteral("BenchModel"));
    EntityDescription note(QStringLiteral("Note"));
    note.addAttribute(QStringLiteral("noteid"), AttributeType::String, true);
    note.addAttribute(QStringLiteral("topicid"), AttributeType::String, true);
    note.addAttribute(QStringLiteral("title"), AttributeType::String);
    note.addAttribute(QStringLiteral("zindex"), AttributeType::Integer32);
    note.addAttribute(QStringLiteral("note_date"), AttributeType::Date);
    model->addEntity(note);
    return model;
}

// Padded to eight digits, so that all ids differ but have one length: 42 gives "note-00000042".
QString noteId(int i)
{
    return QStringLiteral("note-%1").arg(i, 8, 10, QLatin1Char('0'));
}
// The remainder picks the notebook: 17, 67 and 117 all give "topic-17".
QString topicId(int i)
{
    return QStringLiteral("topic-%1").arg(i % kNotebooks);
}
QString title(int i)
{
    return QStringLiteral("Highlight number %1").arg(i);
}

// Made on first use and deleted with its files at exit. filledStore calls this while building its
// own static, so the directory is finished first and destroyed after that coordinator.
QTemporaryDir &benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A new empty store file with the schema, or the raw connection to one.
std::shared_ptr<StoreCoordinator> freshStore(const QString &name)
{
    const QString path = benchDir().filePath(name);
    // The empty suffix stands for the database file itself. The WAL and shared memory files must
    // go with it, or leftovers of an earlier run would sit beside a new database.
    for (const char *suffix : { "", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
    return StoreCoordinator::open(noteModel(), path);
}

// Without SQLITE_OPEN_CREATE the file must exist already, so freshStore or filledStore has to run
// first. The synchronous setting belongs to the connection, not the file, so each raw connection
// sets it again.
sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    return db;
}

void insertWithStore(const std::shared_ptr<StoreCoordinator> &coordinator)
{
    Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
    for (int i = 0; i < kNotes; ++i) {
        RecordPtr r = ctx.insertNewObject(QStringLiteral("Note"));
        r->setValue(0, noteId(i));
        r->setValue(1, topicId(i));
        r->setValue(2, title(i));
        r->setValue(3, i % 7);
        r->setValue(4, QDateTime::fromMSecsSinceEpoch(kBaseTime + i, Qt::UTC));
    }
    // Aborting keeps a failed save from being reported as a fast one.
    if (!ctx.save())
        std::abort();
}

void insertWithRaw(sqlite3 *db)
{
    // One explicit transaction around the loop; otherwise SQLite would commit after every insert.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO \"e_Note\" (z_opt, \"noteid\", \"topicid\", \"title\", \"zindex\", \"note_date\") "
        "VALUES (1, ?, ?, ?, ?, ?)",
        -1, &stmt, nullptr);
    for (int i = 0; i < kNotes; ++i) {
        const QString a = noteId(i), b = topicId(i), c = title(i);
        // Parameters count from 1, and the length is in bytes, two per UTF-16 unit: the 13
        // characters of a note id make 26. SQLITE_TRANSIENT has SQLite copy the text, as the
        // strings die at the end of each pass.
        sqlite3_bind_text16(stmt, 1, a.utf16(), int(a.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(stmt, 2, b.utf16(), int(b.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(stmt, 3, c.utf16(), int(c.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 4, i % 7);
        // The trip through QDateTime gives back kBaseTime + i; it makes this side build the same
        // date value as the store side.
        sqlite3_bind_int64(
            stmt, 5, QDateTime::fromMSecsSinceEpoch(kBaseTime + i, Qt::UTC).toMSecsSinceEpoch());
        if (sqlite3_step(stmt) != SQLITE_DONE)
            std::abort();
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_InsertAndSave_ObjectStore(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Creating the file and schema is not timed. The coordinator belongs to the loop body, so
        // this reference is gone before the next pass deletes the files.
        auto coordinator = freshStore(QStringLiteral("insert-store.sqlite"));
        state.ResumeTiming();
        insertWithStore(coordinator);
    }
    state.SetItemsProcessed(state.iterations() * kNotes);
}

void BM_InsertAndSave_RawSqlite(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        freshStore(QStringLiteral("insert-raw.sqlite")); // the same schema, made by the store
        sqlite3 *db = openRaw(benchDir().filePath(QStringLiteral("insert-raw.sqlite")));
        state.ResumeTiming();
        insertWithRaw(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNotes);
}

// One filled store shared by the fetch benchmarks.
std::shared_ptr<StoreCoordinator> filledStore()
{
    // Filled once, on the first call, which both fetch benchmarks make ahead of their timed loops.
    static std::shared_ptr<StoreCoordinator> coordinator = [] {
        auto c = freshStore(QStringLiteral("fetch.sqlite"));
        insertWithStore(c);
        return c;
    }();
    return coordinator;
}

void BM_FetchNotebook_ObjectStore(benchmark::State &state)
{
    auto coordinator = filledStore();
    // Notes 17, 67, 117 and so on up to 49,967 carry this topic.
    const QString topic = topicId(17);
    qint64 found = 0;
    for (auto _ : state) {
        Context ctx(coordinator, Context::MergePolicy::StoreWins); // a cold context each time
        FetchRequest request(QStringLiteral("Note"), Predicate::format("topicid = %@", topic));
        const QList<RecordPtr> notes = ctx.fetchObjects(request);
        const qint64 count = ctx.count(request);
        if (count != notes.size())
            std::abort();
        found = count;
        benchmark::DoNotOptimize(notes.constFirst()->value(2));
    }
    state.counters["notes"] = double(found);
}

void BM_FetchNotebook_RawSqlite(benchmark::State &state)
{
    // Called for its effect: it makes sure fetch.sqlite exists and is filled, even when this
    // benchmark runs alone.
    filledStore();
    sqlite3 *db = openRaw(benchDir().filePath(QStringLiteral("fetch.sqlite")));
    const QString topic = topicId(17);
    struct Note
    {
        qint64 pk, version;
        QString noteid, topicid, title;
        qint64 zindex;
        QDateTime date;
    };
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT z_pk, z_opt, \"noteid\", \"topicid\", \"title\", \"zindex\", \"note_date\" FROM \"e_Note\" "
        "WHERE \"topicid\" = ? ORDER BY z_pk",
        -1, &rows, nullptr);
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT count(*) FROM (SELECT 1 FROM \"e_Note\" WHERE \"topicid\" = ?)", -1, &count, nullptr);
    // The byte count is halved to get characters: "topic-17" is 16 bytes, so 8. QString copies the
    // text, which is needed because SQLite's pointer ends with the next step or reset.
    auto text = [](sqlite3_stmt *s, int col) {
        return QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(s, col)),
            sqlite3_column_bytes16(s, col) / 2);
    };
    const QByteArray key = topic.toUtf8();
    qint64 found = 0;
    for (auto _ : state) {
        std::vector<Note> notes;
        sqlite3_bind_text(rows, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            notes.push_back({ sqlite3_column_int64(rows, 0), sqlite3_column_int64(rows, 1), text(rows, 2),
                text(rows, 3), text(rows, 4), sqlite3_column_int64(rows, 5),
                QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(rows, 6), Qt::UTC) });
        }
        // Ends the read and lets the next pass bind the key again.
        sqlite3_reset(rows);
        sqlite3_bind_text(count, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_step(count);
        found = sqlite3_column_int64(count, 0);
        sqlite3_reset(count);
        if (found != qint64(notes.size()))
            std::abort();
        benchmark::DoNotOptimize(notes.front().title);
    }
    // Both statements must be finalized first, or sqlite3_close would refuse with SQLITE_BUSY.
    sqlite3_finalize(rows);
    sqlite3_finalize(count);
    sqlite3_close(db);
    state.counters["notes"] = double(found);
}

} // namespace

BENCHMARK(BM_InsertAndSave_ObjectStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertAndSave_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchNotebook_ObjectStore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FetchNotebook_RawSqlite)->Unit(benchmark::kMicrosecond);
