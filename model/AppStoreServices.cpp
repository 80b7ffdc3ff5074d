/*
 * Opens the store on first request and hands out contexts on it: one for the main thread, one for
 * each other thread that asks. Worker saves come back through mergeChangesOnMain(), while launch,
 * save and quit work on the main context. Two locks divide the shared state: m_openLock covers
 * opening the coordinator, m_tableLock the table of thread contexts, and neither is held while the
 * other is taken. The sync mode lives both in the user defaults and in an atomic, and
 * setSyncMode() changes them only after its reset of the records is stored.
 */
#include "model/AppStoreServices.h"

#include "model/AsyncTaskManager.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/EditCommit.h"
#include "model/StoreUndoManager.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QtDebug>

namespace {

// Atomic because worker threads may read it while the main thread sets or clears it. It does not
// own the instance.
std::atomic<AppStoreServices *> g_current { nullptr };

const QString kSyncModeKey = QStringLiteral("corvane_syncmode");
// Holds the negation of the auto-sync flag: launch inverts it when reading and setAutoSync() when
// writing, so setAutoSync(true) stores false.
const QString kNoAutoSyncKey = QStringLiteral("corvane_noautosync");
const QString kSyncModeInitKey = QStringLiteral("corvane_syncmodeinit");
const QString kStartVersionKey = QStringLiteral("corvane_startversion");
const QString kNewCloudModeKey = QStringLiteral("corvane_newcloudmodeset0");
const QString kUseICloudKey = QStringLiteral("corvane_useicloudsync");

} // namespace

AppStoreServices::AppStoreServices(const QString &dataFolder)
    : m_dataFolder(dataFolder)
    , m_mainGuard(std::make_unique<QObject>())
{
}

AppStoreServices::~AppStoreServices()
{
    AppStoreServices *self = this;
    // Clears the global only if it still points at this instance, so destroying an older one
    // leaves a newer current() in place. The local copy is needed because a failed exchange writes
    // the value it found into its first argument.
    g_current.compare_exchange_strong(self, nullptr);
    // The worker may still save and merge: stop it while the contexts exist.
    m_asyncTaskManager.reset();
    {
        QMutexLocker lock(&m_tableLock);
        m_asyncContexts.clear();
    }
    // The undo manager was built on the main context's raw pointer, so it goes while that context
    // is still held.
    m_undoManager.reset();
}

AppStoreServices *AppStoreServices::current()
{
    return g_current.load();
}

void AppStoreServices::setCurrent(AppStoreServices *services)
{
    g_current.store(services);
}

// ---- Launch and quit -----------------------------------------------------------------------------

void AppStoreServices::applicationDidFinishLaunching()
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // Read before anything else, since setSyncMode() below compares against m_syncMode and would
    // otherwise judge by the default 0.
    m_syncMode = int(defaults.integerForKey(kSyncModeKey));
    m_autoSync = !defaults.boolForKey(kNoAutoSyncKey);
    managedObjectContext();
    if (m_afterStoreOpened)
        m_afterStoreOpened();
    if (!defaults.boolForKey(kSyncModeInitKey)) {
        // An old install that is already signed in to the note service keeps its mode.
        const bool keepMode = !defaults.objectForKey(kStartVersionKey).isValid() && m_noteServiceSignedIn
            && m_noteServiceSignedIn();
        // Stays true when there is nothing to switch. If the move from 0 to 1 fails, for example
        // because no store could be opened, the init flag is left unset and the next launch tries
        // again.
        bool done = true;
        if (m_syncMode == 0 && !keepMode)
            done = setSyncMode(1);
        if (done)
            defaults.setBool(true, kSyncModeInitKey);
    }
    m_asyncTaskManager = std::make_unique<AsyncTaskManager>(this);
    if (m_beforeCloudModeSet)
        m_beforeCloudModeSet();
    // Only the marker's presence counts, so cloud sync is forced on once; a user's later choice to
    // turn it off survives the following launches.
    if (!defaults.objectForKey(kNewCloudModeKey).isValid()) {
        defaults.setBool(true, kUseICloudKey);
        defaults.setBool(true, kNewCloudModeKey);
    }
    // On the launch that has just written the flag this reads true, so the update does not run
    // then.
    if (!defaults.boolForKey(kUseICloudKey) && m_version170Update)
        m_version170Update();
}

