#pragma once
// What the engine asks of the cloud service. Every call returns at once; its completion is called
// exactly once, on a callback thread of the service (never inside the call), also when the service
// does not answer in time (a timeout error) or is destroyed first (NetworkFailure).
//
// The account: the user's record name is "name@scheme://host:port"; a service without an account
// answers NotAuthenticated to everything and sends nothing.
//
// Thread contract: every call from any thread; completions on the service's callback thread.
#include "model/CloudRecord.h"
#include "sync/CloudDatabase.h"
#include "sync/CloudError.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace cloud {

// What changed in a database since a token.
struct RecordChanges
{
    QList<CloudRecord> changed;
    QStringList deleted; // record names
    QByteArray token; // where the next fetch starts
    bool moreComing = false;
};

class CloudRecordService
{
public:
    enum AccountStatus { CouldNotDetermine = 0, Available = 1, Restricted = 2, NoAccount = 3 };

    virtual ~CloudRecordService() = default;

    // Signs in (when needed) and answers the user's record name.
    virtual void fetchUserRecordID(std::function<void(const QString &recordName, const CloudError &)> done)
        = 0;
    virtual void accountStatus(std::function<void(AccountStatus, const CloudError &)> done) = 0;
    // The own database: found (or made, where the account may), with its members and marker.
    virtual void createZone(std::function<void(const CloudError &)> done) = 0;
    // Starts following the own database's changes (pushes); the shared ones likewise.
    virtual void createZoneSubscription(std::function<void(const CloudError &)> done) = 0;
    virtual void createShareSubscription(std::function<void(const CloudError &)> done) = 0;
    // {"id", "name", "email", "phone"} of a user.
    virtual void discoverUserIdentity(
        const QString &recordName, std::function<void(const QVariantMap &, const CloudError &)> done)
        = 0;
    // Saves records whose change tag is the one known (new records: none), and deletes those marked
    // `deleted`. Answers the saved and deleted records with their new change tags; the others fail
    // per item (PartialFailure). `op` names the batch in every document it writes.
    virtual void saveRecords(const QList<CloudRecord> &records, CloudDatabase db, const QString &op,
        std::function<void(const QList<CloudRecord> &saved, const CloudError &)> done)
        = 0;
    // Answers the records found; unknown names fail per item with UnknownItem.
    virtual void fetchRecords(const QStringList &names, CloudDatabase db,
        std::function<void(const QList<CloudRecord> &, const CloudError &)> done)
        = 0;
    // Changes since `token` (empty: from the start).
    virtual void fetchChanges(CloudDatabase db, const QByteArray &token,
        std::function<void(const RecordChanges &, const CloudError &)> done)
        = 0;
    // Called (on the callback thread) whenever a followed database changed.
    virtual void setPushHandler(std::function<void()> handler) = 0;
};

} // namespace cloud
