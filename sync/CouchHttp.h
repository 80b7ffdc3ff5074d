#pragma once
// One HTTP exchange with the CouchDB server, on the service's network thread: a request with a
// JSON body (or none), a time limit, a cap on the answer's size, and the answer's status and body
// or the transport failure mapped to a cloud error (refused: NetworkUnavailable; reset or timed
// out: NetworkFailure; TLS: Internal, reported and never retried silently).
//
// The session cookie lives in the access manager's in-memory jar only; nothing is written to disk.
// Logs name the method, the path and the status: never a body, a cookie or a password.
//
// Thread contract: made, used and destroyed on the network thread.
#include "sync/CloudError.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace cloud {

class CouchHttp
{
public:
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 30000;

    struct Reply
    {
        int status = 0; // HTTP status; 0 when the transport failed
        QByteArray body;
        CloudError transport; // set when status is 0
        int retryAfterSeconds = 0;
        QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    };

    explicit CouchHttp(QUrl server);
    ~CouchHttp();

    const QUrl &server() const { return m_server; }
    // `path` is already percent-encoded where needed; `query` is added as it stands.
    void send(const QByteArray &method, const QString &path, const QByteArray &body,
        std::function<void(const Reply &)> done, int timeoutMs = kDefaultTimeoutMs,
        const QString &query = {});
    void sendJson(const QByteArray &method, const QString &path, const QJsonDocument &body,
        std::function<void(const Reply &)> done, int timeoutMs = kDefaultTimeoutMs);
    // Aborts every exchange in flight (their completions get NetworkFailure).
    void abortAll();

private:
    QUrl m_server;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace cloud
