#include "platform/store/StoreCoordinator.h"

#include "platform/store/StoreConnection.h"
#include "platform/store/StoreSchema.h"
#include "platform/store/TextMatch.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

namespace store {

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3"; // 16 bytes with its terminating NUL

// Opens a connection that cannot change the file: query_only refuses writes, and closing it does
// not checkpoint a WAL into the main file. Answers null (and fills *error) on failure.
sqlite3 *openConnection(const QString &path, bool create, StoreError *error)
{
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        StoreError::set(error, StoreError::Code::CannotOpen,
            QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))), rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    return db;
}

bool pragma(sqlite3 *db, const char *sql, StoreError *error)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        StoreError::set(
            error, StoreError::Code::Sqlite, QString::fromUtf8(message ? message : sqlite3_errstr(rc)), rc);
        sqlite3_free(message);
        return false;
    }
    return true;
}

quint32 bigEndian32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// True when the 100-byte database header is one SQLite itself writes and its page count, which
// SQLite trusts over the file size, accounts for exactly the file's bytes.
bool headerMatchesSize(const QByteArray &header, qint64 fileSize)
{
    if (header.size() < 100)
        return false;
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    const quint32 pageSize = h[16] == 0 && h[17] == 1 ? 65536u : quint32(h[16]) << 8 | h[17];
    const bool powerOfTwo = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    const quint32 changeCounter = bigEndian32(h + 24);
    const quint32 pageCount = bigEndian32(h + 28);
    const quint32 validFor = bigEndian32(h + 92);
    return powerOfTwo && (h[18] == 1 || h[18] == 2) && (h[19] == 1 || h[19] == 2) && h[21] == 64
        && h[22] == 32 && h[23] == 32 && pageCount > 0 && validFor == changeCounter && h[56 + 3] >= 1
        && h[56 + 3] <= 3 && qint64(pageCount) * pageSize == fileSize;
}

// What the file at path looks like before SQLite sees it.
enum class FileState { Missing, Empty, Sqlite, Foreign, Truncated, Unreadable };

FileState inspectFile(const QString &path, bool requireWholeFile)
{
    QFileInfo info(path);
    if (!info.exists())
        return FileState::Missing;
    if (!info.isFile())
        return FileState::Unreadable;
    if (info.size() == 0)
        return FileState::Empty;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileState::Unreadable;
    const QByteArray head = file.read(100);
    // A SQLite file is at least one 512-byte page and starts with the magic text.
    if (info.size() < 512 || !head.startsWith(QByteArray(kSqliteMagic, sizeof kSqliteMagic)))
        return FileState::Foreign;
    if (requireWholeFile && !headerMatchesSize(head, info.size()))
        return FileState::Truncated;
    return FileState::Sqlite;
}

