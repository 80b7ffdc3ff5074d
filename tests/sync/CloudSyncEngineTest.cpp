// The engine on a service in memory: the start-up order, the setup steps one success at a time, the
// alert once per installation, a changed user, sync switched off, no account, and the status line
// and error list.
#include "sync/CloudSyncEngine.h"
#include "sync/CloudSettings.h"
#include "sync/SyncStatusLine.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FakeRecordService.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// How long a step of another thread may take on a loaded machine (a wait ends once it holds).
constexpr int kWaitMs = 20000;

using cloud::CloudError;
using cloud::CloudSyncEngine;

class CloudSyncEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = QString::fromStdString(vltest::makeTempDir("engine"));
        m_defaults = std::make_unique<fnd::UserDefaults>(m_folder + "/defaults.json");
        m_defaults->setBool(true, cloud::keys::kUseCloudSync);
        m_defaults->setObject("http://127.0.0.1:5984", cloud::keys::kCloudServer);
        m_defaults->setObject("me", cloud::keys::kCloudUser);
        m_fake = std::make_shared<vltest::FakeRecordService>();
    }
    void TearDown() override { fnd::Clock::setSystem(); }
    std::unique_ptr<CloudSyncEngine> engine(bool withAccount = true)
    {
        CloudSyncEngine::Setup setup;
        setup.defaults = m_defaults.get();
        setup.cacheFolder = m_folder;
        setup.makeService = [this](const cloud::CouchAccount &) {
            ++m_made;
            return m_fake;
        };
        setup.storedPassword = [withAccount](const QUrl &, const QString &) {
            return withAccount ? QString("pw") : QString();
        };
        setup.alert = [this](const QString &key) { m_alerts.append(key); };
        setup.askAccountChange = [this](const QString &user, std::function<void(bool)> answer) {
            m_asked.append(user);
            m_answer = std::move(answer);
        };
        return std::make_unique<CloudSyncEngine>(setup);
    }
    // Waits until `call` is the oldest held completion; the account check, which runs beside the
    // setup steps, is let go on the way.
    bool heldFirst(const QString &call)
    {
        return vltest::waitUntil(
            [&] {
                const QStringList held = m_fake->held();
                if (!held.isEmpty() && held.first() == "accountStatus" && call != "accountStatus")
                    m_fake->releaseOne();
                return !held.isEmpty() && held.first() == call;
            },
            kWaitMs);
    }
    // A first launch run to its end: set up, with the signed-in user saved (which the check does
    // after its completion ran).
    void firstLaunch()
    {
        auto e = engine();
        ASSERT_TRUE(vltest::waitUntil(
            [&] {
                return e->counter().suspendCount() == 0
                    && !m_defaults->stringForKey(cloud::keys::kCurrentUser).isEmpty();
            },
            kWaitMs));
        settle(*e);
    }
    // Runs until the engine has nothing left to do (held completions stay held).
    void settle(CloudSyncEngine &e)
    {
        bool done = false;
        e.threads().performBlock([&] { done = true; });
        vltest::waitUntil([&] { return done; }, kWaitMs);
        vltest::waitUntil([] { return false; }, 100);
    }

    QString m_folder;
    std::unique_ptr<fnd::UserDefaults> m_defaults;
    std::shared_ptr<vltest::FakeRecordService> m_fake;
    QStringList m_alerts;
    QStringList m_asked; // the users the account question named
    std::function<void(bool)> m_answer; // the open question's answer
    int m_made = 0;
};

TEST_F(CloudSyncEngineTest, FirstLaunchRunsTheStepsInOrder)
{
    m_fake->hold(true);
    auto e = engine();
    ASSERT_TRUE(heldFirst("fetchUserRecordID"));
    EXPECT_EQ(e->counter().suspendCount(), 1u) << "start-up holds one";
    m_fake->releaseOne();

    struct Step
    {
        const char *call;
        quint64 countWhileHeld; // start-up, plus one per step still to do
    };
    const Step steps[]
        = { { "createZone", 4 }, { "createZoneSubscription", 3 }, { "createShareSubscription", 2 } };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.call);
        ASSERT_TRUE(heldFirst(step.call)) << m_fake->held().join(",").toStdString();
        EXPECT_EQ(e->counter().suspendCount(), step.countWhileHeld);
        m_fake->releaseOne();
    }
    m_fake->hold(false);
    while (!m_fake->held().isEmpty())
        m_fake->releaseOne();
    ASSERT_TRUE(vltest::waitUntil([&] { return e->counter().suspendCount() == 0; }, kWaitMs));
    EXPECT_TRUE(m_fake->zoneExists());
    EXPECT_TRUE(m_fake->following());
    EXPECT_EQ(m_defaults->stringForKey(cloud::keys::kCurrentUser), "me@http://127.0.0.1:5984");
    EXPECT_EQ(e->syncStatus(), "Database synced");
    EXPECT_TRUE(m_alerts.isEmpty());
}

