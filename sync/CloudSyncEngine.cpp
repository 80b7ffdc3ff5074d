/*
 * Builds the sync parts and connects them through callbacks, then keeps them in step with the
 * account, the local store and the user interface. The constructor queues startUp() on the worker,
 * which opens the record cache and starts the setup flow; local changes reach the scheduler, which
 * uploads notebooks, and a failed upload comes back through recoverFromUpload() to the flow. The
 * suspension counter is what the flow and the scheduler share: passes wait while setup or fetch
 * work holds it. The service, the user name and the fetch status are read and written under
 * m_lock. Work sent to the main thread checks m_mainGuard, so it does nothing once the engine is
 * gone.
 */
#include "sync/CloudSyncEngine.h"

#include "base/Localized.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "sync/CloudSettings.h"
#include "sync/LocalDifferences.h"
#include "sync/SyncStatusLine.h"
#include "sync/WorkerSaveMerge.h"

#include <QLoggingCategory>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcEngine, "vellorance.sync.engine")

} // namespace

// The parts refer to one another through lambdas that look the members up when called, so a part
// may name one that is built later. What has to hold is that the flow exists before a service is
// set, and that startUp() is queued last, when everything it uses is in place.
CloudSyncEngine::CloudSyncEngine(Setup setup)
    : m_setup(std::move(setup))
    , m_counter(
          { [this](quint64) {
               // The guard is tested on the main thread before `this` is used, as the engine may
               // have been destroyed while the block was waiting.
               fnd::MainThread::runOrPost([guard = QPointer<QObject>(m_mainGuard.get()), this] {
                   if (guard)
                       fnd::NotificationCenter::defaultCenter().post(
                           QStringLiteral("CloudKitSuspendCountChanged"), static_cast<const void *>(this));
               });
           },
              [this] {
                  qCInfo(lcEngine, "the engine is free to run a pass");
                  // The counter is built before the scheduler, so this hook has to allow for a
                  // scheduler that is not there yet.
                  if (m_scheduler)
                      m_scheduler->asyncMaybeDispatchNextOperation();
              } })
    , m_setupGate(StepGate::create(QStringLiteral("CloudKitManager.setup"),
          [this](std::function<void()> fn) { m_threads.performBlock(std::move(fn)); }))
    , m_fetchGate(StepGate::create(QStringLiteral("CloudKitManager.fetch"),
          [this](std::function<void()> fn) { m_threads.performBlock(std::move(fn)); }))
    , m_errors({ [this](int delayMs) {
                    fnd::MainThread::after(delayMs, m_mainGuard.get(), [this] { checkSync(); });
                },
          [this] {
              // The mark outlives the run: the next user check finds it and starts over with empty
              // tokens and an empty cache, even for an unchanged account.
              defaults().setBool(true, keys::kFatalError);
              defaults().synchronize();
              if (m_setup.alert)
                  m_setup.alert(QStringLiteral("CloudFatalError"));
          } })
    , m_mainGuard(std::make_unique<QObject>())
{
    // Both defaults are filled in before any part is built, since the parts below copy the pointer
    // and would keep a null one.
    if (!m_setup.defaults)
        m_setup.defaults = &fnd::UserDefaults::standardUserDefaults();
    if (m_setup.cacheFolder.isEmpty())
        m_setup.cacheFolder = fnd::StandardFolders::privateFolder(
            fnd::StandardFolders::dataFolder() + QStringLiteral("/Private Documents"));

    m_users = std::make_unique<CloudUserMap>(*m_setup.defaults);

    CloudMerger::Parts merge;
    merge.notes = &CloudSyncEngine::workerNotes;
    // Handed over as a getter because the cache is opened later, on the worker; until then, or if
    // opening fails, it returns null.
    merge.cache = [this] { return m_cache.get(); };
    merge.defaults = m_setup.defaults;
    merge.currentUser = [this] { return currentUser(); };
    merge.refresh = [this](const QString &topicid) {
        fnd::MainThread::runOrPost([guard = QPointer<QObject>(m_mainGuard.get()), topicid] {
            // An empty topic id posts the refresh without user info, so the notification names no
            // particular notebook.
            if (guard)
                fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange, guard.data(),
                    topicid.isEmpty() ? QVariantMap()
                                      : QVariantMap { { QStringLiteral("topicid"), topicid } });
        });
    };
    merge.tell = [this](const QString &key) {
        fnd::MainThread::runOrPost([guard = QPointer<QObject>(m_mainGuard.get()), this, key] {
            if (guard && m_setup.alert)
                m_setup.alert(key);
        });
    };
    m_merger = std::make_unique<CloudMerger>(std::move(merge));

    CloudFetcher::Parts fetch;
    fetch.defaults = m_setup.defaults;
    fetch.service = [this] { return service(); };
    fetch.fetchGate = m_fetchGate;
    fetch.performBlock = [this](std::function<void()> fn) { m_threads.performBlock(std::move(fn)); };
    fetch.merger = m_merger.get();
    fetch.notes = &CloudSyncEngine::workerNotes;
    fetch.cache = [this] { return m_cache.get(); };
    fetch.errors = &m_errors;
    fetch.setFetchStatus = [this](const QString &key) { setFetchStatus(key); };
    fetch.post = [this](const QString &name) {
        fnd::MainThread::runOrPost([guard = QPointer<QObject>(m_mainGuard.get()), name] {
            if (guard)
                fnd::NotificationCenter::defaultCenter().post(name, guard.data());
        });
    };
    m_fetcher = std::make_unique<CloudFetcher>(std::move(fetch));
    makeUploads();

    CloudSetupFlow::Parts parts;
    parts.defaults = m_setup.defaults;
    parts.counter = &m_counter;
    parts.setupGate = m_setupGate;
    parts.errors = &m_errors;
    parts.service = [this] { return service(); };
    parts.available = [this] { return !m_cacheFailed; };
    parts.setFetchStatus = [this](const QString &key) { setFetchStatus(key); };
    parts.warnAboutAccount = [this] { warnAboutAccount(); };
    parts.wipeCache = [this](std::function<void(const CloudError &)> then) {
        m_threads.performBlock([this, then = std::move(then)] {
            store::StoreError error;
            // Having no cache counts as success, as there is nothing to empty. Otherwise the
            // removal and the save must both succeed, or the flow gets an Internal error.
            if (m_cache && (!m_cache->removeAll(&error) || !m_cache->save(&error)))
                return then(CloudError::of(CloudError::Internal, error.message));
            then({});
        });
    };
    parts.accountChangeWaits = [this] { askAboutAccountChange(); };
    parts.fetch = [this](std::function<void(int)> done) { m_fetcher->fetchRecordChanges(std::move(done)); };
    parts.after = [this](int ms, std::function<void()> fn) {
        // The timer is set from the main thread, where the guard lives, so a caller on the worker
        // goes there first and the delay counts from that moment.
        fnd::MainThread::runOrPost([guard = QPointer<QObject>(m_mainGuard.get()), ms, fn = std::move(fn)] {
            if (guard)
                fnd::MainThread::after(ms, guard.data(), fn);
        });
    };
    parts.checkSync = [this] { checkSync(); };
    parts.settleJournal = [this](std::function<void()> done) { m_uploader->settleJournal(std::move(done)); };
    parts.signedIn = [this](const QString &name) {
        {
            // The merger and the uploader read this name through currentUser(), possibly from
            // another thread, hence the lock.
            std::lock_guard lock(m_lock);
            m_user = name;
        }
        m_signedIn = true;
    };
    m_flow = std::make_unique<CloudSetupFlow>(std::move(parts));

    const CouchAccount account = savedAccount();
    // Without a saved user, a stored password or a service factory the engine starts with no
    // service. The flow's user check then reports NotAuthenticated, and setup waits until signIn()
    // supplies a service.
    if (!account.user.isEmpty() && m_setup.storedPassword && m_setup.makeService) {
        CouchAccount withPassword = account;
        withPassword.password = m_setup.storedPassword(account.server, account.user);
        if (withPassword.isComplete())
            setService(m_setup.makeService(withPassword));
    }
    m_threads.performBlock([this] { startUp(); });
}

