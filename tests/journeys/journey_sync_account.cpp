// Cloud sync with the user's own server: a CouchDB-compatible server on loopback and a secret
// store on a private session bus. By real input in Preferences > Cloud, a wrong password alerts
// and the right one signs in ("Database synced"); the server then holds the user's database, the
// secret store the password, and neither the defaults file nor the application's output does.
// After a SIGKILL the next start is signed in again. Signing in as another user asks before
// anything goes to that account: keeping the notebooks here holds the uploads, across a SIGKILL,
// until the user chooses to upload.
#include "journeys/Journey.h"
#include "support/CouchServer.h"
#include "support/SecretStore.h"
#include "support/ShotChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

bool activeWindowNot(const Screen &shown, const QString &title)
{
    for (const Screen::Window &w : shown.windows) {
        if (w.kind == "window" && w.title != title && w.active)
            return true;
    }
    return false;
}

// Opens Preferences > Cloud; answers whether its server fields show.
bool openCloudPane(Journey &j, Screen *s)
{
    j.key("ctrl+comma");
    if (!j.waitForScreen([](const Screen &shown) { return activeWindowNot(shown, "Vellorance"); }, 30000, s))
        return false;
    const QRect cloud = j.waitForLabel("Cloud", 20000);
    if (cloud.isEmpty())
        return false;
    j.click(cloud.center());
    return j.waitForScreen(
        [](const Screen &shown) { return !shown.namedControl("cloudAddress").isEmpty(); }, 20000, s);
}

void typeInto(Journey &j, const Screen &s, const QString &control, const QString &text)
{
    const QRect field = s.namedControl(control);
    j.click(field.center());
    j.key("ctrl+a");
    j.type(text);
}

// Types the account into the pane and clicks Sign In.
void signIn(Journey &j, const Screen &s, const QString &address, const QString &user, const QString &password)
{
    typeInto(j, s, "cloudAddress", address);
    typeInto(j, s, "cloudUser", user);
    typeInto(j, s, "cloudPassword", password);
    j.click(s.namedControl("cloudSignIn").center());
}

// Clicks the button labelled `text` once it shows.
bool clickLabel(Journey &j, const QString &text)
{
    const QRect where = j.waitForLabel(text, 30000);
    if (where.isEmpty())
        return false;
    j.click(where.center());
    return true;
}

} // namespace

TEST(Journey, SyncAccountSignsInToTheOwnServerAndKeepsThePasswordInTheKeyring)
{
    vltest::CouchServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    Journey j("sync_account");
    vltest::SecretStore secrets(j.profile());
    ASSERT_TRUE(secrets.ready()) << secrets.error().toStdString();
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen({ { "corvane_useicloudsync", true } })));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    Screen s;
    ASSERT_TRUE(openCloudPane(j, &s)) << s.describe().toStdString();
    j.shot("cloud-pane");
    EXPECT_TRUE(s.shows("Dropbox & Evernote")) << "the sync mode's \"&\" shows as itself";

    // A wrong password: the alert says so.
    const QString address = server.url().toString();
    typeInto(j, s, "cloudAddress", address);
    typeInto(j, s, "cloudUser", vltest::CouchServer::kAdmin);
    typeInto(j, s, "cloudPassword", "not-the-password");
    j.click(s.namedControl("cloudSignIn").center());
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
    typeInto(j, s, "cloudPassword", vltest::CouchServer::kAdminPassword);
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
    EXPECT_EQ(secrets.lookup({ "server", address, "user", vltest::CouchServer::kAdmin }),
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
    ASSERT_TRUE(openCloudPane(j, &s)) << s.describe().toStdString();
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();
    EXPECT_TRUE(s.shows("Sign Out"));
    j.shot("signed-in-after-restart");
    EXPECT_FALSE(j.stderrText().contains(vltest::CouchServer::kAdminPassword));
}

TEST(Journey, SyncAccountAsksBeforeUploadingToAnotherUser)
{
    vltest::CouchServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // A second user, whose database a server administrator made for them.
    const QString reader = "reader", readerPassword = "reader-secret";
    ASSERT_TRUE(server.addUser(reader, readerPassword));
    const QString readerDb = "/userdb-" + QString::fromLatin1(reader.toUtf8().toHex());
    ASSERT_EQ(server.request("PUT", readerDb).status, 201);
    ASSERT_EQ(server
                  .request("PUT", readerDb + "/_security",
                      R"({"members":{"names":["reader"],"roles":[]},"admins":{"names":[],"roles":[]}})")
                  .status,
        200);
    Journey j("sync_account_change");
    vltest::SecretStore secrets(j.profile());
    ASSERT_TRUE(secrets.ready()) << secrets.error().toStdString();
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen({ { "corvane_useicloudsync", true } })));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    Screen s;
    ASSERT_TRUE(openCloudPane(j, &s)) << s.describe().toStdString();
    const QString address = server.url().toString();
    signIn(j, s, address, vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword);
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();

    // Signed out, then in as the other user: the question, and keeping the notebooks here holds
    // every upload.
    j.click(s.namedControl("cloudSignIn").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows("Not signed in"); }, 20000, &s))
        << s.describe().toStdString();
    signIn(j, s, address, reader, readerPassword);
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
    ASSERT_TRUE(openCloudPane(j, &s)) << s.describe().toStdString();
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();
    j.shot("uploading-to-the-new-account");
    EXPECT_EQ(secrets.lookup({ "server", address, "user", reader }), readerPassword);
    EXPECT_TRUE(secrets.lookup({ "server", address, "user", vltest::CouchServer::kAdmin }).isEmpty())
        << "signing out forgets the password";
    EXPECT_FALSE(j.stderrText().contains(readerPassword));
}
