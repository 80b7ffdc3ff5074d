#pragma once
// The network-thread side of CouchRecordService: the HTTP exchanges, the sign-in state, the own
// database's marker and the change follower. Each operation calls its completion exactly once.
//
// Thread contract: made, used and destroyed on the service's network thread.
#include "sync/CloudRecordService.h"
#include "sync/CouchAccount.h"
#include "sync/CouchHttp.h"

#include <QElapsedTimer>
#include <QJsonValue>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace cloud {

class CouchSession : public std::enable_shared_from_this<CouchSession>
{
public:
    using Done = std::function<void(const CloudError &)>;
    using Reply = CouchHttp::Reply;

    CouchSession(const CouchAccount &account, int requestMs, int followMs, int retryFollowMs,
        std::function<void()> push);
    ~CouchSession();

    const CouchAccount &account() const { return m_account; }
    void signIn(Done done);
    void ensureDatabase(Done done);
    void startFollowing(Done done);
    void identity(
        const QString &recordName, std::function<void(const QVariantMap &, const CloudError &)> done);
    void save(const QList<CloudRecord> &records, const QString &op,
        std::function<void(const QList<CloudRecord> &, const CloudError &)> done);
    void fetch(
        const QStringList &names, std::function<void(const QList<CloudRecord> &, const CloudError &)> done);
    void changes(
        const QByteArray &token, std::function<void(const RecordChanges &, const CloudError &)> done);
    // Stops following and aborts every exchange.
    void shutDown();

private:
    // Signs in when needed, sends, and signs in once more after a 401 of an expired session.
    void call(const QByteArray &method, const QString &path, const QByteArray &body,
        std::function<void(const Reply &)> done, const QString &query = {}, int timeoutMs = 0);
    using Then = std::function<void(CouchSession &, const Reply &)>;
    // call(), then `then` with this session; a session ended by then fails with a network failure.
    void send(const QByteArray &method, const QString &path, const QByteArray &body, Done failed, Then then,
        const QString &query = {}, int timeoutMs = 0);
    // send(), an HTTP failure (statusError) going to `failed` as well.
    void sendChecked(const QByteArray &method, const QString &path, const QByteArray &body, bool ownDatabase,
        Done failed, Then then, const QString &query = {});
    void ensureMarker(Done done);
    void follow();
    // The error of an answer on the own database; None for 2xx.
    CloudError statusError(const Reply &reply, bool ownDatabase) const;
    QString dbPath(const QString &rest = {}) const;

    CouchAccount m_account;
    int m_requestMs;
    int m_followMs;
    int m_retryFollowMs;
    std::function<void()> m_push;
    std::unique_ptr<CouchHttp> m_http;
    std::unique_ptr<QObject> m_timers; // parent of the follower's timers
    bool m_signedIn = false;
    bool m_admin = false;
    bool m_following = false;
    bool m_stopped = false;
    QString m_marker; // the own database's marker uuid, once read
    QJsonValue m_followSince; // where the long poll goes on
};

} // namespace cloud
