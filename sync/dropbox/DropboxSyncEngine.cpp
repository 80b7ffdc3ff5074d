/*
 * Keeps a library and one chosen folder in step, with two worker threads: one for notebooks and
 * book tags, one for book files and exports. Timers and edits on the main thread end in
 * delayUpdateSync() or periodicalSyncBooks(), which post a pass to its thread. Saves made by a
 * notebook pass are merged back into the main thread's model, and afterMerge() marks topics again
 * that were edited meanwhile. The folder object, the pass state and the tables are shared with the
 * workers, so the threads must be stopped before the folder is replaced or dropped.
 */
#include "sync/dropbox/DropboxSyncEngine.h"

#include "base/AppServices.h"
#include "base/CloudFileName.h"
#include "base/SafeFileName.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/services/OpenPanel.h"
#include "sync/WorkerSaveMerge.h"
#include "sync/dropbox/BookFilePass.h"
#include "sync/dropbox/BookFileTables.h"
#include "sync/dropbox/LibraryPass.h"
#include "sync/dropbox/SyncedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryFile>

namespace dropbox {

namespace {

Q_LOGGING_CATEGORY(lcEngine, "vellorance.sync.folder.engine")

const QString kUseICloudKey = QStringLiteral("corvane_useicloudsync");
// Counted from the last edit, as each new edit starts the delay again.
constexpr int kEditDelayMs = 5000;
constexpr int kIdleRecheckMs = 10000;
constexpr double kIdleSeconds = 10;
constexpr int kBusyRecheckMs = 1000;
// At or above this amount, or when it is unknown, the notes thread waits for each merge to finish;
// below it the thread goes on at once.
constexpr qint64 kMergeWaitMemory = 20971520; // 20 MiB
constexpr int kBookPassMs = 60000;
constexpr int kBookPassSoonMs = 5000;

// Bytes of memory available to new work (MemAvailable); -1 when unknown.
qint64 memAvailable()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    // Read in one go, because files under /proc report a size of 0 and a loop on the end of the
    // file would stop at once.
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        // The label is 13 characters long and the value is in kB: "MemAvailable:   2048 kB" gives
        // 2048 * 1024 = 2097152 bytes.
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Whether `inner` is `outer` or lies inside it (canonical paths).
bool isInside(const QString &inner, const QString &outer)
{
    // The added slash keeps siblings apart: "/home/a/Lib2" starts with "/home/a/Lib" but is not
    // inside it. An empty `outer` contains nothing.
    return !outer.isEmpty() && (inner == outer || inner.startsWith(outer + QLatin1Char('/')));
}

QString canonical(const QString &path)
{
    // Qt returns an empty canonical path for a path that does not exist; the cleaned path then
    // stands in, with its links not resolved.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

} // namespace

const QString DropboxSyncEngine::kFolderKey = QStringLiteral("corvane_syncedfolder");

DropboxSyncEngine::DropboxSyncEngine(Setup setup)
    : m_setup(std::move(setup))
    , m_mainGuard(std::make_unique<QObject>())
{
    if (!m_setup.defaults)
        m_setup.defaults = &fnd::UserDefaults::standardUserDefaults();
    if (m_setup.documentsFolder.isEmpty())
        m_setup.documentsFolder = fnd::StandardFolders::documentsFolder();
    if (m_setup.temporaryFolder.isEmpty())
        m_setup.temporaryFolder = fnd::StandardFolders::temporaryFolder();
    m_bookFiles = std::make_unique<BookFileTables>(*m_setup.defaults);
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kTopicSetDirty, nullptr, [this](const fnd::Notification &n) {
            topicSetDirty(n.userInfo().value(QStringLiteral("topicid")).toString());
        });
    // A folder kept from an earlier run starts syncing without the checks of link(), and observers
    // are not told, as none can have been added yet.
    const QString saved = m_setup.defaults->stringForKey(kFolderKey);
    if (!saved.isEmpty()) {
        m_folder = std::make_unique<SyncedFolder>(saved);
        startSync();
    }
}

DropboxSyncEngine::~DropboxSyncEngine()
{
    // The sources of new work go first, then the threads. Posted blocks use this object's members,
    // so the threads must have finished before the members are destroyed.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    stopThreads();
}

// ---- Account ---------------------------------------------------------------------------------------

void DropboxSyncEngine::authenticateWithBlock(std::function<void()> done)
{
    services::OpenPanel::Request request;
    const QString dropbox = QDir::homePath() + QStringLiteral("/Dropbox");
    request.folder = QFileInfo(dropbox).isDir() ? dropbox : QDir::homePath();
    QPointer<QObject> guard(m_mainGuard.get());
    services::OpenPanel::current().chooseFolder(
        request, [this, guard, done = std::move(done)](const QString &path) {
            // The engine may be gone by the time the user has chosen. `done` is called in any
            // case, also after a cancel or a refused folder, so that a caller's wait display can
            // end.
            if (guard && !path.isEmpty())
                link(path);
            if (done)
                done();
        });
}

bool DropboxSyncEngine::link(const QString &folder)
{
    const QString chosen = canonical(folder);
    for (const QString &library : std::as_const(m_setup.libraryFolders)) {
        // Refuses a library folder and whatever lies below it: with "/home/a/Lib" in the list,
        // "/home/a/Lib/x" is turned down. Both sides are canonical, so a symbolic link into the
        // library is caught as well.
        if (isInside(chosen, canonical(library))) {
            if (m_setup.alert)
                m_setup.alert(QStringLiteral("SyncedFolderInLibrary"));
            return false;
        }
    }
    // Opening it creates a real file, which tests directly that the folder takes new files. The
    // file is deleted when `probe` goes out of scope.
    QTemporaryFile probe(chosen + QStringLiteral("/.vl-probe-XXXXXX"));
    if (!QFileInfo(chosen).isDir() || !probe.open()) {
        if (m_setup.alert)
            m_setup.alert(QStringLiteral("SyncedFolderUnwritable"));
        return false;
    }
    probe.close();
    // Must come before the new path is stored, because shutdown() removes that key. Observers are
    // called twice on a change of folder: once with no account, once with the new one.
    if (m_folder)
        shutdown();
    m_setup.defaults->setObject(chosen, kFolderKey);
    m_setup.defaults->synchronize();
    m_folder = std::make_unique<SyncedFolder>(chosen);
    startSync();
    accountChanged();
    return true;
}

int DropboxSyncEngine::addAccountObserver(std::function<void()> observer)
{
    // Ids count upwards and are not given out again, so an old id cannot remove a later observer.
    m_accountObservers.insert(++m_nextObserver, std::move(observer));
    return m_nextObserver;
}

void DropboxSyncEngine::removeAccountObserver(int id)
{
    m_accountObservers.remove(id);
}

void DropboxSyncEngine::accountChanged()
{
    // An observer may remove itself (or another) while it is told.
    const QList<int> ids = m_accountObservers.keys();
    for (const int id : ids) {
        const auto it = m_accountObservers.constFind(id);
        if (it != m_accountObservers.cend()) {
            // The copy keeps the closure alive while it runs, even if it removes its own entry
            // from the map.
            const std::function<void()> observer = *it;
            observer();
        }
    }
}

void DropboxSyncEngine::shutdown()
{
    // Passes hold a reference to *m_folder, so both threads must have ended before it is reset
    // below.
    stopThreads();
    if (!m_folder)
        return;
    // Timers of the old folder would otherwise fire after a new one is linked.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_folder.reset();
    m_bookFiles->clearRun();
    m_syncing = false;
    m_scheduleSync = false;
    m_setup.defaults->removeObjectForKey(kFolderKey);
    m_setup.defaults->synchronize();
    if (const auto setting = CvModelTool::sharedInstance()->getSetting()) {
        setting->clear(attr::kLastlinksyninfo);
        EditCommit::save(EditCommit::Notice::ByCaller);
    }
    fnd::NotificationCenter::defaultCenter().post(
        QStringLiteral("DropboxLogout"), static_cast<const void *>(this));
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    // Told last, when the folder, its key and its timers are gone, so that an observer that asks
    // for linkedAccounts() gets an empty list.
    accountChanged();
}

QStringList DropboxSyncEngine::linkedAccounts() const
{
    return m_folder ? QStringList { m_folder->userId() } : QStringList();
}

std::optional<QVariantMap> DropboxSyncEngine::userInfo() const
{
    if (!m_folder)
        return std::nullopt;
    return QVariantMap { { QStringLiteral("username"), m_folder->userName() },
        { QStringLiteral("userid"), m_folder->userId() } };
}

void DropboxSyncEngine::startSync()
{
    // stopThreads() leaves this set; without the reset the first pass for a new folder would take
    // itself for cancelled. It is done before the threads exist, as is the new state below.
    m_cancelled = false;
    m_state = PassState();
    m_state.author = m_folder->userName();
    m_state.isCancelled = [this] { return m_cancelled.load(); };
    QPointer<QObject> guard(m_mainGuard.get());
    // Called by a pass on its worker thread, while the delayed calls belong to the main thread,
    // hence the hop.
    m_state.askPassSoon = [this, guard] {
        m_scheduleSync = true;
        fnd::MainThread::async(guard, [this] { updateSync15(); });
    };
    m_state.saveAndRefresh = [this](const QString &topicId) { saveAndRefresh(topicId); };
    m_observing = false;
    const QThread::Priority priority = fnd::WorkerThread::priorityForLevel(0.1);
    // The setting is read when syncing starts. With cloud sync on there is no notes thread, and a
    // null m_notesThread then tells the other methods to leave notebook work undone; book files
    // still sync.
    if (!m_setup.defaults->boolForKey(kUseICloudKey))
        m_notesThread = std::make_unique<fnd::WorkerThread>(QStringLiteral("SyncedFolderNotes"), priority);
    m_fileThread = std::make_unique<fnd::WorkerThread>(QStringLiteral("SyncedFolderFiles"), priority);
    if (!m_folder->makeFolder(m_folder->rootPath()))
        qCWarning(lcEngine, "the engine's folder cannot be made in the synced folder");
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "periodicalSync", {}, 200, [this] { periodicalSync(); });
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "periodicalSyncBooks", {}, 200, [this] { periodicalSyncBooks(); });
}

