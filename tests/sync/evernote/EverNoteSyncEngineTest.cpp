// The note-service engine's own steps with its operations faked and the clock in the test's hand:
// when checks run (automatic sync, cloud sync, the idle gate), what a check's result marks dirty
// and binds, how a pass ends, the rate limit, sign-out while an operation runs or a resume waits,
// exports waiting for a sign-in, and which notebooks a pass takes.
#include "sync/evernote/EverNoteSyncEngine.h"

#include "base/Localized.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "support/FakeNoteService.h"
#include "support/NoteServiceFakes.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

using vltest::FakeNoteService;

namespace {

// What the fake operations were asked to do, and how they answer.
struct Script
{
    // Left empty, the fake check returns the usn it was given, which tells the engine that nothing
    // changed on the service.
    std::function<QVariantMap(const QVariantMap &info)> checkAnswer;
    double rateLimitOnCheck = 0; // > 0: the check meets the rate limit
    std::map<QString, QVariantMap> passCounts; // topicid -> "upload", "download", "recognize"
    QString editDuringPass; // this notebook is edited while its pass runs
    // Atomic because the test's thread sets it while a pass reads it from the operation's own
    // thread. The lists below are appended to inside MainThread::sync, so they need no lock.
    std::atomic<bool> holdPasses { false }; // passes wait until released
    std::atomic<bool> passRunning { false };
    QList<QVariantMap> checks;
    QList<QStringList> bindings;
    QStringList passes;
    QList<QVariantMap> exports;
};

class FakeOperations : public EverNoteOperations
{
public:
    // The engine is held by reference and must outlive this object. The script is shared with the
    // fixture, so the recorded calls can still be read after the engine is gone.
    FakeOperations(EverNoteEngineReports &engine, std::shared_ptr<Script> script)
        : m_engine(engine)
        , m_script(std::move(script))
    {
    }
    // Reports a rate limit before it reports the result, so the engine already knows of the wait
    // when the result arrives. Both reports go through MainThread::sync, so the engine has handled
    // them before the operation ends.
    std::shared_ptr<fnd::Operation> check(const QVariantMap &info) override
    {
        return std::make_shared<fnd::Operation>([this, info] {
            fnd::MainThread::sync([&] {
                m_script->checks << info;
                if (m_script->rateLimitOnCheck > 0)
                    m_engine.rateLimitReached(m_script->rateLimitOnCheck);
            });
            QVariantMap result = m_script->checkAnswer ? m_script->checkAnswer(info)
                                                       : QVariantMap { { "usn", info.value("lastsyncusn") } };
            // A rate-limited check replaces any scripted answer with an unchanged usn; toInt()
            // gives 0 when the engine passed none.
            if (m_script->rateLimitOnCheck > 0)
                result = { { "usn", info.value("lastsyncusn").toInt() } };
            fnd::MainThread::sync([&] { m_engine.checkSyncResult(result); });
        });
    }
    // Records both kinds of notebook in one list, then asks for a new pass. That request is async,
    // so this operation can finish before the main thread begins the pass.
    std::shared_ptr<fnd::Operation> binding(const QStringList &notebooks, const QStringList &linked) override
    {
        return std::make_shared<fnd::Operation>([this, notebooks, linked] {
            fnd::MainThread::sync([&] { m_script->bindings << (notebooks + linked); });
            fnd::MainThread::async([engine = &m_engine] { engine->syncEvernote(); });
        });
    }
    // Plays one notebook's pass in the order the engine expects: begin, the optional edit, the
    // optional hold, then the counts through syncUsn.
    std::shared_ptr<fnd::Operation> noteSync(const QString &topicid) override
    {
        return std::make_shared<fnd::Operation>([this, topicid] {
            fnd::MainThread::sync([&] {
                // Must come before the edit below. The dirty mark then falls between the begin and
                // the end of the pass, which is the case the engine has to tell from a mark the
                // pass has dealt with.
                m_engine.beginSyncTopic(topicid);
                m_script->passes << topicid;
                if (topicid == m_script->editDuringPass) {
                    EditCommit edit;
                    edit.markTopicDirty(topicid);
                    edit.commit(EditCommit::Notice::ByCaller);
                }
            });
            // Set once the begin has been reported, so a test that sees it true knows the engine
            // regards this notebook as under way.
            m_script->passRunning = true;
            // Waits outside MainThread::sync, which leaves the main thread free to run the test.
            // Held inside it, the test could never release the pass.
            while (m_script->holdPasses)
                QThread::msleep(5);
            // A notebook without scripted counts gets an empty map here, so its pass reports
            // neither uploads nor downloads.
            QVariantMap info = m_script->passCounts[topicid];
            info.insert("topicid", topicid);
            info.insert("usn", 0);
            fnd::MainThread::sync([&] { m_engine.syncUsn(info); });
            m_script->passRunning = false;
        });
    }
    std::shared_ptr<fnd::Operation> exportNotebook(const QVariantMap &info) override
    {
        return std::make_shared<fnd::Operation>(
            [this, info] { fnd::MainThread::sync([&] { m_script->exports << info; }); });
    }

private:
    EverNoteEngineReports &m_engine;
    std::shared_ptr<Script> m_script;
};

const char *const kBook = "0123456789abcdef0123456789abcdef";

} // namespace

