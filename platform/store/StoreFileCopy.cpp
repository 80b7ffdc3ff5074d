#include "platform/store/StoreFileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <sqlite3.h>

namespace store {

namespace {

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

QString errorOf(sqlite3 *db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Closes a connection when it goes out of scope.
struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

bool removeSideFiles(const QString &path)
{
    bool removed = true;
    for (const QString &side : StoreFileCopy::sideFiles(path)) {
        if (QFileInfo::exists(side) || QFileInfo(side).isSymLink())
            removed = QFile::remove(side) && removed;
    }
    return removed;
}

} // namespace

QStringList StoreFileCopy::sideFiles(const QString &path)
{
    return { path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
        path + QStringLiteral("-journal") };
}

bool StoreFileCopy::copy(const QString &sourcePath, const QString &destinationPath, QString *error)
{
    if (!QFileInfo(sourcePath).isFile()) {
        setError(error, QStringLiteral("no store file at %1").arg(sourcePath));
        return false;
    }
    const QString partPath = destinationPath + QStringLiteral(".part");
    QFile::remove(partPath);
    removeSideFiles(partPath);

    // The source is opened read-write so that it can share the WAL index with the writers, but
    // refuses writes and does not checkpoint when it closes: the copy never changes the store.
    Connection source;
    int rc = sqlite3_open_v2(QFile::encodeName(sourcePath).constData(), &source.db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(sourcePath, errorOf(source.db, rc)));
        return false;
    }
    sqlite3_db_config(source.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(source.db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(source.db, kBusyTimeoutMs);

    bool copied = false;
    {
        Connection part;
        rc = sqlite3_open_v2(QFile::encodeName(partPath).constData(), &part.db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            setError(error, QStringLiteral("cannot create %1: %2").arg(partPath, errorOf(part.db, rc)));
        } else if (sqlite3_backup *backup = sqlite3_backup_init(part.db, "main", source.db, "main")) {
            // All pages in one step: one read transaction, hence one snapshot of the source. A
            // source locked by a writer (rollback mode, or a checkpoint that needs it) is retried
            // for at most the busy timeout.
            int waitedMs = 0;
            do {
                rc = sqlite3_backup_step(backup, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    sqlite3_sleep(20);
                    waitedMs += 20;
                }
            } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waitedMs < kBusyTimeoutMs);
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE && finished == SQLITE_OK) {
                // The copied header still says WAL when the source is in WAL mode; rollback mode
                // makes the copy one file that opens without a log beside it.
                char *message = nullptr;
                rc = sqlite3_exec(part.db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, &message);
                if (rc == SQLITE_OK)
                    copied = true;
                else
                    setError(error,
                        QStringLiteral("cannot finish %1: %2").arg(partPath, QString::fromUtf8(message)));
                sqlite3_free(message);
            } else {
                setError(error,
                    QStringLiteral("cannot copy %1: %2")
                        .arg(sourcePath, QString::fromUtf8(sqlite3_errstr(rc))));
            }
        } else {
            setError(error, QStringLiteral("cannot copy %1: %2").arg(sourcePath, errorOf(part.db, rc)));
        }
    }
    if (copied && !removeSideFiles(destinationPath)) {
        setError(error, QStringLiteral("cannot remove the old side files of %1").arg(destinationPath));
        copied = false;
    }
    if (copied
        && std::rename(
               QFile::encodeName(partPath).constData(), QFile::encodeName(destinationPath).constData())
            != 0) {
        setError(error, QStringLiteral("cannot move the copy to %1").arg(destinationPath));
        copied = false;
    }
    if (!copied) {
        QFile::remove(partPath);
        removeSideFiles(partPath);
    }
    return copied;
}

} // namespace store
