#pragma once
// Where the application keeps the cloud account: the server's address and the user name in the
// settings, the password in the desktop's secret store alone (schema "org.vellorance.CloudServer",
// attributes "server" and "user"). Also the engine's setup as the application makes it: the
// CouchDB service, the kept password, and alerts in the main window.
// Thread contract: main thread only.
#include "sync/CloudSyncEngine.h"

#include <QString>
#include <QUrl>

class CloudAccountStore
{
public:
    static cloud::CloudSyncEngine::Setup engineSetup();
    static QString storedPassword(const QUrl &server, const QString &user);
    static bool keepPassword(const QUrl &server, const QString &user, const QString &password);
    static void forgetPassword(const QUrl &server, const QString &user);
};