// Called from the constructor before the flow exists, so the lambdas here must not be run until
// the constructor has set m_flow. The uploader asks the scheduler for change counts and the
// scheduler hands notebooks to the uploader, which is why both look each other up at call time.
void CloudSyncEngine::makeUploads()
{
    NotebookUploader::Parts up;
    up.defaults = m_setup.defaults;
    up.service = [this] { return service(); };
    up.performBlock = [this](std::function<void()> fn) { m_threads.performBlock(std::move(fn)); };
    up.notes = &CloudSyncEngine::workerNotes;
    up.cache = [this] { return m_cache.get(); };
    up.errors = &m_errors;
    up.currentUser = [this] { return currentUser(); };
    up.changeCount = [this](const QString &topicid) { return m_scheduler->changeCount(topicid); };
    m_uploader = std::make_unique<NotebookUploader>(std::move(up));

    SyncPassScheduler::Parts pass;
    pass.counter = &m_counter;
    pass.performBlock = [this](std::function<void()> fn) { m_threads.performBlock(std::move(fn)); };
    pass.after = [this](int ms, std::function<void()> fn) {
        fnd::MainThread::runOrPost([guard = QPointer<QObject>(m_mainGuard.get()), ms, fn = std::move(fn)] {
            if (guard)
                fnd::MainThread::after(ms, guard.data(), fn);
        });
    };
    pass.enabled = [this] {
        // An unanswered account change blocks uploads here as well as through its suspension, so a
        // pass cannot send notebooks to the new account before the user agreed.
        return defaults().boolForKey(keys::kUseCloudSync) && service() && !m_cacheFailed
            && !m_flow->accountChangePending();
    };
    pass.candidates = [this] {
        store::Context *notes = workerNotes();
        // With no store or no cache there is nothing to compare, and the pass gets an empty list
        // instead of treating every notebook as new.
        if (!notes || !m_cache)
            return QStringList();
        notes->reset(); // the pass reads the store as the main context last saved it
        const ChangeSets sets = LocalDifferences::topics(*notes, m_cache->context());
        return sets.changeSet.values() + sets.newSet.values();
    };
    pass.uploadable = [this](const QString &topicid) {
        store::Context *notes = workerNotes();
        if (!notes || !m_cache)
            return false;
        const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(*notes);
        const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(topicid);
        // Notebooks of another user's database are not served by the account's service yet.
        if (!topic || !topic->string(attr::kForumid).isEmpty())
            return false;
        // A notebook without notes still qualifies if the cache holds note records for it, so that
        // removing its last note reaches the server. With 0 notes here and 3 cached records it is
        // uploaded; with 0 and 0 it is skipped.
        return tool->hasNotes(topicid)
            || m_cache->recordsCountForParentId(topicid, QStringLiteral("BookNote"), CloudDatabase::Private)
            > 0;
    };
    pass.lastFailure
        = [this](const QString &topicid) { return m_uploader->lastErrorTopicMap.value(topicid); };
    pass.upload = [this](const QString &topicid, std::function<void(const CloudError &)> done) {
        m_uploader->syncNotebook(topicid, std::move(done));
    };
    pass.recover = [this](const CloudError &error) { recoverFromUpload(error); };
    pass.checkSync = [this] { checkSync(); };
    m_scheduler = std::make_unique<SyncPassScheduler>(std::move(pass));

    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(m_mainGuard.get(), notif::kTopicSetDirty, nullptr, [this](const fnd::Notification &n) {
        m_scheduler->topicSetDirty(n.userInfo().value(QStringLiteral("topicid")).toString());
    });
    center.addObserver(m_mainGuard.get(), notif::kBookMetaDirty, nullptr,
        [this](const fnd::Notification &) { m_scheduler->bookMetaDirty(); });
    if (AppStoreServices *services = AppStoreServices::current()) {
        // The context is kept next to the observer's token so that the destructor can take the
        // observer off again; the callback uses `this` and must not outlive the engine.
        if (const std::shared_ptr<store::Context> main = services->managedObjectContext())
            m_mainSaveObserver = { main,
                main->addDidSaveObserver([this](const store::SaveEvent &) { m_scheduler->saveNotify(); }) };
    }
}

