#pragma once
// Signing in to the note service with OAuth 1.0a (HMAC-SHA1): the temporary credentials from the
// service, the authorisation page in the system browser, the callback on 127.0.0.1 (a one-shot
// listener of our own), then the token, which also brings the account's note store address, user id and
// shard. A refused authorisation (a callback without a verifier) or a failed request ends it
// without a token.
//
// Thread contract: main thread only; `done` is called once, on the main thread.
#include "sync/evernote/NoteServiceAccount.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QOAuth1;
class NoteServiceCallback;

class NoteServiceSignIn : public QObject
{
public:
    using Done = std::function<void(std::optional<NoteServiceAccount>)>;
    using OpenBrowser = std::function<void(const QUrl &)>;

    NoteServiceSignIn(NoteServiceConfig config, OpenBrowser openBrowser, QObject *parent = nullptr);
    ~NoteServiceSignIn() override;

    // Starts the sign-in; `done` gets the account, or nullopt when it failed.
    void start(Done done);

private:
    void finish(std::optional<NoteServiceAccount> account);

    NoteServiceConfig m_config;
    OpenBrowser m_openBrowser;
    QNetworkAccessManager *m_network = nullptr;
    QOAuth1 *m_oauth = nullptr;
    NoteServiceCallback *m_reply = nullptr;
    QVariantMap m_tokens; // of the last answer
    Done m_done;
};
