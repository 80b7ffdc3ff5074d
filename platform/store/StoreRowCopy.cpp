#include "platform/store/StoreRowCopy.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/StoreConnection.h"
#include "platform/store/StoreCoordinator.h"

#include <QFile>
#include <QMutexLocker>

#include <sqlite3.h>

namespace store {

namespace {

constexpr char kSource[] = "vl_copy_source";

// Table and attribute names come from the model (letters, digits, "_"), never from the data; the
// quotes keep names that are SQL words apart.
QByteArray quoted(const QString &name)
{
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

// Runs one statement on the destination's connection under its lock, through the fault injector
// of its saves. Rows of a SELECT go to `row`.
class Statements
{
public:
    Statements(StoreConnection &c, StoreError *error)
        : m_c(c)
        , m_error(error)
    {
    }

    bool run(const QByteArray &sql, const QList<QVariant> &arguments = {},
        const std::function<void(sqlite3_stmt *)> &row = {})
    {
        QMutexLocker lock(&m_c.mutex());
        if (m_c.injectFault(sql)) {
            StoreError::set(
                m_error, StoreError::Code::SaveFailed, QStringLiteral("injected failure"), SQLITE_IOERR);
            return false;
        }
        // Not the connection's statement cache: these name the attached file, which goes again.
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_c.handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            m_c.setError(m_error, StoreError::Code::SaveFailed, QStringLiteral("cannot prepare the copy"));
            return false;
        }
        for (int i = 0; i < arguments.size(); ++i) {
            const QVariant &a = arguments[i];
            if (a.typeId() == QMetaType::QString) {
                const QByteArray text = a.toString().toUtf8();
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, i + 1, a.toLongLong());
            }
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (row)
                row(stmt);
        }
        const bool ok = rc == SQLITE_DONE;
        if (!ok)
            m_c.setError(m_error, StoreError::Code::SaveFailed, QStringLiteral("copy failed"));
        sqlite3_finalize(stmt);
        return ok;
    }

private:
    StoreConnection &m_c;
    StoreError *m_error;
};

// The condition that picks the copied rows of table `t` (aliased s): one per key value, or all.
QByteArray selectionCondition(const QByteArray &table, const StoreRowCopy::Selection &selection)
{
    if (selection.key.isEmpty())
        return "1";
    const QByteArray key = quoted(selection.key);
    const QByteArray winner = selection.newestBy.isEmpty()
        ? "SELECT min(o.z_pk) FROM " + table + " AS o WHERE o." + key + " = s." + key
        : "SELECT o.z_pk FROM " + table + " AS o WHERE o." + key + " = s." + key + " ORDER BY o."
            + quoted(selection.newestBy) + " DESC, o.z_pk LIMIT 1";
    const QByteArray keyed = "s.z_pk = (" + winner + ")";
    return selection.keepKeyless ? "(s." + key + " IS NULL OR " + keyed + ")"
                                 : "(s." + key + " IS NOT NULL AND " + keyed + ")";
}

} // namespace

StoreRowCopy::StoreRowCopy(StoreCoordinator &destination, const QString &sourcePath, StoreError *error)
    : m_destination(destination)
{
    Statements statements(destination.connection(), error);
    m_attached = statements.run(
        QByteArray("ATTACH DATABASE ?1 AS ") + kSource, { QString::fromUtf8(QFile::encodeName(sourcePath)) });
}

StoreRowCopy::~StoreRowCopy()
{
    if (m_attached)
        Statements(m_destination.connection(), nullptr).run(QByteArray("DETACH DATABASE ") + kSource);
}

bool StoreRowCopy::copyEntity(
    const QString &entity, const Selection &selection, const Progress &progress, StoreError *error)
{
    const EntityDescription *description = m_destination.model().entity(entity);
    if (!m_attached || !description) {
        StoreError::set(error, StoreError::Code::InvalidRequest,
            QStringLiteral("no source, or no entity %1").arg(entity));
        return false;
    }
    QByteArray columns;
    for (const QString &name : description->attributeNames())
        columns += (columns.isEmpty() ? "" : ", ") + quoted(name);
    const QByteArray name = quoted(description->tableName());
    const QByteArray source = QByteArray(kSource) + '.' + name;

    Statements statements(m_destination.connection(), error);
    if (!statements.run("BEGIN IMMEDIATE"))
        return false;
    qint64 first = 0, last = -1;
    bool ok = statements.run("SELECT min(z_pk), max(z_pk) FROM " + source, {}, [&](sqlite3_stmt *s) {
        if (sqlite3_column_type(s, 0) != SQLITE_NULL) {
            first = sqlite3_column_int64(s, 0);
            last = sqlite3_column_int64(s, 1);
        }
    });
    QByteArray copySlice = "INSERT INTO main." + name + " (" + columns + ") SELECT ";
    for (const QString &column : description->attributeNames())
        copySlice += (copySlice.endsWith("SELECT ") ? "s." : ", s.") + quoted(column);
    copySlice += " FROM " + source + " AS s WHERE s.z_pk BETWEEN ?1 AND ?2 AND "
        + selectionCondition(source, selection) + " ORDER BY s.z_pk";
    const qint64 total = last - first + 1;
    for (qint64 from = first; ok && from <= last; from += kSliceRows) {
        const qint64 to = qMin(last, from + kSliceRows - 1);
        ok = statements.run(copySlice, { from, to });
        // Between slices nothing is locked: the caller's event loop may turn.
        if (ok && progress)
            progress(to - first + 1, total);
    }
    if (ok && statements.run("COMMIT"))
        return true;
    Statements(m_destination.connection(), nullptr).run("ROLLBACK");
    return false;
}

} // namespace store