void CloudSyncEngine::recoverFromUpload(const CloudError &error)
{
    // One suspension stays held for the flow to release, whatever failed.
    m_counter.ensureHeldSuspension();
    switch (error.code) {
    case CloudError::PartialFailure: {
        m_flow->needsFetchRecordChanges = true;
        // The list is copied and then cleared, so ids missed by a later upload do not mix with
        // this batch. The flow goes on after the refetch whatever its outcome, and the fetch asked
        // for above is still due then.
        auto missed = std::make_shared<QStringList>(m_uploader->missedRecordIDs);
        m_uploader->missedRecordIDs.clear();
        m_fetcher->refetchMissedRecordIDs(
            missed, CloudDatabase::Private, [this](const CloudError &) { m_flow->continueCloudKitFlow(); });
        break;
    }
    case CloudError::NetworkUnavailable:
    case CloudError::NetworkFailure:
        // The flow (a fetch, then the release) runs again once the server may answer.
        fnd::MainThread::after(kNetworkRetryMs, m_mainGuard.get(), [this] { checkSync(); });
        break;
    // No retry is timed for a missing sign-in or for the remaining errors: the held suspension
    // stays until something else runs the flow again, such as a push or a status check.
    case CloudError::NotAuthenticated:
        warnAboutAccount();
        break;
    default:
        break;
    }
}

