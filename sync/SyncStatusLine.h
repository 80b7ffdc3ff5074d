#pragma once
// The database status line, first match wins: signed out: none; notebooks downloading:
// "Downloading %@ notebook(s)"; a setup step or fetch running: its text; an upload running: its
// text; sync off (the flag, or a cache that cannot open): "Database sync off" (with the reason);
// not yet through the first fetch: "Database sync starting"; a new account waiting for the user's
// choice: "Database sync waits for your choice"; held back: "Database sync error"; else
// "Database synced". Texts are string keys, shown through localized().
//
// Thread contract: a plain function.
#include <QString>

namespace cloud {

struct SyncStatusInputs
{
    bool authenticated = false;
    int downloadingTopics = 0;
    QString fetchStatus; // a key, or empty
    QString uploadStatus; // shown as it stands (it may carry a notebook title)
    bool off = false;
    QString offReason; // a key, or empty
    bool starting = false;
    bool accountChoice = false;
    bool suspended = false;
};

QString syncStatusLine(const SyncStatusInputs &in);

// The book-files status line: signed out: none; files moving: "Doc downloading: %d uploading: %d";
// else "Documents synced".
QString docStatusLine(bool authenticated, int downloading, int uploading);

} // namespace cloud
