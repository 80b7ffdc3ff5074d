#pragma once
// Where the application keeps the cloud account: the server's address and the user name in the
// settings, the password in the desktop's secret store alone (schema "org.vellorance.CloudServer",
// attributes "server" and "user"). Also the engine's setup as the application makes it: the
// CouchDB service, the kept password, alerts in the main window, and the question asked when the
// signed-in user is not the one this computer synced with (keeping the notebooks here unless the
// user chooses to upload them). The note-service engine's setup. And the synced-folder engine's setup: the
// library's folders it may not use, alerts in the main window. Thread contract: main thread only.
#include "sync/CloudSyncEngine.h"
#include "sync/dropbox/DropboxSyncEngine.h"
#include "sync/evernote/EverNoteSyncEngine.h"

#include <QString>
#include <QUrl>

class CloudAccountStore
{
public:
    static cloud::CloudSyncEngine::Setup engineSetup();
    static dropbox::DropboxSyncEngine::Setup syncedFolderSetup(const QStringList &libraryFolders);
    // The note-service engine's setup: the configured service, the token in the desktop's secret
    // store, the authorisation page in the system browser, alerts titled "Error" over the window.
    static EverNoteSyncEngine::Setup noteServiceSetup();
    // An alert with the text of `messageKey` and an OK button, over the active window.
    static void showAlert(const QString &messageKey);
    static QString storedPassword(const QUrl &server, const QString &user);
    static bool keepPassword(const QUrl &server, const QString &user, const QString &password);
    static void forgetPassword(const QUrl &server, const QString &user);
};
