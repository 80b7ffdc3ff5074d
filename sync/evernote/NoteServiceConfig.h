#pragma once
// Where the note service is and who this client is to it: the international and China hosts and
// the consumer key and secret. They come from the build's configuration (CMake cache variables),
// and a file "noteservice.ini" in the user's configuration folder may name them instead (keys
// consumerKey, consumerSecret, host, chinaHost), so no key lives in the source. The environment
// variable VL_NOTESERVICE_HOST may point the client at a service on this computer (tests); it is
// honoured only for 127.0.0.1, the one host spoken to over plain HTTP.
//
// Thread contract: a value; load() reads files and the environment, from any thread.
#include <QString>
#include <QUrl>

struct NoteServiceConfig
{
    QString host; // "name" or "name:port"
    QString chinaHost;
    QString consumerKey;
    QString consumerSecret;

    static NoteServiceConfig load();
    // A client can sign in: a host, a key and a secret.
    bool isComplete() const;
    // `path` on the service's host: https, or http for 127.0.0.1 alone.
    QUrl serviceUrl(const QString &path) const;
    // Whether `url` is one this client may send a token to: https on one of the two hosts, or
    // http on 127.0.0.1 when the service itself is there.
    bool isServiceUrl(const QUrl &url) const;
    static bool isLoopbackHost(const QString &host);
};