class NoteServiceEngineTest : public ::testing::Test
{
protected:
    // Some tests call this again for each of their cases, which gives them a new store and new
    // defaults. The fake service, the token store and the script carry over, so those tests reset
    // the script's fields they depend on.
    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning());
        const QString home = QString::fromStdString(vltest::makeTempDir("noteservice-engine"));
        m_services = std::make_unique<AppStoreServices>(home + "/data");
        m_services->setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
        AppStoreServices::setCurrent(m_services.get());
        m_services->setSyncModeInMemory(1);
        m_defaults = std::make_unique<fnd::UserDefaults>(home + "/defaults.plist");
        // Cloud sync turns the engine's checks off, so it has to be off for any test that waits
        // for one.
        m_defaults->setBool(false, "corvane_useicloudsync");
        // Time stands still from here, so what the engine schedules comes due only when a test
        // advances the clock.
        fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
        m_config.host = m_service.host();
        m_config.consumerKey = FakeNoteService::kConsumerKey;
        m_config.consumerSecret = FakeNoteService::kConsumerSecret;
    }
    void TearDown() override
    {
        // The release comes first because a held pass would otherwise spin for good while still
        // using the engine. The engine goes next, before the services it works on.
        m_script->holdPasses = false;
        m_engine.reset();
        AppStoreServices::setCurrent(nullptr);
        m_services.reset();
        fnd::Clock::setSystem();
    }
    // An engine that starts signed in (as after an earlier run), its account read.
    void startSignedIn()
    {
        NoteServiceAccount account;
        account.config = m_config;
        account.token = FakeNoteService::kToken;
        account.noteStoreUrl = QUrl(QString::fromStdString(m_service.noteStoreUrl()));
        // Stores the account where the engine will look for it, so it has to happen before
        // makeEngine(). The session itself is temporary; the token store it writes to is the one
        // handed to the engine.
        NoteServiceSession(m_config, {}, m_tokens).keep(account);
        makeEngine();
        // Waits in real time for the account to be read from the fake service, without moving the
        // manual clock. The check that a launch schedules therefore stays pending until the test
        // advances.
        ASSERT_TRUE(vltest::waitUntil([this] { return m_engine->userInfo().has_value(); }, 20000));
    }
    void makeEngine()
    {
        EverNoteSyncEngine::Setup setup;
        setup.config = m_config;
        setup.tokens = m_tokens;
        setup.defaults = m_defaults.get();
        setup.alert = [this](const QString &key) { m_alerts << key; };
        // This and the two lambdas for automatic sync and sync mode read the fixture's fields when
        // called, so a test can change the idle time or a switch while the engine runs.
        setup.idleSeconds = [this] { return m_idle; };
        setup.openBrowser = [this](const QUrl &url) { m_browser.open(url); };
        setup.autoSync = [this] { return m_autoSync; };
        setup.syncMode = [this] { return m_syncMode; };
        // Whatever account the engine passes, the fakes write to the same script.
        setup.operations = [this](EverNoteEngineReports &engine, const NoteServiceAccount &) {
            return std::make_unique<FakeOperations>(engine, m_script);
        };
        m_engine = std::make_unique<EverNoteSyncEngine>(setup);
    }
    // Moves the clock and lets the queue and the main thread settle.
    void advance(qint64 ms)
    {
        fnd::Clock::advance(ms);
        settle();
    }
    void settle()
    {
        // First lets the engine's operations finish, then delivers what they posted to the main
        // thread. It can't be used while holdPasses is set, as the engine would stay syncing until
        // the 20 seconds run out.
        ASSERT_TRUE(vltest::waitUntil([this] { return !m_engine->isSyncing(); }, 20000));
        QCoreApplication::processEvents();
    }
    void addNotebook(const QString &id, const QVariantMap &fields)
    {
        CvModelTool &tool = *CvModelTool::sharedInstance();
        auto topic = store::recordCast<CvTopic>(tool.managedObjectContext()->insertNewObject(entity::kTopic));
        topic->setTopicid(id);
        topic->setTitle(id);
        topic->setLocalbookmd5(kBook);
        // The extra fields are set last and by attribute name, so they can override the values
        // above. The save marks nothing dirty; a notebook is dirty here only if the fields say so.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            topic->setValue(it.key(), it.value());
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }
    bool dirty(const QString &id)
    {
        const auto topic = CvModelTool::sharedInstance()->getTopicFromId(id);
        // A notebook that doesn't exist counts as not dirty.
        return topic && topic->syncdirty();
    }
    // Asks a new session, so the answer is the stored value and not something the engine holds in
    // memory.
    std::optional<int> lastSyncUsn() { return NoteServiceSession(m_config, {}, m_tokens).lastSyncUsn(); }
    // Counts the notifications posted while the action runs. The address of the local marker
    // identifies the observer, so one call can be nested in another without removing the other's
    // observer.
    int countPosted(const QString &name, const std::function<void()> &action)
    {
        int seen = 0;
        int marker = 0;
        auto &center = fnd::NotificationCenter::defaultCenter();
        center.addObserver(&marker, name, nullptr, [&seen](const fnd::Notification &) { ++seen; });
        action();
        // Has to happen before the return, because the observer writes to a local variable.
        center.removeObserver(&marker);
        return seen;
    }

    FakeNoteService m_service;
    NoteServiceConfig m_config;
    std::shared_ptr<vltest::MemoryTokenStore> m_tokens = std::make_shared<vltest::MemoryTokenStore>();
    std::shared_ptr<Script> m_script = std::make_shared<Script>();
    std::unique_ptr<AppStoreServices> m_services;
    std::unique_ptr<fnd::UserDefaults> m_defaults;
    std::unique_ptr<EverNoteSyncEngine> m_engine;
    vltest::FollowingBrowser m_browser;
    QStringList m_alerts;
    // Well over the ten seconds the idle gate asks for, so checks run freely unless a test lowers
    // it.
    double m_idle = 100;
    bool m_autoSync = true;
    int m_syncMode = 1;
};