bool AppStoreServices::commitEditing(const char *action) const
{
    // Without a hook there is nothing to commit and the answer is true. The action name only
    // selects the wording of the warning.
    if (!m_commitEditing || m_commitEditing())
        return true;
    qWarning("%s:%s unable to commit editing%s", "AppStoreServices", action,
        qstrcmp(action, "applicationShouldTerminate:") == 0 ? " to terminate" : " before saving");
    return false;
}

AppStoreServices::TerminateReply AppStoreServices::applicationShouldTerminate()
{
    // Looks at the member instead of calling managedObjectContext(), so quitting never opens a
    // store that was not in use.
    if (!m_mainContext)
        return TerminateReply::Now;
    // Must come before hasChanges(): committing an editor can itself put changes into the context,
    // and testing first could quit without saving them.
    if (!commitEditing("applicationShouldTerminate:"))
        return TerminateReply::Cancel;
    if (!m_mainContext->hasChanges())
        return TerminateReply::Now;
    store::StoreError error;
    if (m_mainContext->save(&error))
        return TerminateReply::Now;
    if (present(saveError(error)))
        return TerminateReply::Cancel;
    const QStringList buttons { QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Quit anyway")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Cancel")) };
    const int choice = m_quitAlert
        ? m_quitAlert(QStringLiteral(QT_TRANSLATE_NOOP(
                          "Localizable", "Could not save changes while quitting. Quit anyway?")),
            QStringLiteral(QT_TRANSLATE_NOOP("Localizable",
                "Quitting now will lose any changes you have made since the last successful save")),
            buttons)
        : 1; // no one to ask: keep running rather than lose the changes
    // The answer is an index into the buttons above, so their order matters: 0 quits and loses the
    // changes, any other value keeps the application running.
    return choice == 0 ? TerminateReply::Now : TerminateReply::Cancel;
}

void AppStoreServices::applicationWillTerminate()
{
    if (m_mainContext)
        CvModelTool::sharedInstanceWith(m_mainContext)->savedb();
}

// ---- The store -----------------------------------------------------------------------------------

QString AppStoreServices::applicationDocumentsDirectory() const
{
    return m_dataFolder.isEmpty() ? fnd::StandardFolders::dataFolder() : m_dataFolder;
}

QString AppStoreServices::storePath() const
{
    return applicationDocumentsDirectory() + QLatin1Char('/') + CorvaneSchema::kStoreFileName;
}

std::shared_ptr<const store::StoreModel> AppStoreServices::managedObjectModel() const
{
    return CorvaneSchema::mainModel();
}

AppStoreServices::PresentedError AppStoreServices::openError(
    const QString &reason, const std::optional<store::StoreError> &underlying) const
{
    // An empty reason gets the general text; a given one, such as a file found in place of the
    // folder, replaces it. The store's own error travels along as the underlying one.
    PresentedError e;
    e.domain = QStringLiteral("com.vellorance");
    e.code = 9999;
    e.localizedDescription = QStringLiteral("Failed to initialize the application's saved data");
    e.failureReason = reason.isEmpty()
        ? QStringLiteral("There was an error creating or loading the application's saved data.")
        : reason;
    e.underlying = underlying;
    return e;
}

AppStoreServices::PresentedError AppStoreServices::saveError(const store::StoreError &error) const
{
    return PresentedError { QStringLiteral("com.vellorance.store"), int(error.code),
        QStringLiteral("The changes could not be saved."), error.message, error };
}

bool AppStoreServices::present(const PresentedError &error) const
{
    if (m_presentError)
        return m_presentError(error);
    // With no presenter the error is only logged and counts as not dealt with, so a failed save at
    // quit goes on to the quit alert.
    qWarning("%s: %s (%s)", qPrintable(error.localizedDescription), qPrintable(error.failureReason),
        error.underlying ? qPrintable(error.underlying->message) : "");
    return false;
}