void DropboxSyncEngine::stopThreads()
{
    // Set before stop(), which blocks the main thread. The notes thread may itself be waiting in
    // mergeToMain() for the main thread, and this flag is what lets it out; in the other order the
    // two could wait for each other for good.
    m_cancelled = true;
    // stop() returns once the thread has finished: a pass unwinds at its next note.
    if (m_notesThread)
        m_notesThread->stop();
    if (m_fileThread)
        m_fileThread->stop();
    m_notesThread.reset();
    m_fileThread.reset();
}

// ---- Scheduling (main thread) -------------------------------------------------------------------

void DropboxSyncEngine::checkSync()
{
    // Shortens the delay in updateSync() from 1000 to 200 ms and skips the idle test. It stays set
    // until a pass is let through, so a request made during a running pass is kept.
    m_manualSync = true;
    m_scheduleSync = true;
    periodicalSync();
}

void DropboxSyncEngine::setSyncInterval(double seconds)
{
    DropboxSyncManager::setSyncInterval(seconds);
}

void DropboxSyncEngine::periodicalSync()
{
    const void *self = this;
    // The method is also called directly, so the waiting call is dropped first; otherwise each
    // direct call would start one more chain of timers.
    fnd::DelayedCalls::cancel(self, "periodicalSync", {});
    if (!m_folder)
        return;
    // Looks again every second until the running pass is over, instead of putting the round off by
    // a whole interval.
    if (m_syncing) {
        fnd::DelayedCalls::perform(self, "periodicalSync", {}, kBusyRecheckMs, [this] { periodicalSync(); });
        return;
    }
    updateSync();
    // Limited twice, as the delay is an int in milliseconds: 300 s gives 300000, while the cap of
    // 31536000 s would give 31536000000 and is cut to 2147483647, just under 25 days.
    const double interval = std::min(syncInterval(), 31536000.0);
    fnd::DelayedCalls::perform(self, "periodicalSync", {}, int(std::min(interval * 1000, 2147483647.0)),
        [this] { periodicalSync(); });
}