TEST_F(NoteServiceEngineTest, ChecksRunOnlyWithAutomaticSyncOnAndCloudSyncOff)
{
    struct Case
    {
        bool autoSync, cloud;
        bool checked;
    };
    for (const Case &c :
        { Case { true, false, true }, Case { false, false, false }, Case { true, true, false } }) {
        m_autoSync = c.autoSync;
        m_defaults->setBool(c.cloud, "corvane_useicloudsync");
        // The script outlives each engine, so a check recorded in the case before would otherwise
        // be counted again.
        m_script->checks.clear();
        startSignedIn();
        advance(200); // the check a launch schedules
        EXPECT_EQ(!m_script->checks.isEmpty(), c.checked) << c.autoSync << c.cloud;
        if (!c.checked)
            EXPECT_FALSE(m_engine->nextCheckArmed() || m_engine->passTimerArmed()) << "nothing armed";
        // makeEngine() builds the new engine before the assignment destroys the old one. Without
        // this reset, two engines would exist at once.
        m_engine.reset();
    }
}

TEST_F(NoteServiceEngineTest, IdleGateWaitsForTenIdleSecondsAndRechecksWhileAutoSyncIsOff)
{
    startSignedIn();
    advance(200);
    advance(1000); // the pass ends at its 1 s check
    ASSERT_EQ(m_script->checks.size(), 1);
    ASSERT_TRUE(m_engine->nextCheckArmed());
    // Four idle seconds are six short of the ten required, so the check moves by 6 s and not by a
    // whole interval.
    m_idle = 4;
    advance(300 * 1000); // the interval: the user touched the window 4 s ago
    EXPECT_EQ(m_script->checks.size(), 1) << "put off for the 6 s left";
    // Exactly ten seconds is enough: the gate's limit is inclusive.
    m_idle = 10;
    advance(6000);
    EXPECT_EQ(m_script->checks.size(), 2);
    // Lets the second pass end, so the next 300 s interval is running before automatic sync is
    // switched off.
    advance(1000);
    // Automatic sync off: the gate looks again every 10 s and never checks.
    m_autoSync = false;
    advance(300 * 1000);
    // Five more looks over 50 s. Each must arm the next one, or turning automatic sync on again
    // would have no effect.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(m_engine->nextCheckArmed());
        advance(10 * 1000);
    }
    EXPECT_EQ(m_script->checks.size(), 2);
    m_autoSync = true;
    // One look after automatic sync returns, the check runs; no new 300 s interval has to pass
    // first.
    advance(10 * 1000);
    EXPECT_EQ(m_script->checks.size(), 3);
}

