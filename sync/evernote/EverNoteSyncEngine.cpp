/*
 * Drives note-service sync from the main thread: sign-in, account state and passes run as
 * operations on a one-at-a-time queue. checkSync queues the check; checkSyncResult marks changed
 * notebooks with syncdirty and moves on through bindingNotebooks and syncEvernote to one note pass
 * per selected notebook, until waitSyncTimer finds the queue empty and arms the next check.
 * m_canceled stops late reports from advancing a cancelled pass, and m_loggingOut keeps a new one
 * from starting while sign-out waits. Account reads and trash moves use a second queue, which
 * cancelling a pass leaves alone.
 */
#include "sync/evernote/EverNoteSyncEngine.h"

#include "base/AppServices.h"
#include "base/Localized.h"
#include "base/views/CoachingCounters.h"
#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/SyncInterval.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "sync/evernote/EverNoteStandInOperations.h"
#include "sync/evernote/Evernote.h"
#include "sync/evernote/NoteServiceSignIn.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// These names key the delayed calls in arm and disarm. Two steps sharing a name would cancel each
// other.
const QByteArray kPreCheck = "preCheckSync";
const QByteArray kWaitSync = "waitSyncTimer";
const QByteArray kResume = "resumeSync";
const QByteArray kCheckSoon = "checkSync";
const QByteArray kLogoutWait = "logoutWait";
const QString kUseICloudSync = QStringLiteral("corvane_useicloudsync");
const QString kLinkedMaps = QStringLiteral("linkedmaps");
// topicid -> {"mark", "notebookGuid"}: where each notebook's last completed note pass started.
const QString kNoteSyncMarks = QStringLiteral("notesyncmarks");
// Both the idle time a scheduled check needs and the delay before preCheckSync looks again while
// automatic sync is off.
constexpr double kIdleSeconds = 10.0;

int msOf(double seconds)
{
    // The upper bound stays below the largest 32-bit int (about 2.147e9), so the cast cannot
    // overflow. 0.05 s gives 50 ms, a negative wait gives 0, and 1e9 s is cut to 2.0e9 ms.
    return int(qBound(0.0, seconds * 1000.0, 2.0e9));
}

// The notebooks a pass takes, by application sync mode and region (one argument: the user name).
QString passPredicate(bool modeZero, bool china)
{
    // Mode 0 also takes notebooks whose own syncmode is unset or 0; in other modes a notebook must
    // carry syncmode 2 itself.
    const QString mode = modeZero ? QStringLiteral("(syncmode = nil or syncmode = 0 or syncmode = 2)")
                                  : QStringLiteral("syncmode = 2");
    const QString region
        = china ? QStringLiteral("ischina = YES") : QStringLiteral("(ischina = NO or ischina = nil) ");
    // The region test applies only to notebooks whose author is the user. Those without an author
    // and linked ones pass whatever their region. arg() fills %1 and %2 and leaves %@ for the
    // fetch argument.
    return QStringLiteral(
        "syncdirty = YES and %1 and localbookmd5 != nil and historydate = nil and (author = nil or "
        "(author = %@ and %2) or islink = YES)")
        .arg(mode, region);
}

// An empty format sets no predicate and so fetches every topic. Without a model tool or context
// the list is empty, which callers treat as nothing to do.
QList<std::shared_ptr<CvTopic>> fetchTopics(
    const QString &format, const QVariantList &arguments, const QList<store::SortDescriptor> &sort = {})
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    QList<std::shared_ptr<CvTopic>> topics;
    if (!context)
        return topics;
    store::FetchRequest request(QString(entity::kTopic));
    if (!format.isEmpty())
        request.setPredicate(format, arguments);
    request.setSortDescriptors(sort);
    for (const store::RecordPtr &record : context->fetchObjects(request)) {
        if (auto topic = store::recordCast<CvTopic>(record))
            topics << topic;
    }
    return topics;
}

} // namespace

QString EverNoteSyncEngine::passPredicate(bool appModeZero, bool china)
{
    // The leading :: picks the file's own helper; without it this member would call itself without
    // end.
    return ::passPredicate(appModeZero, china);
}

