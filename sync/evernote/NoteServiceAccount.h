#pragma once
// The signed-in account as the service's calls need it: the authentication token (kept in the
// desktop's secret store, never logged), the account's note store address, user id and shard, and
// where the service and this client are (NoteServiceConfig). A value copied to each worker, so no
// connection is shared between threads.
#include "sync/evernote/NoteServiceConfig.h"
#include "sync/evernote/NoteServiceTransport.h"

#include <QString>
#include <QUrl>

struct NoteServiceAccount
{
    NoteServiceConfig config;
    NoteServiceTransportOptions transport;
    QString token;
    QUrl noteStoreUrl;
    int userId = 0;
    QString shard;

    bool isSignedIn() const { return !token.isEmpty() && noteStoreUrl.isValid(); }
    // The account is served from the service's China host.
    bool isChina() const
    {
        return !config.chinaHost.isEmpty()
            && noteStoreUrl.host().compare(
                   QUrl(QStringLiteral("https://") + config.chinaHost).host(), Qt::CaseInsensitive)
            == 0;
    }
    // The user store of the host that serves the account.
    QUrl userStoreUrl() const
    {
        if (isChina()) {
            NoteServiceConfig china = config;
            china.host = config.chinaHost;
            return china.serviceUrl(QStringLiteral("/edam/user"));
        }
        return config.serviceUrl(QStringLiteral("/edam/user"));
    }
};
