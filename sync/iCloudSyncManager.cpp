/*
 * Passes the shell's sync calls to the engine it owns, and answers as signed out and idle when
 * there is none. The constructor without a Setup leaves m_engine null, so each use of it is
 * guarded by a null test. Sharing and book file calls stop here with at most a trace record or a
 * fixed answer.
 */
#include "sync/iCloudSyncManager.h"

#include "base/CallTrace.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"

iCloudSyncManager::iCloudSyncManager()
{
    // The null sender admits posts from any object, and `this` is the key the destructor removes
    // by. The lambda calls a virtual method, so a subclass's override receives the post.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kBookMetaDirty, nullptr, [this](const fnd::Notification &) { bookMetaDirty(); });
}

// Delegating first puts the observer in place before the engine is built; if building throws, the
// destructor still runs and removes it.
iCloudSyncManager::iCloudSyncManager(cloud::CloudSyncEngine::Setup setup)
    : iCloudSyncManager()
{
    m_engine = std::make_unique<cloud::CloudSyncEngine>(std::move(setup));
}

iCloudSyncManager::~iCloudSyncManager()
{
    // The observer's lambda holds a raw `this`, so it must go before the object does.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void iCloudSyncManager::bookMetaDirty()
{
    CallTrace::record(QStringLiteral("iCloudSyncManager::BookMetaDirty"));
}

bool iCloudSyncManager::isAuthenticated() const
{
    return m_engine && m_engine->isAuthenticated();
}

bool iCloudSyncManager::isSyncing() const
{
    return m_engine && m_engine->isSyncing();
}

QString iCloudSyncManager::currentUser() const
{
    return m_engine ? m_engine->currentUser() : QString();
}

QString iCloudSyncManager::syncStatus() const
{
    return m_engine ? m_engine->syncStatus() : QString();
}

QString iCloudSyncManager::docStatus() const
{
    return m_engine ? m_engine->docStatus() : QString();
}

// Without an engine the completion runs before this returns, with an empty map and a default
// error. That branch calls it untested, so it must not be empty.
void iCloudSyncManager::fetchUserRecord(
    const QString &recordName, std::function<void(const QVariantMap &, const cloud::CloudError &)> completion)
{
    if (m_engine)
        m_engine->fetchUserRecord(recordName, std::move(completion));
    else
        completion({}, {});
}

void iCloudSyncManager::saveStatus()
{
    CallTrace::record(QStringLiteral("iCloudSyncManager::saveStatus"));
    if (m_engine)
        m_engine->saveStatus();
}

void iCloudSyncManager::acceptShare(const QVariantList &metadata)
{
    CallTrace::record(
        QStringLiteral("iCloudSyncManager::acceptShare"), { { QStringLiteral("count"), metadata.size() } });
}

void iCloudSyncManager::fetchRecordChangesWithCompletionHandler(std::function<void()> completion)
{
    CallTrace::record(QStringLiteral("iCloudSyncManager::fetchRecordChangesWithCompletionHandler"));
    if (m_engine) {
        // Raised before the flow continues, so that this run can already see the request.
        m_engine->flow().needsFetchRecordChanges = true;
        m_engine->flow().continueCloudKitFlow();
    }
    // Runs once the call above returns, engine or not, and carries no result.
    if (completion)
        completion();
}

void iCloudSyncManager::syncBook(const std::shared_ptr<CvBook> &book)
{
    CallTrace::record(
        QStringLiteral("iCloudSyncManager::syncBook:"), { { QStringLiteral("hasBook"), book != nullptr } });
}

void iCloudSyncManager::fetchShareParticipants(
    const QString &topicid, std::function<void(const QVariantList &)> completion)
{
    (void)topicid;
    if (completion)
        completion({});
}

void iCloudSyncManager::checkDownload(const QString &topicid)
{
    (void)topicid;
}

void iCloudSyncManager::warnAboutAccount()
{
    CallTrace::record(QStringLiteral("iCloudSyncManager::warnAboutAccount"));
    if (m_engine)
        m_engine->warnAboutAccount();
}

void iCloudSyncManager::checkSync()
{
    if (m_engine)
        m_engine->checkSync();
}

void iCloudSyncManager::shareTopic(const QString &topicid, ui::View *sender)
{
    // Only the sender's presence is recorded; the view is neither kept nor dereferenced, so null
    // is accepted.
    CallTrace::record(QStringLiteral("iCloudSyncManager::shareTopic:sender:"),
        { { QStringLiteral("topicid"), topicid }, { QStringLiteral("hasSender"), sender != nullptr } });
}

void iCloudSyncManager::syncAllBook(const QString &topicid, bool sync)
{
    CallTrace::record(QStringLiteral("iCloudSyncManager::syncAllBook:sync:"),
        { { QStringLiteral("topicid"), topicid }, { QStringLiteral("sync"), sync } });
}

bool iCloudSyncManager::isBooksSynced(const QString &topicid) const
{
    (void)topicid;
    return false;
}
