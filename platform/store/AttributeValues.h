#pragma once
// Internal to the store: how attribute values look in memory and in SQLite, and how two of them
// compare. Shared by records, saves, fetches and the in-memory predicate evaluation so that the
// store and memory always agree.
//
// In memory every value is normalised per type: String QString, the integer types qint64, Double
// double, Boolean bool, Date QDateTime (UTC, millisecond precision), Binary QByteArray,
// Transformable the QVariant as given. Nil is an invalid QVariant.
#include "platform/store/AttributeDescription.h"

#include <QVariant>

struct sqlite3_stmt;

namespace store {

class StoreModel;

namespace attributevalues {

// Converts value to the attribute type's normal form. Answers false when it cannot (the value is
// then refused); nil in gives nil out.
bool coerce(const QVariant &value, AttributeType type, QVariant *out);

// Binds a normalised value (or nil) at the 1-based parameter index.
int bind(sqlite3_stmt *stmt, int index, const QVariant &value, AttributeType type, const StoreModel &model);
// Binds a plain comparison value whose SQL form is already decided (text, integer, real, blob).
int bindPlain(sqlite3_stmt *stmt, int index, const QVariant &value);

// Reads column col as a normalised value of type.
QVariant read(sqlite3_stmt *stmt, int col, AttributeType type, const StoreModel &model);

// The value as SQLite stores it (dates as milliseconds, booleans as 0/1); for comparisons.
QVariant toSqlValue(const QVariant &value, AttributeType type);

// Three-way comparison of two non-nil normalised values of one type, in SQLite's order
// (numbers numerically, text by code point, bytes by memcmp).
int compare(const QVariant &a, const QVariant &b, AttributeType type);
// Equality of two values (nil included).
bool equal(const QVariant &a, const QVariant &b, AttributeType type);

// Text order by Unicode code point (SQLite's BINARY collation over UTF-8).
int compareCodePoints(QStringView a, QStringView b);

} // namespace attributevalues
} // namespace store