// A sign-in restored from the session needs no browser: the stored user info is put to use at once
// and the account is read again in the background.
EverNoteSyncEngine::EverNoteSyncEngine(Setup setup)
    : m_setup(std::move(setup))
    , m_session(m_setup.config, m_setup.transport, m_setup.tokens)
    , m_guard(std::make_unique<QObject>())
    , m_queue(std::make_unique<fnd::OperationQueue>(QStringLiteral("noteservice")))
    , m_accountQueue(std::make_unique<fnd::OperationQueue>(QStringLiteral("noteservice.account")))
{
    // One operation at a time, since m_topicSyncing and its dirty flag can describe only one
    // running note pass.
    m_queue->setMaxConcurrentOperationCount(1);
    m_queue->setThreadPriority(QThread::LowPriority);
    m_accountQueue->setMaxConcurrentOperationCount(1);
    keepSyncInterval(SyncInterval::saved(300.0));

    if (std::optional<NoteServiceAccount> account = m_session.restore()) {
        m_account = std::move(account);
        m_userInfo = m_session.storedUserInfo();
        // syncEvernote takes the region from this map, so stored info without the key is completed
        // from the account.
        if (m_userInfo && !m_userInfo->contains(QStringLiteral("ischina")))
            m_userInfo->insert(QStringLiteral("ischina"), m_account->isChina());
        // The result of the read is ignored: the first check is armed even if the service could
        // not be reached, relying on the stored user info.
        readAccount([this](bool) {
            arm(kCheckSoon, 0.1, [this] { checkSync(); });
            post(QStringLiteral("RefreshHomeWebView"));
            post(QStringLiteral("EvernoteSyncFinish"));
        });
    }

    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(
        m_guard.get(), QStringLiteral("DeleteNotebook"), nullptr, [this](const fnd::Notification &n) {
            deleteNotebook(n.userInfo().value(QStringLiteral("topicid")).toString());
        });
    center.addObserver(m_guard.get(), QStringLiteral("DeleteTopicFromEvernote"), nullptr,
        [this](const fnd::Notification &n) {
            deleteTopicFromEvernote(n.userInfo().value(QStringLiteral("notebookGuid")).toString());
        });
    center.addObserver(
        m_guard.get(), QStringLiteral("TopicSetDirty"), nullptr, [this](const fnd::Notification &n) {
            topicSetDirty(n.userInfo().value(QStringLiteral("topicid")).toString());
        });
}

