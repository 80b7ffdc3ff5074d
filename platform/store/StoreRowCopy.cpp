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
// of its saves. Rows of a SELECT go to `row`; `stepping`, when given, hears every kStepsPerCall
// steps of SQLite's machine how many it has taken (a long statement's only sign of progress).
class Statements
{
public:
    static constexpr int kStepsPerCall = 1000;
    using Stepping = std::function<void(qint64 steps)>;

    Statements(StoreConnection &c, StoreError *error)
        : m_c(c)
        , m_error(error)
    {
    }

    bool run(const QByteArray &sql, const QList<QVariant> &arguments = {},
        const std::function<void(sqlite3_stmt *)> &row = {}, const Stepping &stepping = {})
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
        struct Steps
        {
            const Stepping &report;
            qint64 taken = 0;
        } steps { stepping };
        if (stepping) {
            sqlite3_progress_handler(
                m_c.handle(), kStepsPerCall,
                [](void *context) {
                    auto *s = static_cast<Steps *>(context);
                    s->report(s->taken += kStepsPerCall);
                    return 0;
                },
                &steps);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (row)
                row(stmt);
        }
        if (stepping)
            sqlite3_progress_handler(m_c.handle(), 0, nullptr, nullptr);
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

// The row of table `table` (aliased o) that stands for the key value of row s: the one with the
// greatest `newestBy` (nil least, the earliest of equal ones), or the earliest.
QByteArray winnerOf(const QByteArray &table, const StoreRowCopy::Selection &selection)
{
    const QByteArray key = quoted(selection.key);
    return selection.newestBy.isEmpty()
        ? "SELECT min(o.z_pk) FROM " + table + " AS o WHERE o." + key + " = s." + key
        : "SELECT o.z_pk FROM " + table + " AS o WHERE o." + key + " = s." + key + " ORDER BY o."
            + quoted(selection.newestBy) + " DESC, o.z_pk LIMIT 1";
}

// The condition that picks the copied rows of table `table` (aliased s): one per key value, or all.
QByteArray selectionCondition(const QByteArray &table, const StoreRowCopy::Selection &selection)
{
    if (selection.key.isEmpty())
        return "1";
    const QByteArray key = quoted(selection.key);
    const QByteArray keyed = "s.z_pk = (" + winnerOf(table, selection) + ")";
    return selection.keepKeyless ? "(s." + key + " IS NULL OR " + keyed + ")"
                                 : "(s." + key + " IS NOT NULL AND " + keyed + ")";
}

// The columns of a table as SQLite describes them (name, type, not null, default, key), in order.
QStringList layoutOf(Statements &statements, const QString &table, const char *schema, bool *ok)
{
    QStringList columns;
    *ok = statements.run("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1, ?2)",
        { table, QString::fromLatin1(schema) }, [&](sqlite3_stmt *s) {
            QString column;
            for (int i = 0; i < 5; ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                column += (text ? QString::fromUtf8(text) : QStringLiteral("<nil>")) + QLatin1Char('|');
            }
            columns.append(column);
        });
    return columns;
}

// Leaves in `table` (copied whole) only the rows the selection picks.
bool pruneToSelection(
    Statements &statements, const QByteArray &table, const StoreRowCopy::Selection &selection)
{
    if (selection.key.isEmpty())
        return true;
    const QByteArray key = quoted(selection.key);
    if (!selection.keepKeyless && !statements.run("DELETE FROM " + table + " WHERE " + key + " IS NULL"))
        return false;
    // Only keys held more than once are looked at: one pass over the key's index, not a choice
    // per row.
    return statements.run("DELETE FROM " + table + " AS s WHERE s." + key + " IN (SELECT " + key + " FROM "
        + table + " WHERE " + key + " IS NOT NULL GROUP BY " + key + " HAVING count(*) > 1) AND s.z_pk <> ("
        + winnerOf(table, selection) + ")");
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
    Statements statements(m_destination.connection(), nullptr);
    if (m_inTransaction)
        statements.run("ROLLBACK");
    if (m_cacheSize != 0)
        statements.run("PRAGMA main.cache_size = " + QByteArray::number(m_cacheSize));
    if (m_attached)
        statements.run(QByteArray("DETACH DATABASE ") + kSource);
}

bool StoreRowCopy::begin(StoreError *error)
{
    if (!m_attached || m_inTransaction) {
        StoreError::set(
            error, StoreError::Code::InvalidRequest, QStringLiteral("no source, or begun already"));
        return false;
    }
    Statements statements(m_destination.connection(), error);
    // A whole table goes over in one statement: pages it writes stay in memory until the commit
    // instead of being spilled (each spill syncs the journal). Bounded at 64 MB; more spills. The
    // connection gets its own size back when the copy goes.
    m_inTransaction = statements.run("PRAGMA main.cache_size", {},
                          [&](sqlite3_stmt *s) { m_cacheSize = sqlite3_column_int64(s, 0); })
        && statements.run("PRAGMA main.cache_size = -65536") && statements.run("BEGIN IMMEDIATE");
    return m_inTransaction;
}

bool StoreRowCopy::commit(StoreError *error)
{
    if (!m_inTransaction) {
        StoreError::set(error, StoreError::Code::InvalidRequest, QStringLiteral("no copy begun"));
        return false;
    }
    m_inTransaction = false;
    if (Statements(m_destination.connection(), error).run("COMMIT"))
        return true;
    Statements(m_destination.connection(), nullptr).run("ROLLBACK");
    return false;
}

bool StoreRowCopy::copyEntity(
    const QString &entity, const Selection &selection, const Progress &progress, StoreError *error)
{
    const EntityDescription *description = m_destination.model().entity(entity);
    if (!m_inTransaction || !description) {
        StoreError::set(error, StoreError::Code::InvalidRequest,
            QStringLiteral("no copy begun, or no entity %1").arg(entity));
        return false;
    }
    const QString table = description->tableName();
    const QByteArray name = quoted(table);
    const QByteArray source = QByteArray(kSource) + '.' + name;
    const QByteArray destination = "main." + name;

    Statements statements(m_destination.connection(), error);
    qint64 first = 0, last = -1;
    bool ok = statements.run("SELECT min(z_pk), max(z_pk) FROM " + source, {}, [&](sqlite3_stmt *s) {
        if (sqlite3_column_type(s, 0) != SQLITE_NULL) {
            first = sqlite3_column_int64(s, 0);
            last = sqlite3_column_int64(s, 1);
        }
    });
    const qint64 total = last - first + 1;
    bool sameLayout = false;
    if (ok) {
        const QStringList here = layoutOf(statements, table, "main", &ok);
        sameLayout = ok && !here.isEmpty() && here == layoutOf(statements, table, kSource, &ok);
    }
    if (ok && sameLayout) {
        // Column for column alike (a store migrated since may hold its columns in another
        // order), so "SELECT *" is SQLite's transfer form: records and index entries go over as
        // they are stored, keys included, instead of being built again row by row. The rows the
        // selection leaves out are then taken away again.
        //
        // While it runs, progress is estimated from the steps taken: the transfer takes a few per
        // row and a few per index entry (about 6 and 3). Never 100 before it is done.
        int indexes = 0;
        for (const auto &a : description->attributes())
            indexes += a.indexed ? 1 : 0;
        const qint64 stepsPerRow = 6 + 3 * indexes;
        const Statements::Stepping stepping = [&](qint64 steps) {
            if (progress && total > 1)
                progress(qMin(total - 1, steps / stepsPerRow), total);
        };
        ok = statements.run("INSERT INTO " + destination + " SELECT * FROM " + source, {}, {}, stepping)
            && pruneToSelection(statements, destination, selection);
        if (ok && progress && total > 0)
            progress(total, total);
    } else if (ok) {
        QByteArray copySlice = "INSERT INTO " + destination + " (";
        QByteArray values;
        for (const QString &column : description->attributeNames()) {
            copySlice += (values.isEmpty() ? "" : ", ") + quoted(column);
            values += (values.isEmpty() ? "s." : ", s.") + quoted(column);
        }
        copySlice += ") SELECT " + values + " FROM " + source + " AS s WHERE s.z_pk BETWEEN ?1 AND ?2 AND "
            + selectionCondition(source, selection) + " ORDER BY s.z_pk";
        for (qint64 from = first; ok && from <= last; from += kSliceRows) {
            const qint64 to = qMin(last, from + kSliceRows - 1);
            ok = statements.run(copySlice, { from, to });
            // Between slices the connection is free: the caller's event loop may turn.
            if (ok && progress)
                progress(to - first + 1, total);
        }
    }
    if (ok)
        return true;
    m_inTransaction = false;
    Statements(m_destination.connection(), nullptr).run("ROLLBACK");
    return false;
}

} // namespace store