TEST_F(NoteServiceEngineTest, CheckResultsMarkAndBind)
{
    struct Case
    {
        const char *name;
        QVariantMap answer;
        QStringList dirtyAfter; // of A (bound to g-a) and B (bound to g-b)
        QStringList bound;
        std::optional<int> usnAfter;
    };
    // All cases start from a stored usn of 7. In the last one, "g-b" belongs to notebook B, which
    // is marked, "g-new" matches no local notebook and goes to binding, and A stays clean because
    // the answer doesn't name it.
    const Case cases[] = {
        { "unchanged usn binds nothing", { { "usn", 7 } }, {}, {}, 7 },
        { "changed usn without notebooks marks every notebook", { { "usn", 9 } }, { "A", "B" }, {}, 9 },
        { "changed notebooks are marked, unknown ones bound",
            { { "usn", 9 }, { "notebooks", QStringList { "g-b", "g-new" } } }, { "B" }, { "g-new" }, 9 },
    };
    for (const Case &c : cases) {
        // Runs in addition to the framework's own call, so each case starts with an empty store.
        // The matching TearDown at the end of the loop means the framework's final one runs on a
        // fixture already taken down, which its resets allow.
        SetUp();
        // Bound notebooks outside every pass's choice (no sync mode 2), so the marks stay to be read.
        addNotebook("A", { { "evernoteid", "g-a" } });
        addNotebook("B", { { "evernoteid", "g-b" } });
        // Needs the store made by SetUp, and must be in place before the engine starts and reads
        // it for its first check.
        NoteServiceSession(m_config, {}, m_tokens).setLastSyncUsn(7);
        m_script->checkAnswer = [answer = c.answer](const QVariantMap &) { return answer; };
        m_script->bindings.clear();
        startSignedIn();
        advance(200);
        QStringList dirtyNow;
        for (const char *id : { "A", "B" })
            if (dirty(id))
                dirtyNow << id;
        EXPECT_EQ(dirtyNow, c.dirtyAfter) << c.name;
        // Only the first binding is compared, because the fake binding asks for another pass and
        // its check gets the same scripted answer again.
        EXPECT_EQ(m_script->bindings.isEmpty() ? QStringList() : m_script->bindings.first(), c.bound)
            << c.name;
        // The stored usn is read after the pass has ended at its one-second check.
        advance(1000);
        EXPECT_EQ(lastSyncUsn(), c.usnAfter) << c.name;
        TearDown();
    }
}

