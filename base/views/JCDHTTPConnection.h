#pragma once
// One URL load reported through callbacks: the response (with a chance to cancel), progress in
// both directions, then exactly one of success (with the bytes) or failure. An HTTP error status
// is a success: callers read the status code. Responses are never cached.
//
// Lifetime: the loader keeps itself alive while its load runs, so callers may drop their handle
// after starting it. Thread contract: start it on a thread with an event loop (the main thread);
// every callback runs on that thread.
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;

// The last response of a load (after redirects, the final one).
struct HTTPURLResponse
{
    QUrl url;
    int statusCode = 0;
    qint64 expectedContentLength = -1; // -1: the server gave no length
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct URLError
{
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    QString message;
};

class JCDHTTPConnection : public QObject, public std::enable_shared_from_this<JCDHTTPConnection>
{
    Q_OBJECT
public:
    using ResponseBlock = std::function<bool(const HTTPURLResponse &)>;
    using ProgressBlock = std::function<void(qint64 bytes, qint64 total, qint64 expected)>;
    using SuccessBlock = std::function<void(const HTTPURLResponse &, const QByteArray &)>;
    using FailureBlock
        = std::function<void(const std::optional<HTTPURLResponse> &, const QByteArray &, const URLError &)>;

    static std::shared_ptr<JCDHTTPConnection> initWithRequest(const QNetworkRequest &request);
    ~JCDHTTPConnection() override;

    const QNetworkRequest &request() const { return m_request; }
    // The method and body sent ("GET" and none by default).
    void setHTTPMethod(const QByteArray &method) { m_method = method; }
    void setHTTPBody(const QByteArray &body) { m_body = body; }

    const std::optional<HTTPURLResponse> &response() const { return m_response; }
    // Bytes received since the last response.
    const QByteArray &data() const { return m_data; }
    // The bytes as UTF-8; a null string when they are not valid UTF-8.
    QString body() const;
    // Streams the body into the file at `path` (created or emptied at each response) instead of
    // holding it: data() stays empty and the callbacks get no bytes. A write that fails ends the
    // load as a failure. Set before the start.
    void setFileSink(const QString &path) { m_sinkPath = path; }
    // Body bytes received since the last response (in memory or in the file).
    qint64 receivedBytes() const { return m_received; }

    // Starts the load. False, with no callback ever, when the request cannot start (no URL, a
    // scheme the network layer does not speak, or a second start).
    bool executeRequestOnSuccess(
        SuccessBlock success, FailureBlock failure, ProgressBlock didSendData, ResponseBlock urlResponse);

private:
    explicit JCDHTTPConnection(const QNetworkRequest &request);
    void didReceiveResponse();
    void didReceiveData();
    void didSendBodyData(qint64 sent, qint64 total);
    void didFinish();
    void finishLoad();
    void restartBody();

    QNetworkRequest m_request;
    QByteArray m_method = "GET";
    QByteArray m_body;
    std::optional<HTTPURLResponse> m_response;
    QByteArray m_data;
    QString m_sinkPath;
    std::unique_ptr<QFile> m_sink;
    qint64 m_received = 0;
    bool m_sinkFailed = false;
    SuccessBlock m_onSuccess;
    FailureBlock m_onFailure;
    ProgressBlock m_onDidSendData;
    ResponseBlock m_onUrlResponse;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    qint64 m_sent = 0;
    bool m_started = false;
    bool m_done = false;
    std::shared_ptr<JCDHTTPConnection> m_keepAlive;
};