void DropboxSyncEngine::updateSync()
{
    const void *self = this;
    // Shares its timer with updateSync15(), so there is one waiting pass and the last request sets
    // its time. With an edit at 0 s and this call at 2 s, the attempt comes at 3 s, not at 5 s.
    fnd::DelayedCalls::cancel(self, "delayUpdateSync", {});
    if (m_folder)
        fnd::DelayedCalls::perform(
            self, "delayUpdateSync", {}, m_manualSync ? 200 : 1000, [this] { delayUpdateSync(); });
}

void DropboxSyncEngine::updateSync15()
{
    const void *self = this;
    // Edits at 0 s and 3 s lead to one attempt at 8 s.
    fnd::DelayedCalls::cancel(self, "delayUpdateSync", {});
    if (m_folder)
        fnd::DelayedCalls::perform(self, "delayUpdateSync", {}, kEditDelayMs, [this] { delayUpdateSync(); });
}

void DropboxSyncEngine::topicSetDirty(const QString &topicId)
{
    updateSync15();
    // delayUpdateSync() empties this list just before it posts a pass, so during the pass it holds
    // the topics edited since then, which is what afterMerge() needs.
    m_dirtyTopics.append(topicId);
}

double DropboxSyncEngine::idleSeconds() const
{
    if (m_setup.idleSeconds)
        return m_setup.idleSeconds();
    AppServices *services = AppServices::current();
    // Without app services there is no touch to measure, and the large value counts as idle, so
    // passes are not held back.
    return services ? services->timerIntervalFromLastTouch() : 1e9;
}

