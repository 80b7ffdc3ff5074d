#pragma once
// Internal to the store: the text operators of predicates (CONTAINS, BEGINSWITH, ENDSWITH, LIKE,
// and comparisons with [c]/[d]), one implementation used both in memory and, registered as the
// SQL function vl_text(op, options, lhs, rhs), inside SQLite. Values are compared literally:
// no character of the right-hand side is a wildcard except '*' and '?' for LIKE.
#include <QString>

struct sqlite3;

namespace store::textmatch {

enum Op {
    Equal = 0,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Contains,
    BeginsWith,
    EndsWith,
    Like,
};
enum Option { CaseInsensitive = 1, DiacriticInsensitive = 2 };

// Case folding and diacritic removal per options; identity for options 0.
QString fold(const QString &text, int options);
// The operator over two texts already folded with the same options.
bool matchFolded(int op, QStringView lhs, QStringView rhs);
bool match(int op, int options, const QString &lhs, const QString &rhs);

// Registers vl_text on a connection. Answers the SQLite result code.
int registerSqlFunction(sqlite3 *db);

} // namespace store::textmatch
