// Cloud sync with the user's own server: a CouchDB-compatible server on loopback and a secret
// store on a private session bus. By real input in Preferences > Cloud, a wrong password alerts
// and the right one signs in ("Database synced"); the server then holds the user's database, the
// secret store the password, and neither the defaults file nor the application's output does.
// After a SIGKILL the next start is signed in again. Signing in as another user asks before
// anything goes to that account: keeping the notebooks here holds the uploads, across a SIGKILL,
// until the user chooses to upload. A setup cut short by a SIGKILL, between its steps or with a
// request in flight, completes at the next start, and nothing it wrote is left half done.
#include "journeys/CloudSteps.h"
#include "journeys/Journey.h"
#include "support/CouchServer.h"
#include "support/SecretStore.h"
#include "support/ShotChecks.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

// Clicks the button labelled `text` once it shows.
bool clickLabel(Journey &j, const QString &text)
{
    const QRect where = j.waitForLabel(text, 30000);
    if (where.isEmpty())
        return false;
    j.click(where.center());
    return true;
}

// A server on loopback, the application's profile and a keyring serving it.
struct CloudRun
{
    explicit CloudRun(const char *name)
        : j(name)
        , secrets(j.profile())
    {
    }
    // Starts the application with cloud sync on, at Preferences > Cloud.
    ::testing::AssertionResult startAtCloudPane(Screen *s)
    {
        if (!server.isRunning())
            return ::testing::AssertionFailure() << server.error().toStdString();
        if (!secrets.ready())
            return ::testing::AssertionFailure() << secrets.error().toStdString();
        if (!j.profile().seedDefaults(vltest::AppRun::promptsSeen({ { "corvane_useicloudsync", true } })))
            return ::testing::AssertionFailure() << "cannot seed the defaults";
        if (!j.start())
            return ::testing::AssertionFailure() << j.failure().toStdString();
        if (!vltest::openCloudPane(j, s))
            return ::testing::AssertionFailure() << s->describe().toStdString();
        return ::testing::AssertionSuccess();
    }
    QString address() const { return server.url().toString(); }

    vltest::CouchServer server;
    Journey j;
    vltest::SecretStore secrets;
};

} // namespace

TEST(Journey, SyncAccountSignsInToTheOwnServerAndKeepsThePasswordInTheKeyring)
{
    CloudRun run("sync_account");
    Journey &j = run.j;
    Screen s;
    ASSERT_TRUE(run.startAtCloudPane(&s));
    j.shot("cloud-pane");
    EXPECT_TRUE(s.shows("Dropbox & Evernote")) << "the sync mode's \"&\" shows as itself";

    // A wrong password: the alert says so.
    const QString address = run.address();
    vltest::signIn(j, s, address, vltest::CouchServer::kAdmin, "not-the-password");
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows("The server refused the user name or password."); },
        30000, &s))
        << s.describe().toStdString();
    j.shot("wrong-password");
    j.key("Return");
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.shows("The server refused the user name or password."); },
        20000, &s));

    // The right one: signed in, the database made and followed.
    vltest::typeInto(j, s, "cloudPassword", vltest::CouchServer::kAdminPassword);
    j.click(s.namedControl("cloudSignIn").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();
    j.shot("signed-in");

    const QString database = "userdb-" + QString::fromLatin1(QByteArray(vltest::CouchServer::kAdmin).toHex());
    QProcess curl;
    curl.start("curl",
        { "-s", "-u", QString("%1:%2").arg(vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword),
            address + "/_all_dbs" });
    ASSERT_TRUE(curl.waitForFinished(20000));
    EXPECT_TRUE(curl.readAllStandardOutput().contains(database.toUtf8()));
    EXPECT_EQ(run.secrets.lookup({ "server", address, "user", vltest::CouchServer::kAdmin }),
        QString(vltest::CouchServer::kAdminPassword));
    QFile defaults(j.profile().defaultsFile());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QByteArray stored = defaults.readAll();
    EXPECT_TRUE(stored.contains(address.toUtf8())) << "the address is a setting";
    EXPECT_FALSE(stored.contains(vltest::CouchServer::kAdminPassword)) << "the password is not";
    EXPECT_EQ(QFileInfo(defaults).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
        << "the settings file is the user's alone";
    EXPECT_FALSE(j.stderrText().contains(vltest::CouchServer::kAdminPassword));

    // A kill, then the next start is signed in again.
    j.kill();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openCloudPane(j, &s)) << s.describe().toStdString();
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();
    EXPECT_TRUE(s.shows("Sign Out"));
    j.shot("signed-in-after-restart");
    EXPECT_FALSE(j.stderrText().contains(vltest::CouchServer::kAdminPassword));
}

