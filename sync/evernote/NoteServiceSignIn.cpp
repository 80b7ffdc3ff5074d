/*
 * Runs the browser sign-in and turns its result into an account. A listener on a local port
 * supplies the callback address, the browser's return delivers the verifier, and the token answer
 * supplies the rest of the account. Success and the handled failures meet in finish(), which lets
 * the first outcome through and ignores later ones. The network manager, the OAuth object and the
 * listener are children of the sign-in object, so it must live until the outcome is reported.
 */
#include "sync/evernote/NoteServiceSignIn.h"

#include "sync/evernote/Evernote.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QOAuth1>
#include <QOAuthOobReplyHandler>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

// The callback on 127.0.0.1: one request from the browser, answered with a short page. A callback
// with a verifier goes on to the token (`verified`); one without (the user refused) to `refused`. Token
// answers are parsed as the out-of-band handler does.
class NoteServiceCallback : public QOAuthOobReplyHandler
{
public:
    explicit NoteServiceCallback(QObject *parent)
        : QOAuthOobReplyHandler(parent)
    {
        // Port 0 lets the system choose a free port, which callback() then reads back from the
        // server.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    bool isListening() const { return m_server.isListening(); }
    QString callback() const override
    {
        // Valid while the server listens: after close() the port reads as 0.
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
    }
    std::function<void(const QString &verifier)> verified;
    std::function<void()> refused;

private:
    void read(QTcpSocket *socket)
    {
        // The request may come in pieces, so they are gathered until the blank line that ends the
        // headers. Once it has been answered, further data has no effect.
        m_request += socket->readAll();
        if (!m_request.contains("\r\n\r\n") || m_answered)
            return;
        m_answered = true;
        // For "GET /?oauth_verifier=abc HTTP/1.1" the second word is "/?oauth_verifier=abc", and
        // the verifier found below is "abc". A line without a second word yields an empty target,
        // hence no verifier, and counts as refused.
        const QList<QByteArray> line = m_request.left(m_request.indexOf("\r\n")).split(' ');
        const QUrl target(QString::fromLatin1(line.value(1)));
        QVariantMap values;
        for (const auto &[key, value] : QUrlQuery(target).queryItems(QUrl::FullyDecoded))
            values.insert(key, value);
        const QByteArray page = "<html><body><p>Vellorance: you can close this page.</p></body></html>";
        // The length is counted from the page itself, so the page text can change without touching
        // the header.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                      "Content-Length: "
            + QByteArray::number(page.size()) + "\r\n\r\n" + page);
        // Closes the connection after the pending bytes are written, so the page still reaches the
        // browser.
        socket->disconnectFromHost();
        // Listening ends before the outcome is passed on, as one callback is all a sign-in needs.
        m_server.close();
        const QString verifier = values.value(QStringLiteral("oauth_verifier")).toString();
        if (verifier.isEmpty()) {
            if (refused)
                refused();
            return;
        }
        if (verified)
            verified(verifier);
    }

    QTcpServer m_server;
    QByteArray m_request;
    bool m_answered = false;
};

NoteServiceSignIn::NoteServiceSignIn(NoteServiceConfig config, OpenBrowser openBrowser, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_openBrowser(std::move(openBrowser))
{
}

NoteServiceSignIn::~NoteServiceSignIn() = default;

void NoteServiceSignIn::start(Done done)
{
    m_done = std::move(done);
    m_network = new QNetworkAccessManager(this);
    m_oauth = new QOAuth1(m_network, this);
    m_oauth->setSignatureMethod(QOAuth1::SignatureMethod::Hmac_Sha1);
    m_oauth->setClientCredentials(m_config.consumerKey, m_config.consumerSecret);
    m_oauth->setTemporaryCredentialsUrl(m_config.serviceUrl(QStringLiteral("/oauth")));
    m_oauth->setAuthorizationUrl(m_config.serviceUrl(QStringLiteral("/OAuth.action")));
    m_oauth->setTokenCredentialsUrl(m_config.serviceUrl(QStringLiteral("/oauth")));
    m_reply = new NoteServiceCallback(this);
    // Without a listener the browser would have nowhere to return to, so the sign-in ends before
    // any request is sent. In this case `done` runs before start() returns.
    if (!m_reply->isListening()) {
        qCWarning(lcNoteService, "sign-in: no callback listener on 127.0.0.1");
        finish(std::nullopt);
        return;
    }
    m_oauth->setReplyHandler(m_reply);
    connect(m_oauth, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl &url) {
        if (m_openBrowser)
            m_openBrowser(url);
    });
    // The service sends the browser back without a verifier when the user refuses.
    m_reply->verified = [this](const QString &verifier) { m_oauth->continueGrantWithVerifier(verifier); };
    // Ends the sign-in from here, since without a verifier the OAuth object is given nothing to
    // continue with.
    m_reply->refused = [this] {
        qCWarning(lcNoteService, "sign-in: the authorisation was refused");
        finish(std::nullopt);
    };
    connect(m_oauth, &QAbstractOAuth::requestFailed, this, [this](QAbstractOAuth::Error error) {
        qCWarning(lcNoteService, "sign-in: a request failed (%d)", int(error));
        finish(std::nullopt);
    });
    // The token answer's other fields (the note store, user id, shard) come with its tokens.
    connect(m_reply, &QAbstractOAuthReplyHandler::tokensReceived, this,
        [this](const QVariantMap &tokens) { m_tokens = tokens; });
    connect(m_oauth, &QAbstractOAuth::granted, this, [this] {
        // The fields beyond the token pair are taken from the last answer saved by the handler
        // above.
        const QVariantMap extra = m_tokens;
        NoteServiceAccount account;
        account.config = m_config;
        account.token = m_oauth->token();
        account.noteStoreUrl = QUrl(extra.value(QStringLiteral("edam_noteStoreUrl")).toString());
        account.userId = extra.value(QStringLiteral("edam_userId")).toInt();
        account.shard = extra.value(QStringLiteral("edam_shard")).toString();
        // The note store address comes from the answer, and later calls take the token there, so
        // it must lie on a configured host. A missing address or an empty token fails the same
        // test.
        if (!account.isSignedIn() || !m_config.isServiceUrl(account.noteStoreUrl)) {
            qCWarning(lcNoteService, "sign-in: the token answer named no note store on the service");
            finish(std::nullopt);
            return;
        }
        finish(account);
    });
    // Comes last because the first request already carries the callback address with its port, and
    // its outcome needs the handlers connected above.
    m_oauth->grant();
}

void NoteServiceSignIn::finish(std::optional<NoteServiceAccount> account)
{
    // An empty m_done means the outcome was already reported, for instance when a request fails
    // after a refusal.
    if (!m_done)
        return;
    // Taken out of the member before the call, so a finish() reached from within `done` returns at
    // once. The explicit null is needed because a moved-from std::function need not be empty.
    Done done = std::move(m_done);
    m_done = nullptr;
    // The listener is still answering the browser here; it goes with this object (deleteLater).
    done(std::move(account));
}