TEST_F(NoteServiceEngineTest, NotebookEditedDuringItsOwnPassStaysDirty)
{
    // Both notebooks are dirty and have sync mode 2, so one pass takes them both. B is the
    // control: it runs the same steps without the edit and must come out clean.
    addNotebook("A", { { "evernoteid", "g-a" }, { "syncdirty", true }, { "syncmode", 2 } });
    addNotebook("B", { { "evernoteid", "g-b" }, { "syncdirty", true }, { "syncmode", 2 } });
    m_script->editDuringPass = "A";
    startSignedIn();
    advance(200);
    advance(1000);
    EXPECT_EQ(m_script->passes, (QStringList { "A", "B" }));
    EXPECT_TRUE(dirty("A")) << "edited while its pass ran";
    EXPECT_FALSE(dirty("B"));
}

TEST_F(NoteServiceEngineTest, APassPostsWhatItDownloadedAndNothingForUploadsAlone)
{
    struct Case
    {
        QVariantMap counts;
        int finish, digest;
    };
    // Uploads alone change nothing on this computer, so neither notification is posted. Downloads
    // post both, while recognition results post EvernoteSyncFinish but not RefreshTopicDigestView.
    for (const Case &c : { Case { { { "upload", 3 } }, 0, 0 }, Case { { { "download", 2 } }, 1, 1 },
             Case { { { "recognize", 1 } }, 1, 0 } }) {
        SetUp();
        addNotebook("A", { { "evernoteid", "g-a" }, { "syncdirty", true }, { "syncmode", 2 } });
        // Replaces the counts of the case before, since the script isn't renewed by SetUp.
        m_script->passCounts["A"] = c.counts;
        startSignedIn();
        // The check and the notebook's pass run in this step. Counting starts after it, because
        // the notifications belong to the end of the pass, one second later.
        advance(200);
        int digest = 0;
        const int finish = countPosted("EvernoteSyncFinish",
            [&] { digest = countPosted("RefreshTopicDigestView", [&] { advance(1000); }); });
        EXPECT_EQ(finish, c.finish) << c.counts.keys().join(",").toStdString();
        EXPECT_EQ(digest, c.digest) << c.counts.keys().join(",").toStdString();
        TearDown();
    }
}

