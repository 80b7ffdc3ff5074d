#pragma once
// What receiving shared notebooks asks of the root: the user's answers, the progress display, the
// peer, the receipt and the book import. Installed by the root view controller; a fake in tests.
// Thread contract: main thread only.
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <functional>

class SharingReceiveHost
{
public:
    virtual ~SharingReceiveHost() = default;

    // An alert with `buttons` (string-table texts, first index 0); `answer` gets the tapped index,
    // later and exactly once.
    virtual void ask(const QString &title, const QString &message, const QStringList &buttons,
        std::function<void(int index)> answer)
        = 0;
    // An alert with one "OKButton".
    virtual void tell(const QString &title, const QString &message) = 0;
    // The progress display over the lower half of the root view; `expected` -1: not known yet.
    virtual void showProgress(const QString &label, qint64 received, qint64 expected) = 0;
    virtual void hideProgress() = 0;
    // The connected peer's address (the stream's, or the hand-off's); null when there is none.
    virtual QHostAddress peerAddress() const = 0;
    // Writes the message `name` without further keys to the peer.
    virtual void sendUserMsg(const QString &name) = 0;
    // The book import into the library with `topicId` as its notebook; the book's identity or null.
    virtual QString importBook(const QString &path, const QString &topicId) = 0;
};
