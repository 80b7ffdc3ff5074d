// The cloud sync's local differences against the same work in raw SQLite, in the same run:
//   Notes: LocalDifferences::notesOf() for one notebook of 5,000 notes and 5,000 record-cache
//          entries (500 notes new, 500 entries gone, 500 notes with another date, 500 with another
//          child list), against the same new, changed and gone sets computed by SQL over both
//          files (the cache attached to the note store, the child-list checksum a SQL function).
//          Goal: within 2x of raw SQLite.
#include "base/RecordHash.h"
#include "bench/AgainstReference.h"
#include "model/CorvaneSchema.h"
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordFormat.h"
#include "sync/LocalDifferences.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

constexpr int kNotes = 5000;
constexpr int kSlice = 500; // each kind of difference
const QString kTopic = QStringLiteral("T");

QString noteId(int i)
{
    // Zero-padding to six digits gives ids of one length, so noteId(7) is "n000007". The note
    // store and the cache both take their keys from here, so the two sides can be joined on equal
    // text.
    return QStringLiteral("n%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Notes 0..4999 in the store; cache entries for notes 500..5499: 0..499 are new, 5000..5499 gone,
// 500..999 carry another date and 1000..1499 another child-list checksum.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<store::Context> notes;
    std::unique_ptr<cloud::CloudRecordCache> cache;
    QString notesPath;
    QString cachePath;

    Fixture()
    {
        notesPath = dir.path() + "/Vellorances.sqlite";
        store::StoreError error;
        auto coordinator = store::StoreCoordinator::open(CorvaneSchema::mainModel(), notesPath, {}, &error);
        notes = std::make_unique<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
        cache = cloud::CloudRecordCache::open(dir.path()).cache;
        cachePath = dir.path() + "/" + cloud::CloudRecordCache::kFileName;
        const QDateTime base = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        for (int i = 0; i < kNotes; ++i) {
            auto note = notes->insertNewObject("BookNote");
            note->setValue("noteid", noteId(i));
            note->setValue("topicid", kTopic);
            note->setValue("note_date", base.addSecs(i));
            // Every third note gets a null child list and the others name the next two notes: note
            // 1 holds "n000002,n000003". Both the empty and the filled case of the checksum are
            // thus in the data.
            note->setValue("mindlinks",
                i % 3 ? QVariant(QStringLiteral("%1,%2").arg(noteId(i + 1), noteId(i + 2))) : QVariant());
        }
        notes->save(&error);
        // The loop is shifted by one slice against the notes, from 500 to 5499. That shift alone
        // makes the first 500 notes new and the last 500 entries gone, while the count stays 5,000
        // on both sides.
        for (int i = kSlice; i < kNotes + kSlice; ++i) {
            CloudRecord record;
            record.recordType = QStringLiteral("BookNote");
            record.recordName = noteId(i);
            cloud::CacheEntry entry;
            entry.parentId = kTopic;
            // Entries below 1000 are dated one second late: entry 600 has base + 601 where its
            // note has base + 600. Later entries carry the note's own date.
            entry.date = base.addSecs(i < 2 * kSlice ? i + 1 : i);
            // Entries from 5000 on have no note to be compared with, so they get no JSON; their
            // missing id is enough to put them among the gone.
            if (i < kNotes) {
                const QString links
                    = i % 3 ? QStringLiteral("%1,%2").arg(noteId(i + 1), noteId(i + 2)) : QString();
                // An empty list must give 0 here, as sqlCrc32 does for a null column, or every
                // third note would count as changed.
                const quint32 crc = links.isEmpty() ? 0u : crc32Of(links.toUtf8());
                // Flipping the lowest bit gives a value that surely differs from the true
                // checksum, also for a note without children, where 0 becomes 1.
                entry.jsonData = QByteArray("{\"mindlinks\":")
                    + QByteArray::number(i >= 2 * kSlice && i < 3 * kSlice ? crc ^ 1u : crc) + "}";
            }
            cache->setRecord(record, entry, record.recordName, cloud::CloudDatabase::Private);
        }
        cache->save();
        // The engine's worker reads through contexts of its own, which hold none of the rows
        // written here.
        notes = std::make_unique<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
        cache = cloud::CloudRecordCache::open(dir.path()).cache;
    }
};

Fixture &fixture()
{
    // Built on the first call and then kept, because the library may call the benchmark function
    // several times while it settles the number of iterations.
    static Fixture f;
    return f;
}

// crc32(text): the child-list checksum as the cache keeps it (0 for none).
void sqlCrc32(sqlite3_context *context, int, sqlite3_value **argv)
{
    // The text is asked for before its size: the first call may convert the value to UTF-8, and
    // the byte count then belongs to the converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    // The 64-bit result keeps a checksum above 2147483647 positive, so it can equal the unsigned
    // number written in the entry's JSON.
    sqlite3_result_int64(context, text && size ? crc32Of(QByteArray(text, size)) : 0);
}

// The same sets by SQL: the note store with the cache attached.
class SqlReference
{
public:
    // The function and the attached cache must be there before the statements are prepared, since
    // their SQL names both. A step that fails here leaves a statement null, which ready() reports.
    SqlReference(const QString &notesPath, const QString &cachePath)
    {
        sqlite3_open_v2(QFile::encodeName(notesPath).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_create_function(
            m_db, "crc32", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlCrc32, nullptr, nullptr);
        const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(cachePath) + "' AS c";
        sqlite3_exec(m_db, attach.constData(), nullptr, nullptr, nullptr);
        // Shared by the three statements as a subquery. It keeps only entries marked neither
        // public nor shared, with null read as 0, to match the private database asked of
        // notesOf(). The parameter ?1 stands for the same topic inside and outside, so one bind
        // serves both.
        const char *entries
            = "SELECT objid, syncdate, ckjson FROM c.\"e_CloudObject\" WHERE parentid = ?1 AND "
              "type = 'BookNote' AND ifnull(publicdb, 0) = 0 AND ifnull(shareddb, 0) = 0";
        m_new = prepare(
            QByteArray("SELECT noteid FROM \"e_BookNote\" n WHERE topicid = ?1 AND noteid IS NOT NULL "
                       "AND noteid NOT IN (SELECT objid FROM (")
            + entries + "))");
        m_gone = prepare(QByteArray("SELECT objid FROM (") + entries
            + ") WHERE objid NOT IN (SELECT noteid FROM \"e_BookNote\" WHERE topicid = ?1)");
        // IS NOT compares null as a value, so an entry lacking a date or a checksum still counts
        // as different, where <> would yield null and drop the row. A note without a date is
        // judged by its child list alone.
        m_changed = prepare(QByteArray("SELECT o.objid FROM (") + entries
            + ") o JOIN \"e_BookNote\" n ON n.noteid = o.objid AND n.topicid = ?1 WHERE "
              "(n.note_date IS NOT NULL AND n.note_date IS NOT o.syncdate) OR "
              "json_extract(CAST(o.ckjson AS TEXT), '$.mindlinks') IS NOT crc32(n.mindlinks)");
    }
    ~SqlReference()
    {
        // Statements go before the connection, because sqlite3_close refuses to close while any is
        // left. Finalizing a null statement does nothing.
        for (sqlite3_stmt *s : { m_new, m_gone, m_changed })
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    bool ready() const { return m_new && m_gone && m_changed; }
    const char *error() const { return sqlite3_errmsg(m_db); }
    cloud::ChangeSets notesOf(const QString &topicid)
    {
        cloud::ChangeSets out;
        out.newSet = keys(m_new, topicid);
        out.changeSet = keys(m_changed, topicid);
        out.delSet = keys(m_gone, topicid);
        return out;
    }

private:
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr);
        return stmt;
    }
    static QSet<QString> keys(sqlite3_stmt *stmt, const QString &topicid)
    {
        const QByteArray id = topicid.toUtf8();
        // SQLite takes its own copy of the bytes, because the binding stays on the statement after
        // the local id is gone.
        sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        QSet<QString> out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        // Without the reset, the next pass could not bind its topic to the statement again.
        sqlite3_reset(stmt);
        return out;
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_new = nullptr, *m_gone = nullptr, *m_changed = nullptr;
};

bool same(const cloud::ChangeSets &a, const cloud::ChangeSets &b)
{
    return a.newSet == b.newSet && a.changeSet == b.changeSet && a.delSet == b.delSet;
}

void BM_LocalDifferences_NotesAgainstSql(benchmark::State &state)
{
    Fixture &f = fixture();
    SqlReference sql(f.notesPath, f.cachePath);
    if (!sql.ready()) {
        state.SkipWithError(sql.error());
        return;
    }
    store::Context &cacheContext = f.cache->context();
    cloud::ChangeSets ours, reference;
    vlbench::againstReference(
        state,
        [&] {
            ours = cloud::LocalDifferences::notesOf(
                kTopic, cloud::CloudDatabase::Private, *f.notes, cacheContext);
        },
        [&] { reference = sql.notesOf(kTopic); }, "sql_ms");
    // Checked once, on the sets of the last pass. Equality alone would also hold for two empty
    // results, so the sizes are checked too: 500 new, 500 gone, and 1,000 changed because the date
    // slice and the child-list slice do not overlap.
    if (!same(ours, reference) || ours.newSet.size() != kSlice || ours.delSet.size() != kSlice
        || ours.changeSet.size() != 2 * kSlice)
        state.SkipWithError("the sets differ");
}

} // namespace

BENCHMARK(BM_LocalDifferences_NotesAgainstSql)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
