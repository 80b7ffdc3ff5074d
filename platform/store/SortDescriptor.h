#pragma once
// One sort key of a fetch. Strings sort by code point, nil sorts before every value (as SQLite
// orders NULL), so pending in-memory results sort exactly as store results do.
#include <QString>

namespace store {

struct SortDescriptor
{
    QString key;
    bool ascending = true;

    static SortDescriptor asc(const QString &key) { return { key, true }; }
    static SortDescriptor desc(const QString &key) { return { key, false }; }
};

} // namespace store