std::shared_ptr<store::StoreCoordinator> AppStoreServices::persistentStoreCoordinator()
{
    // Held through the whole opening, so threads asking at the same moment wait and then share one
    // coordinator instead of opening the file twice.
    QMutexLocker lock(&m_openLock);
    if (m_coordinator)
        return m_coordinator;
    const QString folder = applicationDocumentsDirectory();
    const QFileInfo info(folder);
    QString reason;
    std::optional<store::StoreError> underlying;
    if (!info.exists()) {
        if (!QDir().mkpath(folder))
            underlying = store::StoreError { store::StoreError::Code::CannotOpen,
                QStringLiteral("Cannot create the folder %1").arg(folder) };
    } else if (!info.isDir()) {
        // Never removed or replaced: it may be the user's own file.
        reason
            = QStringLiteral("Expected a folder to store application data, found a file (%1).").arg(folder);
    }
    // Both empty means the folder exists or was just created; either one set means the store must
    // not be tried, and the error is reported below.
    if (reason.isEmpty() && !underlying) {
        store::StoreError error;
        m_coordinator = store::StoreCoordinator::open(managedObjectModel(), storePath(), {}, &error);
        if (m_coordinator)
            return m_coordinator;
        underlying = error;
    }
    // Released before presenting: the mutex is not recursive, so a presenter that led to another
    // request for the store on this thread would block forever.
    lock.unlock();
    present(openError(reason, underlying));
    return nullptr;
}

std::shared_ptr<store::Context> AppStoreServices::managedObjectContext()
{
    if (m_mainContext)
        return m_mainContext;
    if (!fnd::MainThread::isMainThread()) {
        qWarning("AppStoreServices: the main context is made on the main thread only");
        return nullptr;
    }
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator)
        return nullptr;
    // In a conflict the main context's values win, whereas the worker contexts made below give way
    // to the store.
    m_mainContext = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::InMemoryWins);
    // Saves of the main context run on the main thread: another process holding the file makes
    // them fail soon (keeping the changes for the next save) instead of freezing the window.
    m_mainContext->setSaveBusyTimeout(250);
    m_undoManager = std::make_unique<StoreUndoManager>(m_mainContext.get());
    // Registration starts off, so changes made before someone enables it leave no undo step.
    m_undoManager->disableUndoRegistration();
    m_undoManager->setLevelsOfUndo(32);
    return m_mainContext;
}

std::shared_ptr<store::Context> AppStoreServices::managedObjectContextAsync()
{
    if (fnd::MainThread::isMainThread())
        return managedObjectContext();
    QThread *const self = QThread::currentThread();
    {
        QMutexLocker lock(&m_tableLock);
        for (auto it = m_asyncContexts.begin(); it != m_asyncContexts.end();) {
            // The guarded pointer turns null once the thread object is destroyed, so it is tested
            // before isFinished() is called through it.
            const bool alive = it->thread && !it->thread->isFinished() && it->context->isOwnerThreadAlive();
            // The caller's own entry is passed over here and judged by the lookup below.
            if (it.key() != self && !alive)
                it = m_asyncContexts.erase(it);
            else
                ++it;
        }
        const auto found = m_asyncContexts.constFind(self);
        // The same address may belong to a new thread object once the old one is gone: the entry
        // counts only when its guarded thread is this very thread.
        if (found != m_asyncContexts.cend() && found->thread == self)
            return found->context;
    }
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator)
        return nullptr;
    auto context = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
    // The lock was free while the context was made. No other thread can have added this entry
    // meanwhile, as each inserts only under its own address, and insert() replaces a stale entry
    // left at that address.
    QMutexLocker lock(&m_tableLock);
    m_asyncContexts.insert(self, ThreadEntry { QPointer<QThread>(self), context });
    return context;
}