TEST_F(NoteServiceEngineTest, SignOutWaitsForTheRunningOperationAndASecondIsIgnored)
{
    addNotebook("A", { { "evernoteid", "g-a" }, { "syncdirty", true }, { "syncmode", 2 } });
    // Set before the engine starts, so the first pass is certain to be caught and held.
    m_script->holdPasses = true;
    startSignedIn();
    // Moves the clock directly, because advance() would then wait for the engine to stop syncing,
    // which a held pass prevents.
    fnd::Clock::advance(200);
    ASSERT_TRUE(vltest::waitUntil([this] { return m_script->passRunning.load(); }, 20000));
    m_engine->logout();
    // The second request arrives while the first still waits for the operation; it must neither
    // sign out early nor disturb the first.
    m_engine->logout();
    fnd::Clock::advance(500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_engine->isAuthenticated()) << "still signed in while the pass runs";
    m_script->holdPasses = false;
    ASSERT_TRUE(vltest::waitUntil(
        [this] {
            // The engine finishes the sign-out on timers that follow the manual clock, so each
            // poll also moves time by 50 ms.
            fnd::Clock::advance(50);
            return !m_engine->isAuthenticated();
        },
        20000));
    EXPECT_FALSE(m_engine->userInfo().has_value());
    EXPECT_TRUE(m_tokens->tokens.empty());
    EXPECT_FALSE(NoteServiceSession(m_config, {}, m_tokens).storedUserInfo().has_value())
        << "the account copy leaves the settings row";
    EXPECT_FALSE(m_engine->nextCheckArmed());
}

TEST_F(NoteServiceEngineTest, RateLimitDuringACheckIsWaitedOutSilently)
{
    addNotebook("A", { { "evernoteid", "g-a" }, { "syncdirty", true }, { "syncmode", 2 } });
    // The service asks for 30 seconds. The engine must drop the result of this check, arm a
    // resume, and leave notebook A dirty without syncing it.
    m_script->rateLimitOnCheck = 30;
    startSignedIn();
    advance(200);
    EXPECT_TRUE(m_script->passes.isEmpty()) << "the check's result is ignored";
    EXPECT_TRUE(m_engine->resumeArmed());
    EXPECT_FALSE(m_engine->passTimerArmed());
    // Cleared before the wait is over, so the check after the resume gets a normal answer and the
    // pass can go on to A.
    m_script->rateLimitOnCheck = 0;
    // At 29 s nothing may happen yet. The next second completes the 30, and the resumed pass
    // checks again and takes A.
    advance(29 * 1000);
    EXPECT_EQ(m_script->checks.size(), 1);
    advance(1000);
    EXPECT_EQ(m_script->checks.size(), 2) << "a new pass after the service's wait";
    EXPECT_EQ(m_script->passes, QStringList { "A" });
    EXPECT_TRUE(m_alerts.isEmpty());
}

TEST_F(NoteServiceEngineTest, SignOutDuringARateLimitWaitCancelsTheResume)
{
    m_script->rateLimitOnCheck = 30;
    startSignedIn();
    advance(200);
    ASSERT_TRUE(m_engine->resumeArmed());
    m_engine->logout();
    ASSERT_TRUE(vltest::waitUntil(
        [this] {
            fnd::Clock::advance(50);
            return !m_engine->isAuthenticated();
        },
        20000));
    EXPECT_FALSE(m_engine->resumeArmed());
    // Twice the 30 s wait: a resume that was still armed would have fired by now and added a
    // second check.
    advance(60 * 1000);
    EXPECT_EQ(m_script->checks.size(), 1) << "no pass for the account the user left";
}

TEST_F(NoteServiceEngineTest, ExportAskedForWhileSignedOutRunsAfterTheSignIn)
{
    makeEngine();
    // Nobody is signed in, so the engine can't run the export. It keeps the request in its queue,
    // which the count below shows.
    m_engine->exportNotebook({ { "topicid", "T1" }, { "notebookGuid", "N1" } });
    EXPECT_EQ(m_engine->waitingExports(), 1);
    // Empty until the callback runs, so a sign-in that never reported can be told from one that
    // failed.
    std::optional<bool> outcome;
    m_engine->authenticateWith([&outcome](bool ok) { outcome = ok; });
    // The sign-in goes through the fake service and the fixture's browser, and the queued export
    // follows by itself; the test doesn't ask for it again.
    ASSERT_TRUE(vltest::waitUntil([this] { return !m_script->exports.isEmpty(); }, 20000));
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(m_script->exports.first().value("notebookGuid").toString(), QString("N1"));
    EXPECT_EQ(m_engine->waitingExports(), 0);
}