// The order matters: the save observer goes first so that no save reaches a scheduler being
// destroyed, and the cache reset is queued before the worker stops, because the cache is used on
// that thread.
CloudSyncEngine::~CloudSyncEngine()
{
    if (auto main = m_mainSaveObserver.first.lock())
        main->removeDidSaveObserver(m_mainSaveObserver.second);
    m_threads.performBlock([this] { m_cache.reset(); });
    m_threads.stop();
    setService(nullptr);
}

// Returns a bare pointer and keeps no share in the context, so callers should fetch it anew for
// each piece of work and test it for null.
store::Context *CloudSyncEngine::workerNotes()
{
    if (!AppStoreServices::current())
        return nullptr;
    return CvModelTool::sharedInstance()->managedObjectContext().get();
}

std::shared_ptr<CloudRecordService> CloudSyncEngine::service() const
{
    // The caller gets its own reference, so a service in use stays alive when setService()
    // replaces it on another thread.
    std::lock_guard lock(m_lock);
    return m_service;
}

void CloudSyncEngine::setService(std::shared_ptr<CloudRecordService> service)
{
    if (service) {
        // The handler is installed before the service is published. A push sets the flag first and
        // then runs the flow, because the flow fetches only if it finds the flag set.
        service->setPushHandler([this] {
            m_flow->needsFetchRecordChanges = true;
            m_flow->continueCloudKitFlow();
        });
    }
    std::lock_guard lock(m_lock);
    m_service = std::move(service);
}

void CloudSyncEngine::startUp()
{
    // The cache must be settled before the flow starts: the flow asks whether sync is available,
    // and a user reset empties the cache. If opening fails, m_cacheFailed stops both the flow and
    // the upload passes.
    CloudRecordCache::Opened opened = CloudRecordCache::open(m_setup.cacheFolder);
    if (!opened.cache) {
        m_cacheFailed = true;
    } else {
        m_cache = std::move(opened.cache);
        if (opened.startedEmpty) {
            // A cache that starts empty knows nothing: every token and failed list goes with it.
            for (const QString &key : { keys::kPrevServerChangeToken, keys::kPrevServerSharedChangeToken,
                     keys::kChangedShareZones, keys::kFailedFetches, keys::kFailedFetchesShare })
                defaults().removeObjectForKey(key);
            defaults().synchronize();
        }
    }
    observeWorkerSaves();
    m_flow->start();
}

