#include "platform/web/WebDownload.h"

#include "platform/web/CertificateExceptions.h"
#include "platform/web/DownloadFileName.h"

#include <QAuthenticator>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace ui {

WebDownload::WebDownload(const WebDownloadCandidate &candidate, QObject *parent)
    : QObject(parent)
    , m_candidate(candidate)
    , m_expected(candidate.expectedLength)
{
}

WebDownload::~WebDownload()
{
    if (m_state != State::Running)
        return;
    // Owner gone mid-transfer: no half file stays behind, and nobody is told.
    if (m_reply) {
        QObject::disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
    m_file.close();
    if (!m_filePath.isEmpty())
        QFile::remove(m_filePath);
}

void WebDownload::setCredential(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

void WebDownload::setCookies(const QList<QNetworkCookie> &cookies)
{
    m_cookies = cookies;
}

QString WebDownload::where() const
{
    return m_candidate.url.scheme() + QStringLiteral("://") + m_candidate.url.host();
}

void WebDownload::failLater(const QString &error)
{
    m_state = State::Running; // so that end() runs once, a turn later
    QTimer::singleShot(0, this, [this, error] { end(State::Failed, error); });
}

bool WebDownload::start(const QString &folder)
{
    if (m_state != State::Idle)
        return false;
    const QString scheme = m_candidate.url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failLater(QStringLiteral("not a network address"));
        return false;
    }
    if (!DownloadFileName::isAllowedFolder(folder)) {
        failLater(QStringLiteral("not one of our folders"));
        return false;
    }
    // The candidate's name is safe already; it is made safe again because a caller may have built
    // the candidate itself.
    const QString name = DownloadFileName::safeName(m_candidate.safeName);
    bool opened = false;
    // Another writer may take the free name between the look and the exclusive open.
    for (int attempt = 0; attempt < 8 && !opened; ++attempt) {
        m_filePath = QDir(folder).filePath(DownloadFileName::uniqueName(folder, name));
        m_file.setFileName(m_filePath);
        opened = m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!opened) {
        m_filePath.clear();
        failLater(QStringLiteral("the file cannot be created"));
        return false;
    }

    m_state = State::Running;
    m_network = std::make_unique<QNetworkAccessManager>();
    auto *jar = new QNetworkCookieJar(m_network.get());
    for (const QNetworkCookie &cookie : m_cookies)
        jar->insertCookie(cookie);
    m_network->setCookieJar(jar);
    QObject::connect(m_network.get(), &QNetworkAccessManager::authenticationRequired, this,
        [this](QNetworkReply *, QAuthenticator *authenticator) {
            // One answer only: a second challenge means the credential was refused, and
            // answering it again would only repeat the refusal.
            if (m_credentialUsed || m_user.isEmpty())
                return; // unanswered: the reply ends with an authentication error
            m_credentialUsed = true;
            authenticator->setUser(m_user);
            authenticator->setPassword(m_password);
        });

    QNetworkRequest request(m_candidate.url);
    request.setTransferTimeout(m_transferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    m_reply = m_network->get(request);
    QObject::connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        // Only the exception the user confirmed for this host and this certificate lets an
        // untrusted server through; any other error ends the transfer.
        if (!m_reply)
            return;
        const QSslCertificate leaf = m_reply->sslConfiguration().peerCertificate();
        if (!CertificateExceptions::contains(
                m_candidate.url.host().toLower(), CertificateExceptions::fingerprint(leaf)))
            return;
        for (const QSslError &error : errors) {
            if (!error.certificate().isNull() && error.certificate() != leaf)
                return; // an error about another certificate of the chain
        }
        m_reply->ignoreSslErrors(errors);
    });
    QObject::connect(m_reply, &QNetworkReply::readyRead, this, [this] { onReadyRead(); });
    QObject::connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        // The server's announced length wins over the one the page's response gave.
        bool ok = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length >= 0)
            m_expected = length;
    });
    return true;
}

void WebDownload::onReadyRead()
{
    if (m_state != State::Running || !m_reply)
        return;
    // Through one buffer kept for the transfer: a fresh array for every piece would be paged in
    // anew each time.
    const qint64 before = m_received;
    if (m_buffer.isEmpty())
        m_buffer.resize(kReadChunk);
    while (m_reply->bytesAvailable() > 0) {
        const qint64 n = m_reply->read(m_buffer.data(), m_buffer.size());
        if (n <= 0)
            break;
        if (m_file.write(m_buffer.constData(), n) != n) {
            end(State::Failed, QStringLiteral("the file cannot be written: ") + m_file.errorString());
            return;
        }
        if (m_head.size() < m_headLimit)
            m_head.append(m_buffer.constData(), qMin<qint64>(n, m_headLimit - m_head.size()));
        m_received += n;
    }
    if (m_received == before)
        return;
    // Counted here rather than from the reply's own progress signal, which Qt sends only now and
    // then: the display follows what is on disk.
    emit progressed(m_received, m_expected);
}

void WebDownload::onFinished()
{
    if (m_state != State::Running || !m_reply)
        return;
    onReadyRead();
    if (m_state != State::Running)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error != QNetworkReply::NoError) {
        end(State::Failed, QStringLiteral("%1 failed (%2)").arg(where()).arg(int(error)));
        return;
    }
    if (status >= 300) {
        end(State::Failed, QStringLiteral("%1 answered %2").arg(where()).arg(status));
        return;
    }
    if (m_expected >= 0 && m_received < m_expected) {
        end(State::Failed,
            QStringLiteral("%1 sent %2 of %3 bytes").arg(where()).arg(m_received).arg(m_expected));
        return;
    }
    if (!m_file.flush()) {
        end(State::Failed, QStringLiteral("the file cannot be written: ") + m_file.errorString());
        return;
    }
    end(State::Finished, QString());
}

void WebDownload::cancel()
{
    if (m_state != State::Running)
        return;
    end(State::Cancelled, QStringLiteral("cancelled"));
}

void WebDownload::end(State state, const QString &error)
{
    if (m_state != State::Running)
        return;
    m_state = state;
    m_error = error;
    m_user.clear();
    m_password.clear();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file.isOpen())
        m_file.close();
    if (state != State::Finished && !m_filePath.isEmpty())
        QFile::remove(m_filePath);
    emit finished();
}

} // namespace ui