TEST_F(CloudSyncEngineTest, ANotSignedInZoneAlertsOncePerInstallation)
{
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        m_fake->failNext("createZone", CloudError::NotAuthenticated);
        auto e = engine();
        ASSERT_TRUE(vltest::waitUntil([&] { return e->errors().hasReported(); }, kWaitMs));
        settle(*e);
        EXPECT_FALSE(m_fake->zoneExists());
        EXPECT_GE(e->counter().suspendCount(), 4u) << "the failed step keeps its suspension";
        EXPECT_EQ(e->syncStatus(), "Database sync starting");
    }
    EXPECT_EQ(m_alerts.size(), 1) << "the zone step alerts once per installation";
    EXPECT_TRUE(m_defaults->boolForKey(cloud::keys::kAuthenticatePrompt));
}

TEST_F(CloudSyncEngineTest, AChangedUserStartsOverAndWaitsForTheChoice)
{
    ASSERT_NO_FATAL_FAILURE(firstLaunch());
    m_defaults->setObject("token", cloud::keys::kPrevServerChangeToken);
    m_defaults->setObject("shared", cloud::keys::kPrevServerSharedChangeToken);
    m_defaults->setObject("zone-token", cloud::keys::kSharedTokenPrefix + "z:o");
    m_defaults->setObject(QVariantList { "x" }, cloud::keys::kFailedFetches);
    m_fake->setUser("other@http://127.0.0.1:5984");
    m_fake->hold(true);
    auto e = engine();
    ASSERT_TRUE(heldFirst("fetchUserRecordID"));
    m_fake->releaseOne();
    ASSERT_TRUE(heldFirst("createZone")) << "the setup runs again";
    for (const QString &key :
        { cloud::keys::kPrevServerChangeToken, cloud::keys::kPrevServerSharedChangeToken,
            cloud::keys::kSharedTokenPrefix + "z:o", cloud::keys::kFailedFetches })
        EXPECT_FALSE(m_defaults->objectForKey(key).isValid()) << key.toStdString();
    EXPECT_TRUE(m_defaults->boolForKey(cloud::keys::kAccountChangePending));
    m_fake->hold(false);
    while (!m_fake->held().isEmpty())
        m_fake->releaseOne();
    settle(*e);
    ASSERT_TRUE(vltest::waitUntil([&] { return e->counter().suspendCount() == 1; }, kWaitMs))
        << e->counter().suspendCount();
    EXPECT_EQ(e->syncStatus(), "Database sync waits for your choice")
        << "nothing uploads until the user chose";
    ASSERT_TRUE(vltest::waitUntil([&] { return !m_asked.isEmpty(); }, kWaitMs));
    EXPECT_EQ(m_asked, QStringList { "me@http://127.0.0.1:5984" }) << "asked once, naming the account";
}

