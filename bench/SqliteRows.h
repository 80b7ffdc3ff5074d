#pragma once
// The rows of a prepared statement as the references of the store benchmarks read them: text
// columns as strings, every other column as an integer. The statement is reset afterwards, its
// bindings kept.
#include <QList>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace vlbench {

inline QList<QVariantList> readRows(sqlite3_stmt *stmt)
{
    QList<QVariantList> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))));
            else
                row.append(sqlite3_column_int64(stmt, c));
        }
        rows.append(row);
    }
    sqlite3_reset(stmt);
    return rows;
}

} // namespace vlbench