EverNoteSyncEngine::~EverNoteSyncEngine()
{
    // Notifications and delayed calls go first, so neither can start new work while the loop below
    // drains the queues.
    fnd::NotificationCenter::defaultCenter().removeObserver(m_guard.get());
    fnd::DelayedCalls::cancelAll(m_guard.get());
    // A running operation may be waiting for this thread to take its report: the reports are
    // taken (and find the pass cancelled) until the queues are empty.
    m_canceled = true;
    m_loggingOut = true;
    m_queue->cancelAllOperations();
    while (m_queue->operationCount() > 0 || m_accountQueue->operationCount() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

// ---- Sign-in and sign-out --------------------------------------------------------------------

void EverNoteSyncEngine::authenticateWithBlock(std::function<void()> done)
{
    authenticateWith([done = std::move(done)](bool) {
        if (done)
            done();
    });
}

// An incomplete configuration ends here with an alert and done(false), before a sign-in object is
// made. Otherwise done is called once the sign-in has an outcome, and success also requires that
// the token could be stored.
void EverNoteSyncEngine::authenticateWith(std::function<void(bool)> done)
{
    if (!m_setup.config.isComplete()) {
        if (m_setup.alert)
            m_setup.alert(QStringLiteral("NoteServiceNotConfigured"));
        if (done)
            done(false);
        return;
    }
    if (m_signIn)
        m_signIn->deleteLater();
    m_signIn = new NoteServiceSignIn(m_setup.config, m_setup.openBrowser, m_guard.get());
    // The callback holds its own weak pointer, because m_signIn may already name a later attempt
    // by the time it runs. deleteLater is used since the object may still be executing the
    // callback.
    QPointer<NoteServiceSignIn> signIn = m_signIn;
    m_signIn->start([this, signIn, done](std::optional<NoteServiceAccount> account) {
        if (signIn)
            signIn->deleteLater();
        if (!account) {
            signInFailed(done);
            return;
        }
        account->transport = m_setup.transport;
        // An account whose token cannot be kept counts as a failed sign-in and never reaches
        // m_account.
        if (!m_session.keep(*account)) {
            qCWarning(lcNoteService, "sign-in: the token could not be kept in the secret store");
            signInFailed(done);
            return;
        }
        signedIn(std::move(*account), done);
    });
}

void EverNoteSyncEngine::signInFailed(std::function<void(bool)> done)
{
    if (done)
        done(false);
    post(QStringLiteral("StopWaitHUD"));
    if (m_setup.alert)
        m_setup.alert(QStringLiteral("LoginFailed"));
    // Exports that were waiting for this sign-in are dropped, not held for another attempt.
    m_pendingExportInfos.clear();
}

void EverNoteSyncEngine::signedIn(NoteServiceAccount account, std::function<void(bool)> done)
{
    m_account = std::move(account);
    // The operations object was made with an account copy, so it is discarded and operations()
    // builds one for the new account.
    m_operations.reset();
    // The caller learns of the sign-in before the account is read, so userInfo() may not yet
    // describe the new account inside done.
    if (done)
        done(true);
    readAccount([this](bool read) {
        if (read) {
            CoachingCounters::raise(CoachingTask::EvernoteAuth);
            post(QStringLiteral("EvernoteAuthenticated"));
            post(QStringLiteral("RefreshHomeWebView"));
            post(QStringLiteral("RefreshCurrentTopic"));
        }
        // The check is armed even when the read failed; checkSync then asks for the user info
        // itself if none is held.
        arm(kCheckSoon, 1.0, [this] { checkSync(); });
        if (read) {
            // The list is emptied before its entries are queued, so no export is queued twice.
            // After a failed read they stay waiting.
            const QList<QVariantMap> waiting = std::exchange(m_pendingExportInfos, {});
            for (const QVariantMap &info : waiting)
                m_queue->addOperation(operations().exportNotebook(info));
        }
    });
}

// Reads the user on the account queue and returns to the main thread with the result. `after`
// receives whether the read succeeded. m_account must be set on entry.
void EverNoteSyncEngine::readAccount(std::function<void(bool)> after)
{
    // The job works on a copy, because a sign-out may reset m_account on the main thread while the
    // service is being called.
    const NoteServiceAccount account = *m_account;
    QPointer<QObject> guard = m_guard.get();
    m_accountQueue->addOperation([this, guard, account, after] {
        QVariantMap info;
        QString failure;
        try {
            Evernote service(account);
            const edam::User user = service.getUser();
            info = { { QStringLiteral("username"), QString::fromStdString(user.username) },
                { QStringLiteral("userid"), user.id }, { QStringLiteral("privilege"), int(user.privilege) },
                { QStringLiteral("ischina"), account.isChina() },
                { QStringLiteral("email"), QString::fromStdString(user.email) } };
        } catch (const std::exception &e) {
            // The exception must not leave the job. It leaves info empty, and that is what the
            // main-thread step takes as failure.
            failure = QString::fromUtf8(e.what());
        }
        fnd::MainThread::async(guard, [this, info, failure, after] {
            const bool read = !info.isEmpty();
            // The user may have signed out during the read; storing the info then would bring back
            // the account just left.
            if (read && m_account)
                accountRead(info);
            else
                qCWarning(lcNoteService, "error %s", qPrintable(failure));
            post(QStringLiteral("StopWaitHUD"));
            if (after)
                after(read);
        });
    });
}

void EverNoteSyncEngine::accountRead(const QVariantMap &info)
{
    // Kept in memory for the passes and in the session for the next start, where the constructor
    // loads it before any network call.
    m_userInfo = info;
    m_session.storeUserInfo(info);
}

void EverNoteSyncEngine::logout()
{
    // A second sign-out while the first waits is ignored; one during a rate-limit wait drops the
    // pending resume and signs out (the resume would sync the account the user left).
    if (m_loggingOut || !m_account)
        return;
    // These numbers and the per-notebook marks count one account's updates. Left in place, they
    // would make the next account's passes treat unread changes as already seen.
    m_currentSyncUsn = 0;
    m_session.setLastSyncUsn(std::nullopt);
    m_session.setLastLinkSyncInfo({});
    clearNoteSyncMarks();
    m_queue->cancelAllOperations();
    m_canceled = true;
    // checkSync clears m_canceled, so this second flag is what keeps it from starting a pass
    // before the running operation has ended.
    m_loggingOut = true;
    stopTimers();
    disarm(kResume);
    disarm(kCheckSoon);
    finishLogout();
}

void EverNoteSyncEngine::finishLogout()
{
    // Polls every 50 ms instead of blocking, because the running operation may need the main
    // thread to take its report. The account stays set until the queue is empty.
    if (m_queue->operationCount() > 0) {
        arm(kLogoutWait, 0.05, [this] { finishLogout(); });
        return;
    }
    if (m_account)
        m_session.forget(*m_account);
    m_account.reset();
    m_operations.reset();
    post(QStringLiteral("StopWaitHUD"));
    m_userInfo.reset();
    // The flags are cleared only after account and operations are gone, and the notifications
    // follow, so observers see the signed-out state.
    m_canceled = false;
    m_loggingOut = false;
    post(QStringLiteral("EvernoteLogout"));
    post(QStringLiteral("RefreshCurrentTopic"));
    post(QStringLiteral("RefreshHomeWebView"));
}

// ---- The pass --------------------------------------------------------------------------------

EverNoteOperations &EverNoteSyncEngine::operations()
{
    // Built on first use and kept until sign-in or sign-out resets it. It dereferences m_account,
    // so callers must be signed in.
    if (!m_operations) {
        if (m_setup.operations)
            m_operations = m_setup.operations(*this, *m_account);
        else
            m_operations = makeEverNoteOperations(*this, *m_account);
    }
    return *m_operations;
}

// Starts a pass, or does nothing when automatic sync is off, cloud sync is on, nobody is signed in
// or a sign-out is under way.
void EverNoteSyncEngine::checkSync()
{
    if (!autoSync() || cloudSyncOn() || !m_account || m_loggingOut)
        return;
    m_canceled = false;
    // A check started by hand replaces the scheduled one, so the two do not both run.
    disarm(kPreCheck);
    // 0 means there is no new number to store; waitSyncTimer then leaves the session's value
    // alone.
    m_currentSyncUsn = 0;
    QVariantMap info;
    if (const std::optional<int> usn = m_session.lastSyncUsn())
        info.insert(QStringLiteral("lastsyncusn"), *usn);
    const QVariantMap links = m_session.lastLinkSyncInfo();
    if (!links.isEmpty())
        info.insert(QStringLiteral("lastlinksyninfo"), links);
    info.insert(QStringLiteral("requestUserInfo"), !m_userInfo.has_value());
    m_queue->addOperation(operations().check(info));
}

// Turns the check's answer into dirty flags and lists of what to bind. With last 120, usn 125 and
// changed notebooks A and B, of which only A has a local topic, A's topic becomes dirty and B goes
// to the binding.
void EverNoteSyncEngine::checkSyncResult(const QVariantMap &result)
{
    if (m_canceled)
        return;
    const std::optional<int> last = m_session.lastSyncUsn();
    qCInfo(lcNoteService, "last sync:%d", last.value_or(0));
    if (!m_userInfo) {
        QVariantMap user = result.value(QStringLiteral("userinfo")).toMap();
        if (!user.isEmpty()) {
            user.insert(QStringLiteral("ischina"), m_account && m_account->isChina());
            m_userInfo = user;
            m_session.storeUserInfo(user);
        }
    }
    QStringList notebooks;
    QStringList linked;
    EditCommit edit;
    // Both sides are optionals, so with no stored number the test passes even for usn 0 and a
    // first check is not mistaken for an unchanged one.
    if (result.contains(QStringLiteral("usn"))
        && std::optional<int>(result.value(QStringLiteral("usn")).toInt()) != last) {
        // Without a "notebooks" entry it is unknown which ones changed, so every topic is marked
        // dirty. `changed` is then empty and nothing from it goes to the binding.
        const bool all = !result.contains(QStringLiteral("notebooks"));
        const QStringList changed = result.value(QStringLiteral("notebooks")).toStringList();
        QSet<QString> carried;
        const auto topics
            = all ? fetchTopics({}, {}) : fetchTopics(QStringLiteral("evernoteid in %@"), { changed });
        for (const auto &topic : topics) {
            topic->setSyncdirty(true);
            carried.insert(topic->string(attr::kEvernoteid));
        }
        for (const QString &guid : changed) {
            if (!carried.contains(guid))
                notebooks << guid;
        }
        // Held back until the pass ends, when waitSyncTimer writes it to the session.
        m_currentSyncUsn = result.value(QStringLiteral("usn")).toInt();
    }
    // Linked notebooks are handled outside the usn test, so their changes count even when the
    // account's own number is unchanged.
    const QStringList changedLinks = result.value(QStringLiteral("linkednotebooks")).toStringList();
    if (!changedLinks.isEmpty()) {
        QSet<QString> carried;
        for (const auto &topic :
            fetchTopics(QStringLiteral("evernoteid in %@ and islink = YES"), { changedLinks })) {
            topic->setSyncdirty(true);
            carried.insert(topic->string(attr::kEvernoteid));
        }
        for (const QString &guid : changedLinks) {
            if (!carried.contains(guid))
                linked << guid;
        }
    }
    // Committed before moving on, because syncEvernote selects its notebooks by the syncdirty
    // flags set above.
    edit.commit();
    if (m_account)
        bindingNotebooks(notebooks, linked);
}

void EverNoteSyncEngine::bindingNotebooks(const QStringList &notebooks, const QStringList &linked)
{
    // Clears leftover work from the queue but leaves m_canceled unset, so the pass itself
    // continues.
    m_queue->cancelAllOperations();
    EditCommit::save();
    // With nothing to bind the note passes start at once; otherwise the binding operation's end
    // report calls syncEvernote.
    if (notebooks.isEmpty() && linked.isEmpty()) {
        syncEvernote();
        return;
    }
    m_queue->addOperation(operations().binding(notebooks, linked));
}

void EverNoteSyncEngine::syncEvernote()
{
    if (m_canceled || !m_account)
        return;
    const QString user = m_userInfo ? m_userInfo->value(QStringLiteral("username")).toString() : QString();
    const bool china = m_userInfo && m_userInfo->value(QStringLiteral("ischina")).toBool();
    // Most recently visited notebooks come first, and the queue keeps that order by running one at
    // a time. Without user info the name is empty, so selection rests on notebooks with no author
    // and linked ones.
    const auto topics = fetchTopics(passPredicate(appSyncMode() == 0, china), { user },
        { store::SortDescriptor::desc(QStringLiteral("lastvisit")) });
    for (const auto &topic : topics)
        m_queue->addOperation(operations().noteSync(topic->string(attr::kTopicid)));
    // Armed even when no notebook was selected, so an empty pass also ends properly and schedules
    // the next check.
    arm(kWaitSync, 1.0, [this] { waitSyncTimer(); });
}

// Looks once a second until the queue is empty, then closes the pass. An operation still waiting
// in the queue keeps the pass open.
void EverNoteSyncEngine::waitSyncTimer()
{
    if (m_queue->operationCount() > 0) {
        arm(kWaitSync, 1.0, [this] { waitSyncTimer(); });
        return;
    }
    stopTimers();
    // Stores the number this pass's check reported, replacing whatever syncUsn stored on the way:
    // with 125 here and 128 there, 125 remains and the next check starts from it.
    if (m_currentSyncUsn != 0)
        m_session.setLastSyncUsn(m_currentSyncUsn);
    if (m_account)
        armNextCheck(syncInterval());
    if (m_downloadCount != 0) {
        post(QStringLiteral("RefreshTopicDigestView"));
        post(QStringLiteral("RefreshHomeWebView"));
    }
    m_uploadCount = 0;
    // Three downloads send all three notifications; two recognitions alone send only the last one;
    // uploads alone send none, as they change nothing shown here.
    if (m_downloadCount + m_recognizeCount != 0) {
        post(QStringLiteral("EvernoteSyncFinish"));
        m_downloadCount = m_recognizeCount = 0;
    }
}

void EverNoteSyncEngine::beginSyncTopic(const QString &topicid)
{
    // From here until syncUsn, topicSetDirty notes edits to this notebook. The flag is reset so an
    // edit to the previous one does not carry over.
    m_topicSyncing = topicid;
    m_topicSyncingDirty = false;
}

void EverNoteSyncEngine::syncUsn(const QVariantMap &info)
{
    const QString topicid = info.value(QStringLiteral("topicid")).toString();
    CvModelTool *tool = CvModelTool::sharedInstance();
    EditCommit edit;
    if (const auto topic = tool ? tool->getTopicFromId(topicid) : nullptr) {
        // An edit made while the pass ran may have missed it, so the notebook stays dirty and is
        // taken again. Only an undisturbed one is cleared.
        if (m_topicSyncingDirty)
            topic->setSyncdirty(true);
        else
            topic->clear(attr::kSyncdirty);
        // A linked notebook's number is kept under its own guid and must not move the account's
        // number. That one only rises: with 120 stored, 125 replaces it and 118 does not.
        if (info.value(QStringLiteral("islink")).toBool()) {
            QVariantMap links = m_session.lastLinkSyncInfo();
            links.insert(topic->string(attr::kEvernoteid), info.value(QStringLiteral("usn")));
            m_session.setLastLinkSyncInfo(links);
        } else if (info.value(QStringLiteral("usn")).toInt() > m_session.lastSyncUsn().value_or(0)) {
            m_session.setLastSyncUsn(info.value(QStringLiteral("usn")).toInt());
        }
        // Only a completed pass brings a mark; after any other, the earlier mark stays in force.
        if (info.contains(QStringLiteral("mark"))) {
            if (const auto row = tool->getSetting()) {
                QVariantMap status = row->uistatus();
                QVariantMap marks = status.value(kNoteSyncMarks).toMap();
                marks.insert(topicid,
                    QVariantMap { { QStringLiteral("mark"), info.value(QStringLiteral("mark")) },
                        { QStringLiteral("notebookGuid"), info.value(QStringLiteral("notebookGuid")) } });
                status.insert(kNoteSyncMarks, marks);
                // The maps above are local copies, so nothing is kept until the whole status is
                // set back on the row.
                row->setUistatus(status);
            }
        }
    }
    edit.commit();
    m_topicSyncing.clear();
    m_uploadCount += info.value(QStringLiteral("upload")).toInt();
    m_downloadCount += info.value(QStringLiteral("download")).toInt();
    m_recognizeCount += info.value(QStringLiteral("recognize")).toInt();
}

int EverNoteSyncEngine::noteSyncMark(const QString &topicid, const QString &notebookGuid) const
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto row = tool ? tool->getSetting() : nullptr;
    const QVariantMap mark
        = row ? row->uistatus().value(kNoteSyncMarks).toMap().value(topicid).toMap() : QVariantMap();
    // A mark holds only for the service notebook it was taken from. If 40 was stored for guid A
    // and the topic is now bound to B, the answer is 0, the same as no completed pass.
    return !notebookGuid.isEmpty() && mark.value(QStringLiteral("notebookGuid")).toString() == notebookGuid
        ? mark.value(QStringLiteral("mark")).toInt()
        : 0;
}

void EverNoteSyncEngine::syncError(const QVariantMap &error)
{
    m_errors << error;
    // The newest failures are kept: the 51st pushes out the first.
    while (m_errors.size() > kKeptErrors)
        m_errors.removeFirst();
}

void EverNoteSyncEngine::topicSetDirty(const QString &topicid)
{
    // Between note passes m_topicSyncing is empty, so an empty id would match it without the first
    // test.
    if (!topicid.isEmpty() && topicid == m_topicSyncing)
        m_topicSyncingDirty = true;
}

void EverNoteSyncEngine::rateLimitReached(double seconds)
{
    m_queue->cancelAllOperations();
    // An operation still running may report after the cancel; this flag keeps checkSyncResult and
    // syncEvernote from carrying the pass on during the wait.
    m_canceled = true;
    arm(kResume, seconds, [this] { resumeSync(); });
}

void EverNoteSyncEngine::resumeSync()
{
    // Cleared here as well because checkSync can return before it reaches its own reset, which
    // would leave the engine cancelled.
    m_canceled = false;
    checkSync();
}

void EverNoteSyncEngine::preCheckSync()
{
    const double idle = idleSeconds();
    // Waits only for the missing part: after 4 s of idling it looks again in 6 s, and any new
    // touch starts the count over.
    if (idle < kIdleSeconds) {
        armNextCheck(kIdleSeconds - idle);
        return;
    }
    if (autoSync())
        checkSync();
    else
        armNextCheck(kIdleSeconds);
}

void EverNoteSyncEngine::armNextCheck(double seconds)
{
    arm(kPreCheck, seconds, [this] { preCheckSync(); });
}

void EverNoteSyncEngine::stopTimers()
{
    // Only the pass timers stop here; a pending resume, first check or sign-out wait goes on, and
    // logout disarms the first two itself.
    disarm(kWaitSync);
    disarm(kPreCheck);
}

void EverNoteSyncEngine::setSyncInterval(double seconds)
{
    EverNoteSyncManager::setSyncInterval(seconds);
    // A check already scheduled is restarted with a full new interval counted from now. If none is
    // armed, the end of the running pass picks up the new value.
    if (nextCheckArmed()) {
        disarm(kPreCheck);
        if (m_account)
            armNextCheck(syncInterval());
    }
}

bool EverNoteSyncEngine::isSyncing() const
{
    // Covers queued exports too, but not account reads or trash moves, which run on the other
    // queue.
    return m_queue->operationCount() > 0;
}

bool EverNoteSyncEngine::nextCheckArmed() const
{
    return m_armed.contains(kPreCheck);
}

bool EverNoteSyncEngine::passTimerArmed() const
{
    return m_armed.contains(kWaitSync);
}

bool EverNoteSyncEngine::resumeArmed() const
{
    return m_armed.contains(kResume);
}

void EverNoteSyncEngine::arm(const QByteArray &action, double seconds, std::function<void()> fn)
{
    // Arming a name again replaces its pending call, so the latest delay wins and a step never
    // runs twice.
    disarm(action);
    m_armed.insert(action);
    fnd::DelayedCalls::perform(m_guard.get(), action, {}, msOf(seconds), [this, action, fn = std::move(fn)] {
        // The name is removed before fn runs because steps such as waitSyncTimer arm themselves
        // again; removing it afterwards would erase the new entry while its call was still
        // pending.
        m_armed.remove(action);
        fn();
    });
}

void EverNoteSyncEngine::disarm(const QByteArray &action)
{
    // The call and its entry in m_armed go together, or nextCheckArmed and its siblings would
    // report a timer that no longer exists.
    fnd::DelayedCalls::cancel(m_guard.get(), action, {});
    m_armed.remove(action);
}

// ---- Exports and deletions -------------------------------------------------------------------

void EverNoteSyncEngine::exportNotebook(const QVariantMap &info)
{
    if (!m_account) {
        // Held until signedIn has read the account and queues it; a failed sign-in drops it.
        m_pendingExportInfos << info;
        return;
    }
    m_queue->addOperation(operations().exportNotebook(info));
}

void EverNoteSyncEngine::deleteTopicFromEvernote(const QString &notebookGuid)
{
    if (!m_account || notebookGuid.isEmpty())
        return;
    // The service keeps the notebook and its notes, moved into the trash stack; failures are
    // ignored.
    const NoteServiceAccount account = *m_account;
    const std::string trash = localized("VelloranceTrash").toStdString();
    // On the account queue, so that cancelling a pass cannot drop the move. The job carries copies
    // of everything it needs and does not touch the engine.
    m_accountQueue->addOperation([account, trash, guid = notebookGuid.toStdString()] {
        try {
            Evernote service(account);
            edam::Notebook notebook = service.getNotebook(guid);
            notebook.__set_stack(trash);
            service.updateNotebook(notebook);
        } catch (const std::exception &e) {
            qCInfo(lcNoteService, "deleted notebook not moved to the trash stack: %s", e.what());
        }
    });
}

void EverNoteSyncEngine::deleteTopic(const QString &topicid)
{
    // Sent as a notification rather than a direct call, so other observers hear of it too; the
    // engine's own observer then runs deleteNotebook.
    fnd::NotificationCenter::defaultCenter().post(
        QStringLiteral("DeleteNotebook"), nullptr, { { QStringLiteral("topicid"), topicid } });
}

void EverNoteSyncEngine::clearNoteSyncMarks()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    EditCommit edit;
    if (const auto row = tool ? tool->getSetting() : nullptr) {
        QVariantMap status = row->uistatus();
        // The row is written only if there were marks to remove, which avoids a needless change.
        if (status.remove(kNoteSyncMarks) > 0)
            row->setUistatus(status);
    }
    edit.commit();
}

