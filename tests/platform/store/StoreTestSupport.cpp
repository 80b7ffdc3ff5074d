/*
 * Builds small entity models, opens stores on them in fresh folders, and looks at the resulting
 * SQLite files without going through the store. Queries pass through column0, which opens a
 * connection of its own, gathers the first column as text and closes again, so no handle outlives
 * a call. Failures come back as plain values (a null pointer, an empty list, false or -1) for the
 * test to check.
 */
#include "StoreTestSupport.h"

#include "support/TestHome.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace store;

namespace storetest {

namespace {

// Both models share this entity under one name; the older form just stops after "notes", so its
// attributes are a prefix of the newer form's.
EntityDescription noteEntity(bool older)
{
    EntityDescription note(QStringLiteral("Note"));
    note.addAttribute(QStringLiteral("noteid"), AttributeType::String, true);
    note.addAttribute(QStringLiteral("topicid"), AttributeType::String, true);
    note.addAttribute(QStringLiteral("title"), AttributeType::String);
    note.addAttribute(QStringLiteral("body"), AttributeType::String);
    note.addAttribute(QStringLiteral("zindex"), AttributeType::Integer32);
    note.addAttribute(QStringLiteral("startpage"), AttributeType::Integer64);
    note.addAttribute(QStringLiteral("note_date"), AttributeType::Date);
    note.addAttribute(QStringLiteral("notes"), AttributeType::Transformable);
    if (!older) {
        note.addAttribute(QStringLiteral("score"), AttributeType::Double);
        note.addAttribute(QStringLiteral("flag"), AttributeType::Boolean);
        note.addAttribute(QStringLiteral("blob"), AttributeType::Binary);
    }
    return note;
}

sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(
            QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// A failed open, SQL that does not compile and a query without rows all give an empty list.
QStringList column0(const QString &path, const QByteArray &sql)
{
    QStringList out;
    sqlite3 *db = openRaw(path);
    if (!db)
        return out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    }
    // The statement must go before the connection, since sqlite3_close refuses while one is
    // pending. Finalizing null after a failed prepare does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

} // namespace

std::shared_ptr<StoreModel> makeModel()
{
    auto model = std::make_shared<StoreModel>(QStringLiteral("TestModel"));
    model->addEntity(noteEntity(false));
    EntityDescription topic(QStringLiteral("Topic"));
    topic.addAttribute(QStringLiteral("topicid"), AttributeType::String, true);
    topic.addAttribute(QStringLiteral("title"), AttributeType::String);
    topic.addAttribute(QStringLiteral("lastvisit"), AttributeType::Date);
    model->addEntity(topic);
    return model;
}

std::shared_ptr<StoreModel> makeOlderModel()
{
    auto model = std::make_shared<StoreModel>(QStringLiteral("TestModel"));
    model->addEntity(noteEntity(true));
    return model;
}

QString newStorePath(const QString &name)
{
    return QDir(QString::fromStdString(vltest::makeTempDir("store"))).filePath(name);
}

std::shared_ptr<StoreCoordinator> openStore(
    const QString &path, std::shared_ptr<StoreModel> model, StoreOptions options)
{
    StoreError error;
    // On failure the message goes to the test log and the caller gets null.
    auto c = StoreCoordinator::open(model, path, options, &error);
    if (!c)
        qWarning("openStore: %s", qPrintable(error.message));
    return c;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QStringList schemaNames(const QString &path)
{
    // The filter drops SQLite's own entries, such as automatic indexes; sorting frees expected
    // lists from creation order.
    return column0(path, "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
}

QStringList columnNames(const QString &path, const QString &table)
{
    // An unknown table yields no rows, hence an empty list.
    return column0(path, "SELECT name FROM pragma_table_info('" + table.toUtf8() + "')");
}

bool rawExec(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = openRaw(path);
    if (!db)
        return false;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

qint64 rawCount(const QString &path, const QString &table)
{
    const QStringList r = column0(path, "SELECT count(*) FROM \"" + table.toUtf8() + '"');
    // count(*) answers one row even for an empty table, so an empty table gives 0 and an empty
    // list means the query failed.
    return r.isEmpty() ? -1 : r.first().toLongLong();
}

RecordPtr addNote(Context &ctx, const QString &noteid, const QString &topicid, const QString &title)
{
    RecordPtr r = ctx.insertNewObject(QStringLiteral("Note"));
    r->setValue(QStringLiteral("noteid"), noteid);
    r->setValue(QStringLiteral("topicid"), topicid);
    // A null title, the default, leaves the attribute unset; an empty but non-null string is still
    // stored.
    if (!title.isNull())
        r->setValue(QStringLiteral("title"), title);
    return r;
}

} // namespace storetest
