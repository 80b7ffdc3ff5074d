#include "platform/store/StoreCoordinator.h"

#include "platform/store/StoreConnection.h"
#include "platform/store/StoreSchema.h"
#include "platform/store/TextMatch.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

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

// What the file at path looks like before SQLite sees it.
enum class FileState { Missing, Empty, Sqlite, Foreign, Unreadable };

FileState inspectFile(const QString &path)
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
    const QByteArray head = file.read(sizeof kSqliteMagic);
    // A SQLite file is at least one 512-byte page and starts with the magic text.
    if (info.size() < 512 || head != QByteArray(kSqliteMagic, sizeof kSqliteMagic))
        return FileState::Foreign;
    return FileState::Sqlite;
}

} // namespace

std::shared_ptr<StoreCoordinator> StoreCoordinator::open(std::shared_ptr<const StoreModel> model,
    const QString &path, const StoreOptions &options, StoreError *error)
{
    if (!model) {
        StoreError::set(error, StoreError::Code::CannotOpen, QStringLiteral("no model"));
        return nullptr;
    }
    const FileState state = inspectFile(path);
    switch (state) {
    case FileState::Unreadable:
        StoreError::set(error, StoreError::Code::CannotOpen, QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    case FileState::Foreign:
        StoreError::set(
            error, StoreError::Code::NotAStore, QStringLiteral("%1 is not a store file").arg(path));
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

    const bool isNew = state != FileState::Sqlite;
    sqlite3 *db = openConnection(path, isNew, error);
    if (!db)
        return nullptr;
    auto connection = std::make_unique<StoreConnection>(db);

    QString storeId;
    if (!isNew && !StoreSchema::inspect(db, *model, options.verifyIntegrity, &storeId, error))
        return nullptr; // the connection closes without checkpoint: the file is as it was

    // From here on the file is ours and may be written.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (!pragma(db, "PRAGMA query_only = 0", error) || !pragma(db, "PRAGMA busy_timeout = 10000", error))
        return nullptr;
    const bool wal = options.journalMode == StoreOptions::JournalMode::Wal;
    if (!pragma(db, wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE", error)
        || !pragma(db, wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL", error))
        return nullptr;
    if (isNew) {
        if (!StoreSchema::create(db, *model, &storeId, error))
            return nullptr;
    } else if (!StoreSchema::migrate(db, *model, error)) {
        return nullptr;
    }
    if (textmatch::registerSqlFunction(db) != SQLITE_OK) {
        connection->setError(
            error, StoreError::Code::Sqlite, QStringLiteral("cannot register text functions"));
        return nullptr;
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