QVariantMap EverNoteSyncEngine::linkedMaps() const
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto row = tool ? tool->getSetting() : nullptr;
    // Without a model tool or settings row the result is an empty map, the same as when no links
    // have been stored.
    return row ? row->uistatus().value(kLinkedMaps).toMap() : QVariantMap();
}

void EverNoteSyncEngine::setLinkedMaps(const QVariantMap &maps)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    EditCommit edit;
    if (const auto row = tool ? tool->getSetting() : nullptr) {
        // Starts from the current status, since the note pass marks live in the same map and would
        // be lost if it were built afresh.
        QVariantMap status = row->uistatus();
        status.insert(kLinkedMaps, maps);
        row->setUistatus(status);
    }
    edit.commit();
}

void EverNoteSyncEngine::deleteNotebook(const QString &topicid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto topic = tool && !topicid.isEmpty() ? tool->getTopicFromId(topicid) : nullptr;
    if (!topic)
        return;
    EditCommit edit;
    // Applies to every notebook found here, so one that is kept remains a candidate for a later
    // pass.
    topic->setSyncdirty(true);
    const bool bound = !topic->string(attr::kEvernoteid).isEmpty();
    // Only a linked notebook goes with its notes; a notebook of the account's own, bound or not,
    // keeps them (one that never had a counterpart has nothing on the service to lose).
    if (bound && topic->boolValue(attr::kIslink)) {
        // Read before the deletion, because the topic's attributes are needed afterwards to find
        // its book.
        const QString md5 = topic->string(attr::kLocalbookmd5);
        tool->deleteTopic(topicid);
        if (const auto book = md5.isEmpty() ? nullptr : tool->getBookFromMd5(md5)) {
            // A book pointing at the deleted notebook is moved to the first remaining one. If
            // there is no other, its current topic id is left as it was.
            if (book->string(attr::kCurrenttopicid) == topicid) {
                const auto others = tool->getTopicsOfBook(book->string(attr::kMd5));
                if (!others.isEmpty())
                    book->setString(attr::kCurrenttopicid, others.first()->string(attr::kTopicid));
            }
        }
    }
    edit.commit();
    post(QStringLiteral("RefreshCurrentTopic"));
    post(QStringLiteral("RefreshTopicDigestView"));
}

