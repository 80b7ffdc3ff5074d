#pragma once
// The escaped form of a file name that the cloud syncs keep in "corvane_filteredfiles" (books
// removed from this computer that no sync may bring back): ':' becomes "(-c-)", '|' becomes "(-v-)".
// Thread contract: reentrant.
#include <QString>

inline QString iCloudFileName(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char(':'), QStringLiteral("(-c-)"));
    out.replace(QLatin1Char('|'), QStringLiteral("(-v-)"));
    return out;
}