void CloudSyncEngine::observeWorkerSaves()
{
    AppStoreServices *services = AppStoreServices::current();
    if (!services)
        return;
    const std::shared_ptr<store::Context> context = services->managedObjectContextAsync();
    if (!context)
        return;
    // The callback captures nothing of the engine, so no token is kept and the destructor has
    // nothing to remove here.
    context->addDidSaveObserver([](const store::SaveEvent &event) { WorkerSaveMerge::post(nullptr, event); });
}

// The new service has to answer with a user record before anything is stored, so a failed sign-in
// leaves the current account and service as they were. On success `done` is called as soon as the
// service is set, without waiting for the user check that follows.
void CloudSyncEngine::signIn(const CouchAccount &account, std::function<void(const CloudError &)> done)
{
    if (!m_setup.makeService || !account.isComplete()) {
        done(CloudError::of(CloudError::NotAuthenticated, QStringLiteral("no account")));
        return;
    }
    const std::shared_ptr<CloudRecordService> fresh = m_setup.makeService(account);
    QPointer<QObject> guard(m_mainGuard.get());
    fresh->fetchUserRecordID(
        [this, guard, fresh, account, done = std::move(done)](const QString &, const CloudError &error) {
            fnd::MainThread::async([this, guard, fresh, account, error, done] {
                if (!guard)
                    return;
                if (error.isError()) {
                    done(error);
                    return;
                }
                defaults().setObject(account.server.toString(), keys::kCloudServer);
                defaults().setObject(account.user, keys::kCloudUser);
                defaults().synchronize();
                // Read before the user check, which may reset the flags and so raise the number.
                const quint64 before = m_flow->outstanding();
                setService(fresh);
                m_flow->refreshCurrentUser([this, before](const CloudError &) {
                    // A reset brought back work (the steps, the first fetch, the account
                    // question): each holds one suspension.
                    const quint64 after = m_flow->outstanding();
                    // For an engine that had finished its setup, a changed account raises the
                    // count from 0 to 3 steps + 1 fetch + 1 question = 5. These suspensions must
                    // be taken before the flow continues, since each finished step resumes one.
                    if (after > before)
                        m_counter.suspendWithCount(after - before);
                    m_flow->continueCloudKitFlow();
                    if (m_flow->accountChangePending())
                        askAboutAccountChange();
                });
                done({});
            });
        });
}

void CloudSyncEngine::askAboutAccountChange()
{
    fnd::MainThread::runOrPost([this, guard = QPointer<QObject>(m_mainGuard.get())] {
        // start() and signIn() can both ask, so a second question is dropped while one is open.
        // The pending mark is read again here because the answer may have come while this block
        // was waiting.
        if (!guard || m_askingAboutAccount || !m_setup.askAccountChange || !m_flow->accountChangePending())
            return;
        m_askingAboutAccount = true;
        // The account as the user typed it: the record name may still be on its way from the check.
        m_setup.askAccountChange(savedAccount().recordName(), [this, guard](bool upload) {
            if (guard)
                answerAccountChange(upload);
        });
    });
}

void CloudSyncEngine::answerAccountChange(bool upload)
{
    m_askingAboutAccount = false;
    // Declining leaves the mark in the defaults: uploads stay off and the next start asks again.
    if (upload)
        m_flow->acceptAccountChange();
}

void CloudSyncEngine::signOut()
{
    // The saved record name is left in place, so that the next sign-in can be compared with it and
    // a different account is noticed.
    setService(nullptr);
    m_signedIn = false;
    defaults().removeObjectForKey(keys::kCloudUser);
    defaults().synchronize();
}

CouchAccount CloudSyncEngine::savedAccount() const
{
    // The password is left unset; a caller that needs it has to add it, as the constructor does.
    CouchAccount account;
    account.server = QUrl(defaults().stringForKey(keys::kCloudServer));
    account.user = defaults().stringForKey(keys::kCloudUser);
    return account;
}

QString CloudSyncEngine::currentUser() const
{
    std::lock_guard lock(m_lock);
    return m_user;
}