// ---- Environment -----------------------------------------------------------------------------

void EverNoteSyncEngine::post(const QString &name)
{
    // The sender is the address of the engine object itself. With two base classes, a pointer to
    // one of the bases may hold a different address, so an observer filtering by sender must
    // compare with this one.
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(this));
}

double EverNoteSyncEngine::idleSeconds() const
{
    if (m_setup.idleSeconds)
        return m_setup.idleSeconds();
    AppServices *services = AppServices::current();
    // Without application services the user counts as idle for a very long time, so preCheckSync
    // does not hold the check back.
    return services ? services->timerIntervalFromLastTouch() : 1e9;
}

bool EverNoteSyncEngine::autoSync() const
{
    if (m_setup.autoSync)
        return m_setup.autoSync();
    AppStoreServices *services = AppStoreServices::current();
    // No services means no automatic sync, and checkSync then does nothing.
    return services && services->autoSync();
}

int EverNoteSyncEngine::appSyncMode() const
{
    if (m_setup.syncMode)
        return m_setup.syncMode();
    AppStoreServices *services = AppStoreServices::current();
    // The fallback 0 selects the wider predicate, which includes notebooks with no syncmode of
    // their own.
    return services ? services->syncMode() : 0;
}

bool EverNoteSyncEngine::cloudSyncOn() const
{
    fnd::UserDefaults &defaults
        = m_setup.defaults ? *m_setup.defaults : fnd::UserDefaults::standardUserDefaults();
    // Read afresh at each check, so switching cloud sync on stops the next pass from starting but
    // does not interrupt a running one.
    return defaults.boolForKey(kUseICloudSync);
}