TEST(Journey, SyncAccountAsksBeforeUploadingToAnotherUser)
{
    CloudRun run("sync_account_change");
    Journey &j = run.j;
    vltest::CouchServer &server = run.server;
    vltest::SecretStore &secrets = run.secrets;
    // A second user, whose database a server administrator made for them.
    const QString reader = "reader", readerPassword = "reader-secret";
    ASSERT_TRUE(server.addUser(reader, readerPassword));
    ASSERT_TRUE(server.makeUserDatabase(reader));
    Screen s;
    ASSERT_TRUE(run.startAtCloudPane(&s));
    const QString address = run.address();
    vltest::signIn(j, s, address, vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword);
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();

    // Signed out, then in as the other user: the question, and keeping the notebooks here holds
    // every upload.
    j.click(s.namedControl("cloudSignIn").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows("Not signed in"); }, 20000, &s))
        << s.describe().toStdString();
    vltest::signIn(j, s, address, reader, readerPassword);
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return shown.shows("Upload to This Account") && shown.shows("Keep Local");
        },
        60000, &s))
        << s.describe().toStdString();
    j.shot("account-question");
    ASSERT_TRUE(clickLabel(j, "Keep Local"));
    const QString waiting = "Database sync waits for your choice about the account";
    ASSERT_TRUE(j.waitForScreen([&](const Screen &shown) { return shown.shows(waiting); }, 30000, &s))
        << s.describe().toStdString();
    j.shot("kept-local");

    // A kill: the next start asks again; uploading lets sync finish.
    j.kill();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(clickLabel(j, "Upload to This Account")) << "asked again at the start";
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.shows("Upload to This Account"); }, 20000, &s));
    ASSERT_TRUE(vltest::openCloudPane(j, &s)) << s.describe().toStdString();
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();
    j.shot("uploading-to-the-new-account");
    EXPECT_EQ(secrets.lookup({ "server", address, "user", reader }), readerPassword);
    EXPECT_TRUE(secrets.lookup({ "server", address, "user", vltest::CouchServer::kAdmin }).isEmpty())
        << "signing out forgets the password";
    EXPECT_FALSE(j.stderrText().contains(readerPassword));
}

TEST(Journey, SyncAccountSetupCutShortByAKillCompletesAtTheNextStart)
{
    CloudRun run("sync_account_setup");
    Journey &j = run.j;
    vltest::CouchServer &server = run.server;
    const QString ann = "ann", annPassword = "ann-secret";
    ASSERT_TRUE(server.addUser(ann, annPassword));
    Screen s;
    ASSERT_TRUE(run.startAtCloudPane(&s));

    // No database for ann yet, and ann may not make one: the setup stops at its first step, and
    // the pane says what is missing. A kill there.
    vltest::signIn(j, s, run.address(), ann, annPassword);
    const QString missing = "Database sync off: your database is missing on the server, and only a "
                            "server administrator can create it";
    ASSERT_TRUE(j.waitForScreen([&](const Screen &shown) { return shown.shows(missing); }, 60000, &s))
        << s.describe().toStdString();
    j.shot("database-missing");
    j.kill();

    // The administrator makes it; the next start's first request hangs on a stopped server, and
    // the application is killed with it in flight.
    ASSERT_TRUE(server.makeUserDatabase(ann));
    server.freeze();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    const bool inFlight = vltest::waitUntil([&] { return server.hasClient(); }, 30000);
    j.kill();
    server.thaw();
    ASSERT_TRUE(inFlight) << "the application asked the server nothing";

    // The next start completes the setup.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openCloudPane(j, &s)) << s.describe().toStdString();
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();
    j.shot("setup-completed");

    // Nothing half written: the settings parse with every step done, the record cache is whole,
    // and the database holds one marker.
    QFile defaultsFile(j.profile().defaultsFile());
    ASSERT_TRUE(defaultsFile.open(QIODevice::ReadOnly));
    QJsonParseError parsed;
    QJsonDocument::fromJson(defaultsFile.readAll(), &parsed);
    EXPECT_EQ(parsed.error, QJsonParseError::NoError);
    const QVariantMap defaults = j.profile().readDefaults();
    for (const char *step : { "corvane_cloudzonecreated", "corvane_cloudzonesubscriptioncreated",
             "corvane_cloudsharesubscriptioncreated" })
        EXPECT_TRUE(defaults.value(step).toBool()) << step;
    EXPECT_EQ(defaults.value("corvane_icloudcurrentuser").toString(), ann + "@" + run.address());
    QProcess sqlite;
    sqlite.start("sqlite3",
        { j.profile().dataFolder() + "/Private Documents/VLCloudCache.sqlite", "PRAGMA integrity_check" });
    ASSERT_TRUE(sqlite.waitForFinished(20000));
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), "ok");
    const QString db = "/userdb-" + QString::fromLatin1(ann.toUtf8().toHex());
    EXPECT_FALSE(server.request("GET", db + "/vl-db").json().object().value("uuid").toString().isEmpty());
}