// True for the SQLite failures that say the file or its folder may not be written (a read-only
// mount, another user's folder): SQLite cannot make the journal files a read needs, or the file
// opened read-only. They say nothing about the file's contents.
bool isAccessFailure(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

void setCannotWrite(StoreError *error, const QString &path, const QString &what, int sqliteCode = 0)
{
    StoreError::set(error, StoreError::Code::CannotOpen,
        QStringLiteral("%1 cannot be written: %2").arg(path, what), sqliteCode);
}

// A WAL store is written from its first read on (the -wal and -shm files beside it), so a folder
// this process may not write is refused for that, before any read: SQLite's reads would otherwise
// fail on the files they cannot make, with messages that sound like damage. access() also answers
// EROFS for root on a read-only mount.
bool checkFolderWritable(const QString &path, StoreError *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return true;
    setCannotWrite(error, path, QStringLiteral("its folder %1 is read-only").arg(folder));
    return false;
}

// Sets *blank when the file holds no schema object at all and none of our settings: a store whose
// creation was cut short after SQLite wrote its first page (switching to WAL does that) and
// before the schema transaction committed. A file with any table of its own is never blank.
// False (with *error) when the file cannot be read.
bool isBlankDatabase(sqlite3 *db, const QString &path, bool *blank, StoreError *error)
{
    qint64 answers[2] = { -1, -1 };
    const char *const queries[2] = { "SELECT count(*) FROM sqlite_schema", "PRAGMA application_id" };
    for (int i = 0; i < 2; ++i) {
        sqlite3_stmt *stmt = nullptr;
        const bool ok = sqlite3_prepare_v2(db, queries[i], -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW;
        if (ok) {
            answers[i] = sqlite3_column_int64(stmt, 0);
        } else {
            const int rc = sqlite3_extended_errcode(db);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            if (isAccessFailure(rc))
                setCannotWrite(
                    error, path, QStringLiteral("the file or its folder is read-only (%1)").arg(message), rc);
            else if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
                StoreError::set(error, StoreError::Code::Corrupt,
                    QStringLiteral("the store file is damaged: ") + message, rc);
            else
                StoreError::set(error, StoreError::Code::Sqlite,
                    QStringLiteral("cannot read %1: %2").arg(path, message), rc);
        }
        sqlite3_finalize(stmt);
        if (!ok)
            return false;
    }
    *blank = answers[0] == 0 && answers[1] == 0;
    return true;
}

// The journal files SQLite may make beside a store. An open that fails removes those it made, so a
// refused file is left as it was found.
class SideFiles
{
public:
    explicit SideFiles(const QString &path)
    {
        for (const char *suffix : { "-wal", "-shm", "-journal" }) {
            const QString side = path + QLatin1String(suffix);
            if (!QFileInfo::exists(side))
                m_new.append(side);
        }
    }
    // Removes the side files this open made. Called only after the connection is closed, and only
    // while nothing was written: they then hold nothing of value.
    void removeMade() const
    {
        for (const QString &side : m_new)
            QFile::remove(side);
    }

private:
    QStringList m_new;
};

} // namespace

std::shared_ptr<StoreCoordinator> StoreCoordinator::open(std::shared_ptr<const StoreModel> model,
    const QString &path, const StoreOptions &options, StoreError *error)
{
    if (!model) {
        StoreError::set(error, StoreError::Code::CannotOpen, QStringLiteral("no model"));
        return nullptr;
    }
    const FileState state = inspectFile(path, options.requireWholeFile);
    switch (state) {
    case FileState::Unreadable:
        StoreError::set(error, StoreError::Code::CannotOpen, QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    case FileState::Foreign:
        StoreError::set(
            error, StoreError::Code::NotAStore, QStringLiteral("%1 is not a store file").arg(path));
        return nullptr;
    case FileState::Truncated:
        StoreError::set(error, StoreError::Code::Corrupt,
            QStringLiteral("%1 is cut short or damaged: its size does not match its header").arg(path));
        return nullptr;
    case FileState::Missing:
    case FileState::Empty:
        // An empty file holds nothing to lose (a store whose creation was cut short): it becomes
        // a new store like a missing one.
        if (!options.createIfMissing) {
            StoreError::set(
                error, StoreError::Code::CannotOpen, QStringLiteral("%1 does not exist").arg(path));
            return nullptr;
        }
        break;
    case FileState::Sqlite:
        break;
    }

    bool isNew = state != FileState::Sqlite;
    // A file in rollback-journal mode (a backup, a package) may be read where it cannot be
    // written; its writes fail when they happen. A WAL store is the one every save writes.
    const bool wal = options.journalMode == StoreOptions::JournalMode::Wal;
    if (wal && !checkFolderWritable(path, error))
        return nullptr;
    const SideFiles sideFiles(path);
    sqlite3 *db = openConnection(path, isNew, error);
    if (!db) {
        sideFiles.removeMade();
        return nullptr;
    }
    // SQLite opens a file it may not write read-only rather than failing.
    if (wal && sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        sideFiles.removeMade();
        setCannotWrite(error, path, QStringLiteral("the file is read-only"));
        return nullptr;
    }
    auto connection = std::make_unique<StoreConnection>(db);
    // Until the file is ours, a failure closes the connection (without checkpoint: the file is as
    // it was) and removes the journal files the attempt made, and a file this call made.
    bool written = false;
    const auto fail = [&]() -> std::shared_ptr<StoreCoordinator> {
        connection.reset();
        if (!written || state != FileState::Sqlite) {
            sideFiles.removeMade();
            if (state == FileState::Missing)
                QFile::remove(path);
        }
        return nullptr;
    };

    QString storeId;
    if (!isNew) {
        bool blank = false;
        if (!isBlankDatabase(db, path, &blank, error))
            return fail();
        if (blank) {
            // A store whose creation was cut short: nothing in it to lose, made anew like an
            // empty file.
            if (!options.createIfMissing) {
                StoreError::set(
                    error, StoreError::Code::CannotOpen, QStringLiteral("%1 holds no store yet").arg(path));
                return fail();
            }
            isNew = true;
        } else if (!StoreSchema::inspect(db, *model, options.verifyIntegrity, &storeId, error)) {
            if (error && isAccessFailure(error->sqliteCode))
                setCannotWrite(error, path,
                    QStringLiteral("the file or its folder is read-only (%1)").arg(error->message),
                    error->sqliteCode);
            return fail();
        }
    }

    // From here on the file is ours and may be written.
    written = true;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (!pragma(db, "PRAGMA query_only = 0", error) || !pragma(db, "PRAGMA busy_timeout = 10000", error))
        return fail();
    if (!pragma(db, wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE", error)
        || !pragma(db, wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL", error))
        return fail();
    if (isNew) {
        if (!StoreSchema::create(db, *model, &storeId, error))
            return fail();
    } else if (!StoreSchema::migrate(db, *model, error)) {
        return fail();
    }
    if (textmatch::registerSqlFunction(db) != SQLITE_OK) {
        connection->setError(
            error, StoreError::Code::Sqlite, QStringLiteral("cannot register text functions"));
        return fail();
    }

    std::shared_ptr<StoreCoordinator> coordinator(new StoreCoordinator());
    coordinator->m_model = std::move(model);
    coordinator->m_path = path;
    coordinator->m_storeIdentifier = storeId;
    coordinator->m_options = options;
    coordinator->m_connection = std::move(connection);
    return coordinator;
}

StoreCoordinator::~StoreCoordinator() = default;

void StoreCoordinator::setFaultInjector(FaultInjector injector)
{
    QMutexLocker lock(&m_connection->mutex());
    m_connection->faultInjector = std::move(injector);
}

} // namespace store
