/*
 * Opens a database file and runs the caller's statements on it one at a time: prepare, bind, step
 * to the end, finalize. The constructor, run() and close() all report through fail(), whose stored
 * code decides ok() and so stops every later statement.
 */
#include "platform/store/SqliteFileWriter.h"

#include <sqlite3.h>

namespace store {

SqliteFileWriter::SqliteFileWriter(const QString &path)
{
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open can still hand back a handle, which carries the message and has to be closed.
    if (rc != SQLITE_OK) {
        fail(rc, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("cannot open"));
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SqliteFileWriter::~SqliteFileWriter()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool SqliteFileWriter::fail(int code, const QString &message)
{
    // Only the first failure is kept. Code 0 becomes SQLITE_ERROR because ok() reads 0 as success:
    // an empty statement, for one, prepares with SQLITE_OK but yields no statement.
    if (m_code == 0) {
        m_code = code == 0 ? SQLITE_ERROR : code;
        m_message = message;
    }
    return false;
}

bool SqliteFileWriter::run(const QString &statement, const QVariantList &values)
{
    if (!ok() || !m_db)
        return false;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = statement.toUtf8();
    // With no tail pointer passed, only the first statement in the text is compiled and run.
    int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return fail(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    if (sqlite3_bind_parameter_count(stmt) != values.size()) {
        sqlite3_finalize(stmt);
        return fail(SQLITE_RANGE,
            QStringLiteral("%1 values for %2 parameters")
                .arg(values.size())
                .arg(sqlite3_bind_parameter_count(stmt)));
    }
    // A failed bind ends the loop and skips the stepping below, so a statement never runs with
    // part of its values.
    for (int k = 0; k < values.size() && rc == SQLITE_OK; ++k) {
        const QVariant &value = values.at(k);
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, k + 1, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt, k + 1, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone when this block ends.
            rc = sqlite3_bind_blob64(
                stmt, k + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            if (!value.isValid()) {
                rc = sqlite3_bind_null(stmt, k + 1);
            } else {
                // Types without a case above, such as a date, are stored as their string form.
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, k + 1, text.constData(), sqlite3_uint64(text.size()),
                    SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        }
    }
    if (rc == SQLITE_OK) {
        // Rows a statement answers are stepped over and dropped.
        do
            rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW);
    }
    const bool done = rc == SQLITE_DONE || rc == SQLITE_OK;
    const QString message = done ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
    return done || fail(rc, message);
}

bool SqliteFileWriter::close()
{
    if (m_db) {
        const int rc = sqlite3_close(m_db);
        // Cleared so that the destructor or a second close() does not close the handle again.
        m_db = nullptr;
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("close failed"));
    }
    return ok();
}

} // namespace store
