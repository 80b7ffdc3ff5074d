#include "sync/SyncStatusLine.h"

#include "base/Localized.h"

namespace cloud {

QString syncStatusLine(const SyncStatusInputs &in)
{
    if (!in.authenticated)
        return {};
    if (in.downloadingTopics > 0)
        return localized("Downloading %@ notebook(s)")
            .replace(QLatin1String("%@"), QString::number(in.downloadingTopics));
    if (!in.fetchStatus.isEmpty())
        return localized(in.fetchStatus.toUtf8().constData());
    if (!in.uploadStatus.isEmpty())
        return in.uploadStatus;
    if (in.off) {
        if (in.offReason.isEmpty())
            return localized("Database sync off");
        return localized("Database sync off") + QStringLiteral(": ")
            + localized(in.offReason.toUtf8().constData());
    }
    if (in.starting)
        return localized("Database sync starting");
    if (in.accountChoice)
        return localized("Database sync waits for your choice");
    if (in.suspended)
        return localized("Database sync error");
    return localized("Database synced");
}

} // namespace cloud