TEST_F(CloudSyncEngineTest, SigningInAsAnotherUserStartsOverAndWaitsForTheChoice)
{
    auto e = engine();
    ASSERT_TRUE(
        vltest::waitUntil([&] { return e->counter().suspendCount() == 0 && e->isAuthenticated(); }, kWaitMs));
    struct Case
    {
        const char *why;
        QString user;
        quint64 held; // after the flow ran again
        QString status;
    };
    const Case cases[] = {
        { "the same user again: nothing held", "me@http://127.0.0.1:5984", 0, "Database synced" },
        { "another user: set up again, then held for the choice", "you@http://127.0.0.1:5984", 1,
            "Database sync waits for your choice" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_fake->setUser(c.user);
        bool signedIn = false;
        e->signIn({ QUrl("http://127.0.0.1:5984"), "someone", "pw" }, [&](const CloudError &error) {
            EXPECT_FALSE(error.isError());
            signedIn = true;
        });
        ASSERT_TRUE(vltest::waitUntil([&] { return signedIn; }, kWaitMs));
        ASSERT_TRUE(vltest::waitUntil(
            [&] { return e->counter().suspendCount() == c.held && e->currentUser() == c.user; }, kWaitMs))
            << e->counter().suspendCount();
        settle(*e);
        EXPECT_EQ(e->counter().suspendCount(), c.held);
        EXPECT_EQ(e->syncStatus(), c.status);
    }
}

TEST_F(CloudSyncEngineTest, TheAccountQuestionHoldsUploadsUntilTheUserUploads)
{
    ASSERT_NO_FATAL_FAILURE(firstLaunch());
    m_fake->setUser("other@http://127.0.0.1:5984");
    struct Answer
    {
        const char *why;
        std::optional<bool> upload; // nullopt: the question is left open
        quint64 held;
        QString status;
        bool pending;
    };
    const Answer answers[] = {
        { "left open: nothing uploads", std::nullopt, 1, "Database sync waits for your choice", true },
        { "kept local: still held, asked again at the next start", false, 1,
            "Database sync waits for your choice", true },
        { "uploaded: the passes may run", true, 0, "Database synced", false },
    };
    for (const Answer &a : answers) {
        SCOPED_TRACE(a.why);
        m_asked.clear();
        auto e = engine();
        ASSERT_TRUE(vltest::waitUntil([&] { return !m_asked.isEmpty(); }, kWaitMs)) << "asked at each start";
        if (a.upload)
            m_answer(*a.upload);
        ASSERT_TRUE(vltest::waitUntil([&] { return e->counter().suspendCount() == a.held; }, kWaitMs))
            << e->counter().suspendCount();
        settle(*e);
        EXPECT_EQ(e->counter().suspendCount(), a.held);
        EXPECT_EQ(e->syncStatus(), a.status);
        EXPECT_EQ(m_defaults->boolForKey(cloud::keys::kAccountChangePending), a.pending)
            << "the choice outlives a restart";
        EXPECT_EQ(m_asked.size(), 1);
    }
}

TEST_F(CloudSyncEngineTest, SyncOffOrNoAccountSendsNothing)
{
    m_defaults->setBool(false, cloud::keys::kUseCloudSync);
    {
        auto e = engine();
        settle(*e);
        ASSERT_TRUE(vltest::waitUntil([&] { return e->isAuthenticated(); }, kWaitMs));
        settle(*e);
        EXPECT_FALSE(m_fake->zoneExists()) << "the flag off runs no step";
        EXPECT_EQ(e->syncStatus(), "Database sync off");
    }
    m_defaults->setBool(true, cloud::keys::kUseCloudSync);
    m_made = 0;
    auto e = engine(false);
    settle(*e);
    EXPECT_EQ(m_made, 0) << "no account: no service, no request";
    EXPECT_FALSE(e->isAuthenticated());
    EXPECT_TRUE(e->syncStatus().isNull());
    EXPECT_TRUE(m_alerts.isEmpty()) << "and no alert";
}

TEST_F(CloudSyncEngineTest, ErrorsAreListedOncePerCodePerFiveMinutes)
{
    fnd::Clock::setManual(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    auto e = engine(false);
    settle(*e);
    struct Step
    {
        const char *why;
        qint64 advanceMs;
        int code;
        int listed; // entries after the report
        int alerts;
    };
    const Step steps[] = {
        { "a network error is listed", 0, CloudError::NetworkFailure, 1, 0 },
        { "the same code 100 s later is not", 100000, CloudError::NetworkFailure, 1, 0 },
        { "301 s after the first it is again", 201000, CloudError::NetworkFailure, 2, 0 },
        { "not signed in is never listed", 0, CloudError::NotAuthenticated, 2, 0 },
        { "a deleted database: listed, one alert", 0, CloudError::UserDeletedZone, 3, 1 },
        { "and not again within five minutes", 1000, CloudError::UserDeletedZone, 3, 1 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.why);
        fnd::Clock::advance(step.advanceMs);
        e->errors().report(CloudError::of(step.code), "test");
        EXPECT_EQ(e->errors().errorList().size(), step.listed);
        EXPECT_EQ(m_alerts.count("CloudFatalError"), step.alerts);
        EXPECT_EQ(e->errors().lastError().code, step.code) << "the last error is kept as it came";
    }
    EXPECT_TRUE(m_defaults->boolForKey(cloud::keys::kFatalError));
    CloudError partial = CloudError::of(CloudError::PartialFailure);
    partial.itemErrors.insert("N1", CloudError::of(CloudError::UnknownItem));
    e->errors().report(partial, "test");
    EXPECT_EQ(e->errors().errorList().last().error.code, CloudError::UnknownItem)
        << "a partial failure by its record";
}

TEST(SyncStatusLine, FirstMatchWins)
{
    struct Case
    {
        const char *why;
        cloud::SyncStatusInputs in;
        QString line;
    };
    cloud::SyncStatusInputs all;
    all.authenticated = true;
    all.downloadingTopics = 3;
    all.fetchStatus = "Fetching changes from iCloud...";
    all.uploadStatus = "Uploading notebooks";
    all.off = true;
    all.starting = true;
    all.accountChoice = true;
    all.suspended = true;
    auto without = [](cloud::SyncStatusInputs in, int upTo) {
        if (upTo >= 1)
            in.downloadingTopics = 0;
        if (upTo >= 2)
            in.fetchStatus.clear();
        if (upTo >= 3)
            in.uploadStatus.clear();
        if (upTo >= 4)
            in.off = false;
        if (upTo >= 5)
            in.starting = false;
        if (upTo >= 6)
            in.accountChoice = false;
        if (upTo >= 7)
            in.suspended = false;
        return in;
    };
    cloud::SyncStatusInputs signedOut = all;
    signedOut.authenticated = false;
    const Case cases[] = {
        { "signed out: no line", signedOut, QString() },
        { "downloads first", without(all, 0), "Downloading 3 notebook(s)" },
        { "then a running fetch", without(all, 1), "Fetching changes from iCloud..." },
        { "then a running upload", without(all, 2), "Uploading notebooks" },
        { "sync off is not an error", without(all, 3), "Database sync off" },
        { "starting is not an error", without(all, 4), "Database sync starting" },
        { "a new account waits for the choice", without(all, 5), "Database sync waits for your choice" },
        { "held back", without(all, 6), "Database sync error" },
        { "all done", without(all, 7), "Database synced" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(cloud::syncStatusLine(c.in), c.line);
    }
    struct DocCase
    {
        bool authenticated;
        int downloading, uploading;
        QString line;
    };
    const DocCase docCases[] = {
        { false, 2, 1, QString() },
        { true, 0, 0, "Documents synced" },
        { true, 2, 1, "Doc downloading: 2 uploading: 1" },
        { true, 0, 3, "Doc downloading: 0 uploading: 3" },
    };
    for (const DocCase &c : docCases)
        EXPECT_EQ(cloud::docStatusLine(c.authenticated, c.downloading, c.uploading), c.line);
}

TEST_F(CloudSyncEngineTest, UsersComeFromTheMapOrTheServerAndAreKept)
{
    const QVariantMap ann { { "id", "ann@x" }, { "name", "Ann" } };
    m_defaults->setObject(
        QVariantMap { { "ann@x", ann }, { "bob@x", QVariantMap { { "id", "bob@x" }, { "name", "" } } } },
        cloud::keys::kUserInfoMaps);
    auto e = engine();
    ASSERT_TRUE(vltest::waitUntil([&] { return e->isAuthenticated(); }, kWaitMs));
    struct Case
    {
        const char *why;
        QString user;
        int failure; // injected into the lookup, 0: none
        QString answered; // the name the completion got
        int error;
        QString kept; // the name the map holds afterwards; "-": no entry
    };
    const Case cases[] = {
        { "named in the map: the map answers and keeps its entry", "ann@x", 0, "Ann", 0, "Ann" },
        { "unnamed in the map: answered at once, looked up for the next caller", "bob@x", 0, "", 0, "bob" },
        { "not in the map: the server answers, the map keeps it", "cy@x", 0, "cy", 0, "cy" },
        { "the lookup fails: the error, nothing kept", "dee@x", CloudError::NetworkFailure, "", 4, "-" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.failure)
            m_fake->failNext("discoverUserIdentity", c.failure);
        int calls = 0;
        QVariantMap got;
        CloudError error;
        e->fetchUserRecord(c.user, [&](const QVariantMap &user, const CloudError &err) {
            ++calls;
            got = user;
            error = err;
        });
        ASSERT_TRUE(vltest::waitUntil([&] { return calls > 0; }, kWaitMs));
        settle(*e);
        EXPECT_EQ(calls, 1) << "called once";
        EXPECT_EQ(got.value("name").toString(), c.answered);
        EXPECT_EQ(error.code, c.error);
        const std::optional<QVariantMap> kept = e->users().entry(c.user);
        EXPECT_EQ(kept ? kept->value("name").toString() : QString("-"), c.kept);
    }
    e->saveStatus();
    const QVariantMap saved
        = fnd::UserDefaults(m_folder + "/defaults.json").objectForKey(cloud::keys::kUserInfoMaps).toMap();
    EXPECT_EQ(saved.value("ann@x").toMap(), ann);
    EXPECT_EQ(saved.value("cy@x").toMap().value("name"), "cy");

    // Without an account: the kept map still answers; an unknown user gets neither.
    e.reset();
    auto signedOut = engine(false);
    for (const auto &[user, name] : { std::pair<QString, QString> { "cy@x", "cy" }, { "zed@x", "" } }) {
        SCOPED_TRACE(user.toStdString());
        bool answered = false;
        QVariantMap got { { "name", "stale" } };
        CloudError error = CloudError::of(CloudError::Internal);
        signedOut->fetchUserRecord(user, [&](const QVariantMap &found, const CloudError &err) {
            answered = true;
            got = found;
            error = err;
        });
        ASSERT_TRUE(vltest::waitUntil([&] { return answered; }, kWaitMs));
        EXPECT_EQ(got.value("name").toString(), name);
        EXPECT_FALSE(error.isError());
    }
}

} // namespace
