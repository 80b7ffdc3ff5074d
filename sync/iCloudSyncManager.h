#pragma once
// The cloud sync engine as the shell sees it: a facade over the engine's parts (CloudSyncEngine),
// which syncs with the user's own CouchDB server. Made with its Setup it is the engine; made
// without, it stands alone (idle, signed out, nothing to report), as the shell's tests use it. The
// operations still to be built (uploads, fetches, sharing, book files) record each call
// (CallTrace). The operations are virtual so tests can take its place.
//
// Thread contract: main thread; fetchRecordChanges may call back on another thread.
#include "sync/CloudSyncEngine.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class CvBook;
namespace ui {
class View;
}

class iCloudSyncManager
{
public:
    // Hears BookMetaDirty while it lives: the engine saves the store and starts a pass 0.5 s later
    // (for now the stand-in records it).
    iCloudSyncManager();
    // The engine: starts its worker, opens the record cache and, with a saved account, signs in.
    explicit iCloudSyncManager(cloud::CloudSyncEngine::Setup setup);
    virtual ~iCloudSyncManager();
    // The engine's parts; null when made without a Setup.
    cloud::CloudSyncEngine *engine() const { return m_engine.get(); }
    iCloudSyncManager(const iCloudSyncManager &) = delete;
    iCloudSyncManager &operator=(const iCloudSyncManager &) = delete;
    virtual void bookMetaDirty();

    virtual bool isAuthenticated() const;
    // Uploads the book's file to iCloud Drive when it is neither there nor uploading (recorded).
    virtual void syncBook(const std::shared_ptr<CvBook> &book);
    // The signed-in user's record name; null before the first account check (always, for now).
    virtual QString currentUser() const;
    // True while an iCloud pass runs.
    virtual bool isSyncing() const;
    // The status line for the settings dialog; empty when there is nothing to report.
    virtual QString syncStatus() const;
    // The book files' status line; empty when signed out.
    virtual QString docStatus() const;
    // Archives the share participant map into the user defaults.
    virtual void saveStatus();
    // A user's {"id", "name", "email", "phone"}, from the user map or the server (called once;
    // with neither while there is no engine or account).
    virtual void fetchUserRecord(const QString &recordName,
        std::function<void(const QVariantMap &, const cloud::CloudError &)> completion);
    virtual void acceptShare(const QVariantList &metadata);
    virtual void fetchRecordChangesWithCompletionHandler(std::function<void()> completion);
    // The share participants of a notebook ({id, name, email, phone} each), handed to `completion`
    // on the main thread; at once with none while no share is cached (always, for now).
    virtual void fetchShareParticipants(
        const QString &topicid, std::function<void(const QVariantList &)> completion);
    // Asks for the book file of a notebook whose book is not here (does nothing for now).
    virtual void checkDownload(const QString &topicid);
    // Tells the user that no iCloud account is signed in (recorded).
    virtual void warnAboutAccount();
    // Shares the notebook `topicid`, showing its progress at `sender` (recorded).
    virtual void shareTopic(const QString &topicid, ui::View *sender);
    // Uploads (sync true) the book files of every book of notebook `topicid` to iCloud Drive, or
    // removes them there (recorded).
    virtual void syncAllBook(const QString &topicid, bool sync);
    // True when iCloud Drive can be used and holds every book file of notebook `topicid`; never,
    // while no account is signed in.
    virtual bool isBooksSynced(const QString &topicid) const;
    // The status check: the alert when signed out, else a fetch and a pass once set up.
    virtual void checkSync();

private:
    std::unique_ptr<cloud::CloudSyncEngine> m_engine;
};