void DropboxSyncEngine::delayUpdateSync()
{
    if (!m_folder)
        return;
    // Has to be lowered on each way out, here or at the end of runPass(); if it stayed set,
    // periodicalSync() would only look again each second and start nothing.
    m_syncing = true;
    // A manual request passes over the idle test but not over an unreachable folder. After a touch
    // 4 s ago an automatic pass is put off and tried again every 10 s.
    if (!m_folder->isReachable() || (idleSeconds() < kIdleSeconds && !m_manualSync)) {
        qCInfo(lcEngine, "Dropbox sync status: %d", dropboxStatus());
        m_syncing = false;
        const void *self = this;
        fnd::DelayedCalls::cancel(self, "delayUpdateSync", {});
        fnd::DelayedCalls::perform(
            self, "delayUpdateSync", {}, kIdleRecheckMs, [this] { delayUpdateSync(); });
        return;
    }
    m_manualSync = false;
    // Must come before the post, since the worker reads the store and would miss edits still held
    // in memory.
    EditCommit::save(); // a failed save is told to the user; the pass reads what is on disk
    m_dirtyTopics.clear();
    AppStoreServices *services = AppStoreServices::current();
    // When this is false the pass still runs, but takes only the book tags.
    const bool notebooks = services && services->syncMode() == 1 && services->autoSync();
    if (!m_notesThread) {
        // Cloud sync is on: the notebooks travel that way, nothing runs here.
        m_scheduleSync = false;
        m_syncing = false;
        return;
    }
    m_notesThread->post([this, notebooks] { runPass(notebooks); });
}

int DropboxSyncEngine::dropboxStatus() const
{
    if (!m_folder)
        return 0;
    return m_folder->status() | (m_passRuns.load() ? SyncedFolder::PassRuns : 0);
}

void DropboxSyncEngine::performOnNotesThread(std::function<void()> block)
{
    // Without a notes thread the block is dropped, not run later.
    if (m_notesThread)
        m_notesThread->post(std::move(block));
}

void DropboxSyncEngine::performOnFileThread(std::function<void()> block)
{
    if (m_fileThread)
        m_fileThread->post(std::move(block));
}

// ---- Books from the folder (main thread) ------------------------------------------------------------

void DropboxSyncEngine::addSyncPath(const QString &path)
{
    if (m_bookFiles->addSyncPath(path))
        periodicalSyncBooks();
}

void DropboxSyncEngine::removeSyncPath(const QString &path)
{
    if (m_bookFiles->removeSyncPath(path))
        periodicalSyncBooks();
}

