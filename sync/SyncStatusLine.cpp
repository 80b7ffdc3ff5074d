/*
 * Turns the sync state into display text by a chain of early returns, so the order of the tests is
 * the priority of the messages. Both functions keep no state and answer an empty string when
 * signed out.
 */
#include "sync/SyncStatusLine.h"

#include "base/Localized.h"

namespace cloud {

QString syncStatusLine(const SyncStatusInputs &in)
{
    if (!in.authenticated)
        return {};
    // The number goes in after the lookup, because the text with its placeholder is the key; a
    // translation may put the placeholder anywhere.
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

QString docStatusLine(bool authenticated, int downloading, int uploading)
{
    if (!authenticated)
        return {};
    if (downloading == 0 && uploading == 0)
        return localized("Documents synced");
    QString line = localized("Doc downloading: %d uploading: %d");
    for (const int count : { downloading, uploading }) {
        // Each round fills the first placeholder still left: with 2 and 5, the first %d becomes 2
        // and the next search finds the second one for 5. A translation with fewer placeholders
        // simply drops a count.
        const qsizetype at = line.indexOf(QLatin1String("%d"));
        if (at >= 0)
            line.replace(at, 2, QString::number(count));
    }
    return line;
}

} // namespace cloud
