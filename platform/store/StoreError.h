#pragma once
// The error value of every failing store operation. Store calls never throw: they answer false, null
// or an empty result and, when the caller passes a StoreError, fill it in.
#include <QString>

namespace store {

struct StoreError
{
    enum class Code {
        None = 0,
        NotAStore, // the file is not SQLite, or is SQLite without our format table
        Corrupt, // SQLite reports the file damaged or truncated
        WrongModel, // a store of another model, or of a newer format version
        SchemaConflict, // an attribute changed its type since the store was written
        CannotOpen, // the file or its folder cannot be opened or created
        InvalidPredicate, // the predicate format does not parse
        InvalidRequest, // unknown entity or key, or an operator the attribute type does not allow
        SaveFailed, // a statement of the save failed; nothing of the save was written
        NoStore, // the context has no open store
        Sqlite, // any other SQLite failure
    };

    Code code = Code::None;
    QString message; // for logs and the error presentation; English
    int sqliteCode = 0; // the extended SQLite result code when SQLite reported the failure

    bool isError() const { return code != Code::None; }
    // True when SQLite failed only because another connection or process held the file: the
    // same work can succeed later, so nothing of it need be given up.
    bool isBusy() const
    {
        return (sqliteCode & 0xff) == 5 /* SQLITE_BUSY */ || (sqliteCode & 0xff) == 6 /* SQLITE_LOCKED */;
    }
    void clear() { *this = StoreError(); }
    // Fills *error when it is not null; a small helper for the many "StoreError *error" parameters.
    static void set(StoreError *error, Code code, const QString &message, int sqliteCode = 0)
    {
        if (error)
            *error = StoreError { code, message, sqliteCode };
    }
};

} // namespace store