void DropboxSyncEngine::addTempSyncPath(const QString &path)
{
    // "/Course/Book.pdf" gives "Book.pdf"; a slash at the end does not lead to an empty name.
    const QString name = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    // A book deleted here under that name may come back now.
    if (const auto setting = CvModelTool::sharedInstance()->getSetting()) {
        QVariantMap status = setting->uistatus();
        const QVariantList deleted = status.value(QStringLiteral("delbooks")).toList();
        QVariantList kept;
        for (const QVariant &entry : deleted) {
            if (entry.toMap().value(QStringLiteral("file")).toString().compare(name, Qt::CaseInsensitive)
                != 0)
                kept.append(entry);
        }
        // Stored only if an entry was dropped, so fetching an ordinary file causes no save of the
        // settings.
        if (kept.size() != deleted.size()) {
            status.insert(QStringLiteral("delbooks"), kept);
            setting->setUistatus(status);
            EditCommit::save();
        }
    }
    m_bookFiles->forgetUnder(path);
    if (!m_bookFiles->addTempSyncPath(path))
        return;
    const QString filteredKey = BookFileTables::kFilteredKey;
    QVariantList filtered = fnd::ArchiveCodec::decode(m_setup.defaults->dataForKey(filteredKey)).toList();
    // The list holds escaped names; the name as it stands is removed as well.
    if (filtered.removeAll(name) + filtered.removeAll(iCloudFileName(name)) > 0) {
        m_setup.defaults->setObject(fnd::ArchiveCodec::encode(filtered), filteredKey);
        m_setup.defaults->synchronize();
    }
    periodicalSyncBooks();
}

void DropboxSyncEngine::periodicalSyncBooks()
{
    const void *self = this;
    fnd::DelayedCalls::cancel(self, "periodicalSyncBooks", {});
    // Ends the chain of timers when nothing is linked; startSync() begins it again.
    if (!m_folder || !m_fileThread)
        return;
    m_fileThread->post([this] { runFilePass(); });
    fnd::DelayedCalls::perform(
        self, "periodicalSyncBooks", {}, kBookPassMs, [this] { periodicalSyncBooks(); });
}

void DropboxSyncEngine::delayPeriodicalSyncBooks()
{
    const void *self = this;
    // Requests from one pass fall together: each replaces the waiting call, so a single pass
    // follows 5 s after the last one.
    fnd::DelayedCalls::cancel(self, "periodicalSyncBooks", {});
    if (m_folder)
        fnd::DelayedCalls::perform(
            self, "periodicalSyncBooks", {}, kBookPassSoonMs, [this] { periodicalSyncBooks(); });
}

void DropboxSyncEngine::packageArrived(const QString &path, const QString &topicId)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // A package can be announced for a notebook that has come into the library in the meantime; it
    // must not be imported over that one.
    if (tool->hasTopic(topicId))
        return;
    if (!tool->importNotebookFromStorePath(path))
        qCWarning(lcEngine, "notebook %s of the synced folder could not be taken in", qPrintable(topicId));
    fnd::NotificationCenter::defaultCenter().post(
        QStringLiteral("RefreshHomeWebView"), static_cast<const void *>(this));
}

// ---- Export and sync mode ---------------------------------------------------------------------------

void DropboxSyncEngine::exportNotebook(const QVariantMap &info)
{
    // Exports share the thread of the book-file passes, so the two cannot overlap, and the file is
    // on record before the next pass looks at the folder.
    if (m_folder && m_fileThread)
        m_fileThread->post([this, info] { runExport(info); });
}

void DropboxSyncEngine::refreshSyncMode(const QString &topicId)
{
    if (!m_folder || !m_notesThread)
        return;
    // Queued behind a running pass, so m_state and m_modesSeen are used by one pass at a time.
    m_notesThread->post([this, topicId] {
        CvModelTool &tool = *CvModelTool::sharedInstance();
        try {
            LibraryPass pass(*m_folder, m_state, tool, *m_setup.defaults, m_modesSeen, {});
            pass.refreshSyncMode(topicId);
        } catch (const std::exception &e) {
            qCWarning(lcEngine, "the sync mode of %s is not published: %s", qPrintable(topicId), e.what());
        }
    });
}

// ---- The file thread ----------------------------------------------------------------------------------

void DropboxSyncEngine::runFilePass()
{
    CvModelTool &tool = *CvModelTool::sharedInstance();
    QPointer<QObject> guard(m_mainGuard.get());
    BookFilePass::Setup setup;
    setup.documentsFolder = m_setup.documentsFolder;
    setup.temporaryFolder = m_setup.temporaryFolder;
    // The callbacks below are called on the file thread; what they lead to, the sync paths, timers
    // and the import, is main-thread work and is handed over.
    setup.askPassSoon
        = [this, guard] { fnd::MainThread::async(guard, [this] { delayPeriodicalSyncBooks(); }); };
    setup.removeSyncPath = [this, guard](const QString &path) {
        fnd::MainThread::async(guard, [this, path] { removeSyncPath(path); });
    };
    setup.packageArrived = [this, guard](const QString &path, const QString &topicId) {
        fnd::MainThread::async(guard, [this, path, topicId] { packageArrived(path, topicId); });
    };
    setup.isCancelled = [this] { return m_cancelled.load(); };
    try {
        BookFilePass(*m_folder, *m_bookFiles, tool, *m_setup.defaults, std::move(setup)).run();
    } catch (const std::exception &e) {
        qCWarning(lcEngine, "the book-file pass ended early: %s", e.what());
    }
}

