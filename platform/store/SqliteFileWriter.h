#pragma once
// Writes a small SQLite database file of a format other programs read (the Anki collection): the
// caller's statements run as given, every value in them bound as a parameter, never pasted into
// the statement text. Every failure is reported: the first failing call answers false and keeps
// SQLite's code and message, and every later call answers false without running, so a caller can
// run a whole sequence and look once. A file whose writing failed should not be offered.
// Thread contract: one writer is used by one thread at a time.
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;

namespace store {

class SqliteFileWriter
{
public:
    // Opens (creating when missing) the database at `path`.
    explicit SqliteFileWriter(const QString &path);
    ~SqliteFileWriter();
    SqliteFileWriter(const SqliteFileWriter &) = delete;
    SqliteFileWriter &operator=(const SqliteFileWriter &) = delete;

    // Runs one statement with `values` bound to its parameters in order (QString as text,
    // integers as integers, doubles as reals, QByteArray as a blob, a null QVariant as NULL).
    bool run(const QString &statement, const QVariantList &values = {});
    // Closes the file; false when closing failed or any earlier call did.
    bool close();

    bool ok() const { return m_code == 0; }
    // SQLite's result code of the first failure (0 while none) and its message.
    int errorCode() const { return m_code; }
    const QString &errorMessage() const { return m_message; }

private:
    bool fail(int code, const QString &message);

    sqlite3 *m_db = nullptr;
    int m_code = 0;
    QString m_message;
};

} // namespace store
