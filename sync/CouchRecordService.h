#pragma once
// The cloud service over the user's own CouchDB server (or one speaking its HTTP API). Everything
// runs on the service's own network thread, where the completions are called.
//
// Mapping: the own database is "userdb-<hex of the UTF-8 user name>", its members the user, its
// marker document "vl-db" {uuid} naming this incarnation of it. A record is a document
// (CouchDocument); its change tag is `_rev`; saves go through `_bulk_docs` with the known `_rev`, a
// conflict failing that record alone. A change token is {"uuid": marker, "seq": last_seq as the
// server wrote it}. Following changes is a long poll re-issued after our own time limit, and
// polled again after a failure; any change calls the push handler.
//
// Sign-in: POST _session with the name and password; the cookie stays in memory. Databases are
// created only while the session has the server-admin role (a non-admin's request to create one
// can take some servers down); otherwise a missing database is named in the error.
//
// Errors: 401 at sign-in or on the own database: NotAuthenticated; refused: NetworkUnavailable;
// reset or timed out: NetworkFailure; own database gone: UserDeletedZone; missing and not ours to
// make: ZoneNotFound; another marker or a token past the database's end: ChangeTokenExpired;
// 429/503: RateLimited (with Retry-After); 500/502/504: ConnectionInterrupted.
//
// Thread contract: every call from any thread; completions on the network thread.
#include "platform/foundation/WorkerThread.h"
#include "sync/CloudRecordService.h"
#include "sync/CouchAccount.h"

#include <memory>
#include <mutex>

namespace cloud {

class CouchSession;

class CouchRecordService : public CloudRecordService
{
public:
    struct Timing
    {
        int requestMs = 30000; // any one exchange
        int followMs = 60000; // a long poll is re-issued after this
        int retryFollowMs = 30000; // after a failed poll
    };

    explicit CouchRecordService(const CouchAccount &account);
    CouchRecordService(const CouchAccount &account, const Timing &timing);
    ~CouchRecordService() override;

    void fetchUserRecordID(std::function<void(const QString &, const CloudError &)> done) override;
    void accountStatus(std::function<void(AccountStatus, const CloudError &)> done) override;
    void createZone(std::function<void(const CloudError &)> done) override;
    void createZoneSubscription(std::function<void(const CloudError &)> done) override;
    void createShareSubscription(std::function<void(const CloudError &)> done) override;
    void discoverUserIdentity(const QString &recordName,
        std::function<void(const QVariantMap &, const CloudError &)> done) override;
    void saveRecords(const QList<CloudRecord> &records, CloudDatabase db, const QString &op,
        std::function<void(const QList<CloudRecord> &, const CloudError &)> done) override;
    void fetchRecords(const QStringList &names, CloudDatabase db,
        std::function<void(const QList<CloudRecord> &, const CloudError &)> done) override;
    void fetchChanges(CloudDatabase db, const QByteArray &token,
        std::function<void(const RecordChanges &, const CloudError &)> done) override;
    void setPushHandler(std::function<void()> handler) override;

private:
    void post(std::function<void(CouchSession &)> work);
    void push();

    fnd::WorkerThread m_thread;
    std::shared_ptr<CouchSession> m_session; // used on m_thread only
    std::mutex m_pushLock;
    std::function<void()> m_push;
};

} // namespace cloud