TEST_F(NoteServiceEngineTest, PassPredicatesFollowModeRegionAndAccount)
{
    // The first argument widens the choice to notebooks whose sync mode is unset or 0. The second
    // picks which value of ischina the account's own notebooks must have. A linked notebook passes
    // whoever its author is.
    EXPECT_EQ(EverNoteSyncEngine::passPredicate(false, true),
        "syncdirty = YES and syncmode = 2 and localbookmd5 != nil and historydate = nil and (author = nil or "
        "(author = %@ and ischina = YES) or islink = YES)");
    EXPECT_EQ(EverNoteSyncEngine::passPredicate(false, false),
        "syncdirty = YES and syncmode = 2 and localbookmd5 != nil and historydate = nil and (author = nil or "
        "(author = %@ and (ischina = NO or ischina = nil) ) or islink = YES)");
    EXPECT_EQ(EverNoteSyncEngine::passPredicate(true, true),
        "syncdirty = YES and (syncmode = nil or syncmode = 0 or syncmode = 2) and localbookmd5 != nil and "
        "historydate "
        "= nil and (author = nil or (author = %@ and ischina = YES) or islink = YES)");
    EXPECT_EQ(EverNoteSyncEngine::passPredicate(true, false),
        "syncdirty = YES and (syncmode = nil or syncmode = 0 or syncmode = 2) and localbookmd5 != nil and "
        "historydate "
        "= nil and (author = nil or (author = %@ and (ischina = NO or ischina = nil) ) or islink = YES)");

    // The signed-in account is "reader", international.
    struct Case
    {
        int appMode;
        QStringList taken;
    };
    // In application mode 1 only notebooks set to sync mode 2 are taken. Mode 0 adds "Plain",
    // whose sync mode is unset.
    for (const Case &c :
        { Case { 1, { "Bound", "Mine", "Link" } }, Case { 0, { "Bound", "Mine", "Link", "Plain" } } }) {
        SetUp();
        // A new script, because the list of passes would otherwise still hold the notebooks of the
        // case before.
        m_script = std::make_shared<Script>();
        m_syncMode = c.appMode;
        // An unchanged account: only the notebooks marked here take part.
        NoteServiceSession(m_config, {}, m_tokens).setLastSyncUsn(7);
        const QVariantMap dirtyBound { { "syncdirty", true }, { "syncmode", 2 } };
        addNotebook("Bound", dirtyBound);
        addNotebook("Mine", { { "syncdirty", true }, { "syncmode", 2 }, { "author", "reader" } });
        // Fails on the author alone: "someone" isn't the account's name and the notebook isn't
        // linked. "Link" below has the same author and is taken because of islink.
        addNotebook("Theirs", { { "syncdirty", true }, { "syncmode", 2 }, { "author", "someone" } });
        // Has the right author but the other region, so an international account must leave it
        // out.
        addNotebook("MineInChina",
            { { "syncdirty", true }, { "syncmode", 2 }, { "author", "reader" }, { "ischina", true } });
        addNotebook("Link",
            { { "syncdirty", true }, { "syncmode", 2 }, { "author", "someone" }, { "islink", true } });
        // From here each notebook misses one condition of mode 1: "Plain" has no sync mode,
        // "Clean" isn't dirty, and "History" has a history date.
        addNotebook("Plain", { { "syncdirty", true } });
        addNotebook("Clean", { { "syncmode", 2 } });
        addNotebook("History",
            { { "syncdirty", true }, { "syncmode", 2 }, { "historydate", QDateTime::currentDateTimeUtc() } });
        startSignedIn();
        advance(200);
        advance(1000);
        QStringList taken = m_script->passes;
        // Both lists are sorted, so the test fixes which notebooks are taken but not their order.
        taken.sort();
        QStringList expected = c.taken;
        expected.sort();
        EXPECT_EQ(taken, expected) << "application sync mode " << c.appMode;
        TearDown();
    }
}

