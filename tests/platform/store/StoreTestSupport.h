#pragma once
// Shared fixtures of the store tests: a small model, fresh store paths, raw SQLite peeks.
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable gtest messages for Qt text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace storetest {

// Model "TestModel": entity "Note" (noteid indexed, topicid indexed, title, body, zindex i32,
// startpage i64, score double, flag bool, note_date date, blob binary, notes transformable) and
// entity "Topic" (topicid, title, lastvisit date).
std::shared_ptr<store::StoreModel> makeModel();
// The same model without the attributes added later ("score", "flag", "blob") and without Topic.
std::shared_ptr<store::StoreModel> makeOlderModel();

// A new path in a fresh temporary folder.
QString newStorePath(const QString &name = QStringLiteral("test.sqlite"));

std::shared_ptr<store::StoreCoordinator> openStore(const QString &path,
    std::shared_ptr<store::StoreModel> model = makeModel(), store::StoreOptions options = {});

QByteArray readFile(const QString &path);
// Names of the tables and indexes in the file (read with the SQLite C API, as ".schema" would).
QStringList schemaNames(const QString &path);
// Column names of one table.
QStringList columnNames(const QString &path, const QString &table);
// Runs one statement on the file with a separate raw connection.
bool rawExec(const QString &path, const QByteArray &sql);
// The number of rows of a table via a separate raw connection (-1 on error).
qint64 rawCount(const QString &path, const QString &table);

// Inserts a note with the given values into ctx; answers it.
store::RecordPtr addNote(
    store::Context &ctx, const QString &noteid, const QString &topicid, const QString &title = QString());

} // namespace storetest
