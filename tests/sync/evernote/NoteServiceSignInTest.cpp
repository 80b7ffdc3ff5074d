// Signing in through the engine against the test service: every OAuth request is signed as the
// service checks it, the token lands in the token store and the account is read; a refused
// authorisation alerts "LoginFailed" and drops the exports that waited for it; signing out forgets
// the token.
#include "support/FakeNoteService.h"
#include "support/NoteServiceFakes.h"
#include "support/WaitUntil.h"
#include "sync/evernote/EverNoteSyncEngine.h"

#include <gtest/gtest.h>

using vltest::FakeNoteService;

namespace {

// Signs in through EverNoteSyncEngine and then compares what the fake service counted with what
// the engine, the token store and the alert list hold. SignInRun wires one engine to a running
// service, with automatic sync off, and the engine's callbacks write into the struct's own fields.
// The tests that use the network wait for a condition before they check results, while the test
// without a key checks as soon as the call returns.
struct SignInRun
{
    // The callbacks capture this, so a run has to stay where it was built; after a move they would
    // still write into the old object.
    explicit SignInRun(FakeNoteService &service)
    {
        EverNoteSyncEngine::Setup setup;
        setup.config.host = service.host();
        setup.config.consumerKey = FakeNoteService::kConsumerKey;
        setup.config.consumerSecret = FakeNoteService::kConsumerSecret;
        setup.tokens = tokens;
        setup.alert = [this](const QString &key) { alerts << key; };
        setup.openBrowser = [this](const QUrl &url) { browser.open(url); };
        setup.autoSync = [] { return false; };
        engine = std::make_unique<EverNoteSyncEngine>(setup);
    }
    // Initialised before the constructor body runs, so setup.tokens receives a real store and the
    // test can look into the same one.
    std::shared_ptr<vltest::MemoryTokenStore> tokens = std::make_shared<vltest::MemoryTokenStore>();
    vltest::FollowingBrowser browser;
    QStringList alerts;
    // Declared last and so destroyed first: the browser and the alerts that its callbacks use are
    // still alive while the engine is torn down.
    std::unique_ptr<EverNoteSyncEngine> engine;
};

} // namespace

TEST(NoteServiceSignIn, SignedRequestsBringTheTokenAndTheAccount)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    SignInRun run(service);
    std::optional<bool> outcome;
    run.engine->authenticateWith([&outcome](bool ok) { outcome = ok; });
    // Waits for the account and not for the outcome, so the checks below also require that the
    // callback has run by the time the account is known.
    ASSERT_TRUE(vltest::waitUntil([&] { return run.engine->userInfo().has_value(); }, 20000));
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(run.browser.opened, 1);
    EXPECT_EQ(service.badSignatures(), 0);
    EXPECT_EQ(service.oauthRequests(), 2) << "temporary credentials, then the token";
    EXPECT_EQ(run.engine->userInfo()->value("username").toString(), QString(FakeNoteService::kUserName));
    EXPECT_EQ(run.engine->userInfo()->value("userid").toInt(), FakeNoteService::kUserId);
    EXPECT_FALSE(run.engine->userInfo()->value("ischina").toBool());
    // Stops the test here when the store is empty, since begin() is dereferenced next.
    ASSERT_EQ(run.tokens->tokens.size(), 1u);
    EXPECT_EQ(run.tokens->tokens.begin()->second, QString(FakeNoteService::kToken));
    EXPECT_TRUE(run.alerts.isEmpty()) << run.alerts.join(", ").toStdString();
    ASSERT_TRUE(run.engine->account().has_value());
    EXPECT_EQ(run.engine->account()->noteStoreUrl.toString().toStdString(), service.noteStoreUrl());

    run.engine->logout();
    // Signing out may finish after logout() returns, so its effects are checked once the engine
    // reports that it is signed out.
    ASSERT_TRUE(vltest::waitUntil([&] { return !run.engine->isAuthenticated(); }, 10000));
    EXPECT_FALSE(run.engine->userInfo().has_value());
    EXPECT_TRUE(run.tokens->tokens.empty()) << "sign-out forgets the token";
}

TEST(NoteServiceSignIn, RefusedAuthorisationAlertsAndDropsWaitingExports)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    service.setRefuseAuthorization(true);
    SignInRun run(service);
    // Asked for before any sign-in, so that there is a waiting export for the refusal to drop: the
    // count goes from 1 to 0.
    run.engine->exportNotebook({ { "topicid", "T1" }, { "notebookGuid", "N1" } });
    EXPECT_EQ(run.engine->waitingExports(), 1) << "an export asked for while signed out waits";
    std::optional<bool> outcome;
    run.engine->authenticateWith([&outcome](bool ok) { outcome = ok; });
    // Waits for any answer, because the expected one is false and waiting for true would run into
    // the timeout.
    ASSERT_TRUE(vltest::waitUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(run.alerts, QStringList { "LoginFailed" });
    EXPECT_EQ(run.engine->waitingExports(), 0);
    EXPECT_FALSE(run.engine->isAuthenticated());
    EXPECT_TRUE(run.tokens->tokens.empty());
}

TEST(NoteServiceSignIn, WithoutAKeySignInSaysSo)
{
    EverNoteSyncEngine::Setup setup;
    setup.tokens = std::make_shared<vltest::MemoryTokenStore>();
    QStringList alerts;
    setup.alert = [&alerts](const QString &key) { alerts << key; };
    EverNoteSyncEngine engine(setup);
    std::optional<bool> outcome;
    engine.authenticateWith([&outcome](bool ok) { outcome = ok; });
    // There is no wait here: the callback must run before authenticateWith() returns. An outcome
    // that is still empty does not equal false, so a late callback fails too.
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(alerts, QStringList { "NoteServiceNotConfigured" });
}