void DropboxSyncEngine::runExport(const QVariantMap &info)
{
    CvModelTool &tool = *CvModelTool::sharedInstance();
    if (const auto context = tool.managedObjectContext())
        context->reset();
    const QString topicId = info.value(QStringLiteral("topicid")).toString();
    QString storePath = info.value(QStringLiteral("storePath")).toString();
    if (storePath.isEmpty())
        storePath = QStringLiteral("/");
    const auto topic = tool.getTopicFromId(topicId);
    if (!topic || m_setup.temporaryFolder.isEmpty())
        return;
    const QString fileSuffix = QStringLiteral(".vellorances.opf");
    // The suffix takes 16 bytes in UTF-8, so 16 + 24 = 40 is passed as the room to leave beside
    // the title.
    const QString name = SafeFileName::component(
        SafeFileName::fittedExportName(topic->topicExportName(), int(fileSuffix.toUtf8().size()) + 24),
        QStringLiteral("Notebook"));
    const QString folder = BookFilePass::absolutePath(*m_folder, storePath);
    // An empty path means that `storePath` has no place in the synced folder. The folder may also
    // have been removed since the user chose it.
    if (folder.isEmpty() || !m_folder->info(folder).isFolder) {
        qCWarning(lcEngine, "the export folder is not in the synced folder");
        return;
    }
    // Built in the temporary folder, so that a failed export puts nothing into the synced folder.
    const QString package
        = m_setup.temporaryFolder + QLatin1Char('/') + name + QStringLiteral(".vellorances");
    // Clears what an earlier export of the same name may have left behind.
    QFile::remove(package);
    if (!tool.exportNotebook(topicId, package, false)) {
        QFile::remove(package);
        return;
    }
    QFile in(package);
    SyncedFolder::WriteResult written;
    if (in.open(QIODevice::ReadOnly)) {
        const QString target = folder + QLatin1Char('/') + name + fileSuffix;
        written = m_folder->writeFrom(target, in);
        in.close();
        if (written.state == SyncedFolder::WriteResult::Done) {
            // Ours already: the book-file pass of this computer leaves it alone.
            const QString path
                = (storePath.endsWith(QLatin1Char('/')) ? storePath : storePath + QLatin1Char('/')) + name
                + fileSuffix;
            // The key is made from the path as the folder sees it: "/" gives
            // "/Name.vellorances.opf", "/Course" gives "/Course/Name.vellorances.opf". The time of
            // the written file is kept with it.
            m_bookFiles->record(BookFileTables::keyOf(path), topicId, written.rev.mtimeMs);
        }
    }
    QFile::remove(package);
    qCInfo(lcEngine, "export of %s into the synced folder: %s", qPrintable(topicId),
        written.state == SyncedFolder::WriteResult::Done ? "written" : "failed");
}

// ---- The notes thread -----------------------------------------------------------------------------

void DropboxSyncEngine::observeWorkerSaves()
{
    if (m_observing)
        return;
    AppStoreServices *services = AppStoreServices::current();
    const std::shared_ptr<store::Context> context
        = services ? services->managedObjectContextAsync() : nullptr;
    // m_observing stays false here, so the next pass tries again.
    if (!context)
        return;
    context->addDidSaveObserver([this](const store::SaveEvent &event) { mergeToMain(event); });
    m_observing = true;
}