TEST_F(NoteServiceEngineTest, NotebooksGoneFromTheServiceAndNotebooksDeletedHere)
{
    // DeleteNotebook: a linked notebook goes with its notes; one of the account's own, bound or
    // never bound, keeps them.
    addNotebook("Linked", { { "evernoteid", "g-link" }, { "islink", true } });
    addNotebook("Own", { { "evernoteid", "g-own" } });
    addNotebook("Unbound", {});
    CvModelTool &tool = *CvModelTool::sharedInstance();
    for (const char *id : { "Linked", "Own", "Unbound" })
        tool.makeNote(QStringLiteral("N-%1").arg(id), id, kBook);
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    // The engine has to exist before the notifications are posted, as it is what answers them.
    startSignedIn();
    for (const char *id : { "Linked", "Own", "Unbound" })
        fnd::NotificationCenter::defaultCenter().post("DeleteNotebook", nullptr, { { "topicid", id } });
    // Read straight after the posts with no waiting, so the deletions are expected to be done
    // within post() itself.
    EXPECT_FALSE(tool.getTopicFromId("Linked"));
    EXPECT_FALSE(tool.getNoteFromId("N-Linked"));
    for (const char *id : { "Own", "Unbound" }) {
        EXPECT_TRUE(tool.getTopicFromId(id)) << id;
        EXPECT_TRUE(tool.getNoteFromId(QStringLiteral("N-%1").arg(id))) << id << ": its notes stay";
        // The notebook stays and becomes dirty, so it is open to being synced again.
        EXPECT_TRUE(dirty(id)) << id;
    }

    // A bound notebook deleted here: the service keeps it in the trash stack.
    const std::string guid = m_service.addNotebook("Reading", "Vellorance");
    fnd::NotificationCenter::defaultCenter().post(
        "DeleteTopicFromEvernote", nullptr, { { "notebookGuid", QString::fromStdString(guid) } });
    // The move to the trash stack is a request to the service that finishes later, so the test
    // polls the service's own copy.
    EXPECT_TRUE(vltest::waitUntil(
        [&] { return m_service.notebook(guid)->stack == localized("VelloranceTrash").toStdString(); },
        20000));
}

TEST_F(NoteServiceEngineTest, AnAccountReadThatFailedIsTakenFromTheCheck)
{
    NoteServiceAccount account;
    account.config = m_config;
    account.token = FakeNoteService::kToken;
    account.noteStoreUrl = QUrl(QString::fromStdString(m_service.noteStoreUrl()));
    NoteServiceSession(m_config, {}, m_tokens).keep(account);
    // Makes the account read at start fail, which leaves the engine signed in but without user
    // information.
    m_service.failNext("getUser", { FakeNoteService::Failure::SystemError, 1 });
    m_script->checkAnswer = [](const QVariantMap &info) {
        // With no account read, the engine must ask the check to bring the user information along.
        // The answer below supplies it in "userinfo".
        EXPECT_TRUE(info.value("requestUserInfo").toBool());
        return QVariantMap { { "usn", 0 },
            { "userinfo", QVariantMap { { "username", "reader" }, { "email", "r@x" } } } };
    };
    // startSignedIn() can't be used here: it waits for the user information without moving the
    // clock, and this time that information comes only with the scheduled check.
    makeEngine();
    ASSERT_TRUE(vltest::waitUntil(
        [this] {
            fnd::Clock::advance(50);
            return m_engine->userInfo().has_value();
        },
        20000));
    EXPECT_TRUE(m_engine->isAuthenticated());
    EXPECT_EQ(m_engine->userInfo()->value("username").toString(), QString("reader"));
    // The information must also have been stored, so a session opened later finds it without
    // asking the service.
    EXPECT_EQ(NoteServiceSession(m_config, {}, m_tokens).storedUserInfo()->value("username").toString(),
        QString("reader"));
}
