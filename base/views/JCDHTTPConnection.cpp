/*
 * Runs one network request and reports it through callbacks. executeRequestOnSuccess sends it and
 * makes the object hold itself; each set of headers resets the body, chunks are gathered in memory
 * or written to a file, and didFinish chooses between success and failure. finishLoad ends the
 * load and sets m_done, at which later data, progress and finish signals turn away.
 */
#include "base/views/JCDHTTPConnection.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QStringDecoder>
#include <QTimer>

std::shared_ptr<JCDHTTPConnection> JCDHTTPConnection::initWithRequest(const QNetworkRequest &request)
{
    return std::shared_ptr<JCDHTTPConnection>(new JCDHTTPConnection(request));
}

JCDHTTPConnection::JCDHTTPConnection(const QNetworkRequest &request)
    : m_request(request)
{
}

JCDHTTPConnection::~JCDHTTPConnection()
{
    if (m_reply) {
        // abort() emits finished() before it returns; with m_done set, didFinish turns away and no
        // callback runs from a dying object.
        m_done = true;
        m_reply->abort();
    }
}

QString JCDHTTPConnection::body() const
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(m_data);
    // Bytes that are not valid UTF-8 give a null string, an empty body a non-null empty one, so
    // isNull() tells the two apart.
    if (decoder.hasError())
        return {};
    return text.isNull() ? QStringLiteral("") : text;
}

bool JCDHTTPConnection::executeRequestOnSuccess(
    SuccessBlock success, FailureBlock failure, ProgressBlock didSendData, ResponseBlock urlResponse)
{
    if (m_started)
        return false;
    const QUrl url = m_request.url();
    m_manager = new QNetworkAccessManager(this);
    // A refused URL returns false before the callbacks are stored, so none of them will run.
    if (!url.isValid() || url.scheme().isEmpty()
        || !m_manager->supportedSchemes().contains(url.scheme(), Qt::CaseInsensitive))
        return false;
    m_started = true;
    m_onSuccess = std::move(success);
    m_onFailure = std::move(failure);
    m_onDidSendData = std::move(didSendData);
    m_onUrlResponse = std::move(urlResponse);

    QNetworkRequest request = m_request;
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_manager->sendCustomRequest(request, m_method, m_body);
    // Keeps the object alive while the request runs, even if the caller drops its handle.
    // shared_from_this needs a shared_ptr to own the object already, as initWithRequest arranges.
    m_keepAlive = shared_from_this();

    // Each set of headers, a redirect's and the final one's, starts the data afresh.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &JCDHTTPConnection::didReceiveResponse);
    connect(m_reply, &QNetworkReply::redirected, this, [this] { restartBody(); });
    connect(m_reply, &QNetworkReply::readyRead, this, &JCDHTTPConnection::didReceiveData);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &JCDHTTPConnection::didSendBodyData);
    connect(m_reply, &QNetworkReply::finished, this, &JCDHTTPConnection::didFinish);
    return true;
}

void JCDHTTPConnection::didReceiveResponse()
{
    if (m_done || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return; // metadata without a status line: not a response yet
    HTTPURLResponse r;
    r.url = m_reply->url();
    r.statusCode = status.toInt();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    r.expectedContentLength = length.isValid() ? length.toLongLong() : -1;
    r.headers = m_reply->rawHeaderPairs();
    m_response = r;
    restartBody();
    if (m_onUrlResponse && !m_onUrlResponse(r)) {
        finishLoad(); // cancelled: no further callback
    }
}

void JCDHTTPConnection::didReceiveData()
{
    if (m_done || !m_reply)
        return;
    // Headers come first: handling them later would clear this chunk through restartBody. The
    // response block may also cancel the load here, hence the second test of m_done.
    if (!m_response)
        didReceiveResponse();
    if (m_done)
        return;
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (m_sink) {
        if (m_sinkFailed || m_sink->write(chunk) != chunk.size()) {
            // Recorded so that didFinish reports the write error rather than the cancellation that
            // abort() leaves in the reply.
            m_sinkFailed = true;
            m_reply->abort(); // finished() follows and reports the failure
            return;
        }
    } else {
        m_data.append(chunk);
    }
    m_received += chunk.size();
    if (m_onDidSendData)
        m_onDidSendData(chunk.size(), m_received, m_response ? m_response->expectedContentLength : -1);
}

void JCDHTTPConnection::didSendBodyData(qint64 sent, qint64 total)
{
    if (m_done || sent <= m_sent)
        return;
    // Qt reports running totals, and the block gets the step as well: counts of 100 and then 250
    // give steps of 100 and 150.
    const qint64 step = sent - m_sent;
    m_sent = sent;
    if (m_onDidSendData)
        m_onDidSendData(step, sent, total);
}

void JCDHTTPConnection::didFinish()
{
    if (m_done || !m_reply)
        return;
    didReceiveData();
    if (m_done)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    // With a status present, content and server errors count as answers: a 404 reaches the success
    // block, while a connection lost after a 200 is still a failure.
    const bool httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // Flushed by hand because close() returns no result; closed before the callbacks so that the
    // success block finds the whole file on disk.
    if (m_sink && !m_sink->flush())
        m_sinkFailed = true;
    if (m_sink)
        m_sink->close();
    // An HTTP error status is an answer, not a failure of the load.
    const bool failed = m_sinkFailed
        || (error != QNetworkReply::NoError && !(httpStatus && error >= QNetworkReply::ContentAccessDenied));
    auto self = m_keepAlive; // the callbacks may drop the caller's last handle
    if (failed) {
        const URLError why = m_sinkFailed ? URLError { QNetworkReply::UnknownContentError,
            tr("The download could not be written to %1").arg(m_sinkPath) }
                                          : URLError { error, m_reply->errorString() };
        if (m_onFailure)
            m_onFailure(m_response, m_data, why);
    } else if (m_onSuccess) {
        if (!m_response)
            didReceiveResponse();
        m_onSuccess(m_response.value_or(HTTPURLResponse {}), m_data);
    }
    finishLoad();
}

void JCDHTTPConnection::restartBody()
{
    m_data.clear();
    m_received = 0;
    if (m_sinkPath.isEmpty())
        return;
    if (!m_sink)
        m_sink = std::make_unique<QFile>(m_sinkPath);
    // An open QFile cannot be opened again, so it is closed first; Truncate then drops what a
    // redirect's body had written.
    m_sink->close();
    if (!m_sink->open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_sinkFailed = true;
}

void JCDHTTPConnection::finishLoad()
{
    m_done = true;
    if (m_reply) {
        // Disconnected first, since abort() can emit finished() into this object. deleteLater,
        // because this can run inside one of the reply's own signals.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Releases what the blocks captured, which may include a handle to this connection.
    m_onSuccess = nullptr;
    m_onFailure = nullptr;
    m_onDidSendData = nullptr;
    m_onUrlResponse = nullptr;
    // Drop the self-reference last and not from inside a callback's stack frame.
    QTimer::singleShot(0, [keep = std::move(m_keepAlive)] {});
}