void CloudSyncEngine::setFetchStatus(const QString &key)
{
    std::lock_guard lock(m_lock);
    m_fetchStatus = key;
}

QString CloudSyncEngine::offReason() const
{
    // A cache that cannot be opened takes precedence over a missing database. When sync is merely
    // switched off the reason stays empty, although syncStatus() reports it as off.
    if (m_cacheFailed)
        return QStringLiteral("CloudCacheCannotOpen");
    if (m_errors.lastError().code == CloudError::ZoneNotFound)
        return QStringLiteral("CloudDatabaseMissing");
    return {};
}

QString CloudSyncEngine::syncStatus() const
{
    SyncStatusInputs in;
    in.authenticated = m_signedIn;
    {
        std::lock_guard lock(m_lock);
        in.fetchStatus = m_fetchStatus;
    }
    in.offReason = offReason();
    in.off = !defaults().boolForKey(keys::kUseCloudSync) || m_cacheFailed
        || m_errors.lastError().code == CloudError::ZoneNotFound;
    in.starting = !m_flow->started();
    in.accountChoice = m_flow->accountChangePending();
    in.suspended = m_counter.isSuspended();
    return syncStatusLine(in);
}

QString CloudSyncEngine::docStatus() const
{
    return docStatusLine(m_signedIn, 0, 0);
}

void CloudSyncEngine::fetchUserRecord(
    const QString &recordName, std::function<void(const QVariantMap &, const CloudError &)> completion)
{
    // Makes sure the completion runs once at most. A cached entry without a name is handed over at
    // once and the service is still asked, but that answer only updates the map for the next call.
    auto called = std::make_shared<bool>(false);
    if (const std::optional<QVariantMap> cached = m_users->entry(recordName)) {
        completion(*cached, {});
        *called = true;
        if (!cached->value(QStringLiteral("name")).toString().isEmpty())
            return;
    }
    const std::shared_ptr<CloudRecordService> account = service();
    if (!account) {
        if (!*called)
            completion({}, {});
        return;
    }
    QPointer<QObject> guard(m_mainGuard.get());
    account->discoverUserIdentity(recordName,
        [this, guard, recordName, called, completion = std::move(completion)](
            const QVariantMap &user, const CloudError &error) {
            fnd::MainThread::runOrPost([this, guard, recordName, called, completion, user, error] {
                if (!guard)
                    return;
                if (!error.isError())
                    m_users->store(recordName, user);
                if (!*called)
                    completion(error.isError() ? QVariantMap() : user, error);
            });
        });
}

bool CloudSyncEngine::isSyncing() const
{
    std::lock_guard lock(m_lock);
    // Any status text counts as syncing, including the one shown while a setup step runs.
    return !m_fetchStatus.isEmpty();
}

void CloudSyncEngine::checkSync()
{
    if (!m_signedIn) {
        warnAboutAccount();
        return;
    }
    if (isSyncing())
        return;
    // After the first fetch has gone through, a check asks for a new one and holds a suspension,
    // so uploads wait for it and the flow releases them at its end. Before that the first fetch is
    // still due and keeps its own suspension, so running the flow is enough.
    if (m_flow->started()) {
        m_counter.ensureHeldSuspension();
        m_flow->needsFetchRecordChanges = true;
    }
    m_flow->continueCloudKitFlow();
}

void CloudSyncEngine::warnAboutAccount()
{
    fnd::MainThread::runOrPost([this, guard = QPointer<QObject>(m_mainGuard.get())] {
        if (guard && m_setup.alert)
            m_setup.alert(QStringLiteral("You must be signed into iCloud for syncing to work."));
    });
}

// The block runs on the worker, not on the caller's thread, and gets nullopt if the cache could
// not be opened.
void CloudSyncEngine::queryCache(
    const QString &key, std::function<void(const std::optional<CacheEntry> &)> block)
{
    m_threads.performBlock([this, key, block = std::move(block)] {
        block(m_cache ? m_cache->recordForKey(key, CloudDatabase::Private) : std::nullopt);
    });
}

} // namespace cloud