int AppStoreServices::asyncContextCount() const
{
    QMutexLocker lock(&m_tableLock);
    // May include finished threads whose entries no later request has swept out yet.
    return int(m_asyncContexts.size());
}

void AppStoreServices::mergeChangesToMain(const store::SaveEvent &event)
{
    // Capturing the event by reference works because the caller waits until the merge has run. For
    // the same reason the caller must not hold a lock the main thread may need.
    fnd::MainThread::sync([this, &event] { mergeChangesOnMain(event); });
}

void AppStoreServices::queueMergeToMain(const store::SaveEvent &event)
{
    // The event is copied, since the caller's object may be gone by the time the main thread gets
    // to the merge.
    fnd::MainThread::async(m_mainGuard.get(), [this, event] { mergeChangesOnMain(event); });
}

void AppStoreServices::mergeChangesOnMain(const store::SaveEvent &event)
{
    if (!m_mainContext)
        return;
    // Another thread's save is never part of the user's undo step, whatever group is open.
    const bool registering = m_mainContext->isUndoRegistrationEnabled();
    m_mainContext->setUndoRegistrationEnabled(false);
    m_mainContext->mergeChangesFromContextDidSave(event);
    // Puts back the earlier state rather than switching registration on: if it was off before the
    // merge, it stays off.
    m_mainContext->setUndoRegistrationEnabled(registering);
}

void AppStoreServices::saveAction()
{
    if (!m_mainContext)
        return;
    // The answer is not used: even if an editor refuses, the changes already in the context are
    // saved.
    commitEditing("saveAction:");
    if (!m_mainContext->hasChanges())
        return;
    store::StoreError error;
    if (!m_mainContext->save(&error))
        present(saveError(error));
}

// ---- Sync mode and services ----------------------------------------------------------------------

bool AppStoreServices::setSyncMode(int mode)
{
    // Choosing the mode already in force returns before any sync state is touched.
    if (mode == m_syncMode.load())
        return true;
    auto context = managedObjectContext();
    if (!context)
        return false; // the sync bookkeeping cannot be reset: keep the old mode
    auto tool = CvModelTool::sharedInstanceWith(context);
    if (auto setting = tool->getSetting()) {
        setting->clear(attr::kLastsyncusn);
        setting->clear(attr::kLastlinksyninfo);
    }
    for (const auto &note : context->fetchObjects(store::FetchRequest(entity::kBookNote))) {
        for (const SchemaName key : { attr::kSyncapphash, attr::kSynchash, attr::kAuthor, attr::kUsn })
            note->setValue(key, QVariant());
    }
    // Picks topics with no sync mode of their own, a local book and no history date: one with
    // syncmode 0 and localbookmd5 set is reset, one with syncmode 2 is left as it was.
    const store::FetchRequest topics(entity::kTopic,
        store::Predicate::fromFormat(QStringLiteral(
            "(syncmode = nil or syncmode = 0) and localbookmd5 != nil and historydate = nil")));
    for (const auto &topic : context->fetchObjects(topics)) {
        topic->setValue(attr::kSynchash, QVariant());
        topic->setValue(attr::kSyncdirty, true);
        topic->setValue(attr::kAuthor, QVariant());
        topic->setValue(attr::kUsn, QVariant());
    }
    for (const auto &copy : context->fetchObjects(store::FetchRequest(entity::kBookNoteSync)))
        context->deleteObject(copy);
    // Saved before the mode is written anywhere, so a failure leaves defaults, memory and records
    // all at the old mode.
    if (!EditCommit::save(*tool, EditCommit::Notice::ByCaller).isStored())
        return false; // rolled back: the old mode still matches the stored sync state
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setInteger(mode, kSyncModeKey);
    defaults.synchronize();
    m_syncMode = mode;
    return true;
}

void AppStoreServices::setAutoSync(bool autoSync)
{
    m_autoSync = autoSync;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setBool(!autoSync, kNoAutoSyncKey);
    defaults.synchronize();
}

QString AppStoreServices::GetUUID() const
{
    return fnd::Uuid::createString();
}
