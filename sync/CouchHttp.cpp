/*
 * Sends requests to one server and reports each through its callback. An answer with any HTTP
 * status, 404 included, arrives as status and body; status 0 means that the transport error tells
 * what happened. sendJson only serialises and calls send, whose finished handler is the one place
 * that runs the callback, for aborted requests too.
 */
#include "sync/CouchHttp.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcHttp, "vellorance.sync.http")

CloudError transportError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return CloudError::of(CloudError::NetworkUnavailable, QStringLiteral("the server cannot be reached"));
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::UnknownNetworkError:
        // A refused certificate is kept apart from the connection failures, so it is not reported
        // as network trouble.
        if (error == QNetworkReply::SslHandshakeFailedError)
            return CloudError::of(
                CloudError::Internal, QStringLiteral("the server's TLS certificate was refused"));
        [[fallthrough]];
    default:
        return CloudError::of(CloudError::NetworkFailure, QStringLiteral("the connection failed"));
    }
}

} // namespace

CouchHttp::CouchHttp(QUrl server)
    : m_server(std::move(server))
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
    // A redirect reaches the caller as its 3xx status and is not followed to an address other than
    // m_server.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CouchHttp::~CouchHttp()
{
    // abort() emits finished, so callbacks of open requests run inside this destructor; what they
    // use must still exist.
    abortAll();
}

void CouchHttp::abortAll()
{
    // The list is a snapshot, and replies go by deleteLater(), so its pointers stay valid while
    // the callbacks run.
    for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>())
        reply->abort();
}

void CouchHttp::sendJson(const QByteArray &method, const QString &path, const QJsonDocument &body,
    std::function<void(const Reply &)> done, int timeoutMs)
{
    // A null document sends no body, whereas an empty object sends "{}".
    send(method, path, body.isNull() ? QByteArray() : body.toJson(QJsonDocument::Compact), std::move(done),
        timeoutMs);
}

void CouchHttp::send(const QByteArray &method, const QString &path, const QByteArray &body,
    std::function<void(const Reply &)> done, int timeoutMs, const QString &query)
{
    QUrl url = m_server;
    // Keeps escapes already in the path: the default mode would turn "%2F" into "%252F".
    url.setPath(path, QUrl::TolerantMode);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_manager->sendCustomRequest(request, method, body);
    auto oversized = std::make_shared<bool>(false);
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply, [reply, oversized](qint64 received, qint64) {
            // The flag is set before abort(), because the finished handler runs within that call
            // and reads it.
            if (received > kMaxAnswerBytes && !*oversized) {
                *oversized = true;
                reply->abort();
            }
        });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, oversized, method, path, done = std::move(done)] {
            reply->deleteLater();
            Reply out;
            out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (*oversized) {
                // The headers may already have brought a 200, which would pass for a good answer.
                out.status = 0;
                out.transport
                    = CloudError::of(CloudError::Internal, QStringLiteral("the answer is too large"));
            } else if (out.status == 0) {
                out.transport = transportError(reply->error());
            } else {
                out.body = reply->readAll();
                // Zero when the header is missing or holds a date.
                out.retryAfterSeconds = reply->rawHeader("Retry-After").toInt();
            }
            // Logs at most two path segments, so "/db/doc/part" appears as "/db/doc"; query and
            // body stay out.
            qCDebug(lcHttp, "%s %s -> %d", method.constData(),
                qPrintable(path.section(QLatin1Char('/'), 0, 2)), out.status);
            done(out);
        });
}

} // namespace cloud