void DropboxSyncEngine::runPass(bool notebooks)
{
    // Done before the pass makes its first save, or that save would not be merged into the main
    // thread's model.
    observeWorkerSaves();
    m_passRuns = true;
    CvModelTool &tool = *CvModelTool::sharedInstance();
    LibraryPass::Hooks hooks;
    hooks.save = [&tool] { EditCommit::save(tool, EditCommit::Notice::ByCaller); };
    QPointer<QObject> guard(m_mainGuard.get());
    hooks.tagsChanged = [guard, this] {
        fnd::MainThread::async(guard, [this] {
            fnd::NotificationCenter::defaultCenter().post(
                QStringLiteral("RefreshHomeWebView"), static_cast<const void *>(this));
        });
    };
    hooks.downloaded = [guard, this](qint64 downloads) {
        fnd::MainThread::async(guard, [this, downloads] { downloadUpdate(downloads); });
    };
    try {
        if (notebooks)
            m_scheduleSync = false;
        LibraryPass pass(*m_folder, m_state, tool, *m_setup.defaults, m_modesSeen, std::move(hooks));
        if (notebooks)
            pass.syncAllNotebooks();
        else
            pass.syncAllBookTags();
    } catch (const PassAbort &abort) {
        qCWarning(lcEngine, "the pass ended early: %s", abort.what());
        // Throws away the half-made changes, which the next save on this context would otherwise
        // store.
        if (tool.managedObjectContext())
            tool.managedObjectContext()->rollback();
        if (abort.reason() == PassAbort::CacheFailed)
            m_scheduleSync = true; // the notebooks stay dirty; a later pass tries again
    } catch (const std::exception &e) {
        qCWarning(lcEngine, "NSException:%s", e.what());
    }
    m_passRuns = false;
    // Reached after a failed pass too, since both handlers fall through to it. The flag is changed
    // on the main thread, where the scheduling reads it.
    fnd::MainThread::async(guard, [this] { m_syncing = false; });
}

void DropboxSyncEngine::saveAndRefresh(const QString &topicId)
{
    CvModelTool &tool = *CvModelTool::sharedInstance();
    const auto context = tool.managedObjectContext();
    if (context && context->hasChanges()) {
        // Views are told to refresh only once the changes are stored.
        if (EditCommit::save(tool, EditCommit::Notice::ByCaller).isStored()) {
            fnd::MainThread::async(m_mainGuard.get(), [topicId] {
                fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange, nullptr,
                    QVariantMap { { QStringLiteral("topicid"), topicId } });
            });
        }
    }
    // Set back even when there was nothing to save or the save failed, so the count starts anew
    // from here.
    m_state.mocMemUsage = 0;
}

void DropboxSyncEngine::mergeToMain(const store::SaveEvent &event)
{
    // Taken and emptied at each save, so that the merge of this save gets its own notes and the
    // next one starts with none.
    const QStringList dirtyNotes = m_state.dirtyNoteLst;
    m_state.dirtyNoteLst.clear();
    const qint64 available = memAvailable();
    const bool wait = available < 0 || available >= kMergeWaitMemory;
    // Shared with the block, which may release it after this method has returned: at once when
    // memory is low, or after a cancel.
    auto done = std::make_shared<QSemaphore>();
    cloud::WorkerSaveMerge::post(m_mainGuard.get(), event, [this, dirtyNotes, done] {
        afterMerge(dirtyNotes);
        done->release();
    });
    if (!wait)
        return;
    // Waits for the main thread, but never past a shutdown (which waits for this thread).
    while (!done->tryAcquire(1, 50)) {
        if (m_cancelled)
            return;
    }
}

// ---- Main thread after a merge ---------------------------------------------------------------------

void DropboxSyncEngine::afterMerge(const QStringList &dirtyNotes)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    for (const QString &topicId : std::as_const(m_dirtyTopics)) {
        const auto topic = tool->getTopicFromId(topicId);
        // The pass can bring in a cleared mark for a topic the user edited while it ran. Marking
        // it again and asking for another pass keeps that edit from being left out.
        if (topic && !topic->syncdirty()) {
            topic->setSyncdirty(true);
            updateSync();
        }
    }
    for (const QString &noteId : dirtyNotes) {
        if (const auto note = tool->getNoteFromId(noteId)) {
            QVariantMap data = note->userData();
            // Written back only if the key was there, so other notes are not changed by the merge.
            if (data.remove(QStringLiteral("selLst")) > 0)
                note->setUserData(data);
        }
    }
}

void DropboxSyncEngine::downloadUpdate(qint64 downloads)
{
    // A pass that fetched nothing leaves the views as they are.
    if (downloads == 0)
        return;
    for (const char *name : { "RefreshTopicDigestView", "RefreshHomeWebView", "EvernoteSyncFinish" })
        fnd::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(name), static_cast<const void *>(this));
}

} // namespace dropbox
