// Signing in to the note service: `fake_noteservice` on loopback, the profile's browser a desktop
// entry that fetches the authorisation page with curl (the page sends it back to the
// application's callback), the token kept in a keyring on a private session bus. By real input,
// File > Accounts > Sign In to Evernote signs in and Preferences > Cloud shows the account; the
// keyring holds the token and neither the settings nor the output does. After a SIGKILL the next
// start is still signed in, Sign Out shows the sign-in again, and the pane's Sign In signs in.
#include "journeys/CloudSteps.h"
#include "journeys/Journey.h"
#include "support/SecretStore.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const char *const kConsumerKey = "vellorance-test-0417"; // the test service's client (FakeNoteService)
const char *const kConsumerSecret = "5f2b9c0e7a1d4e38";
const char *const kToken = "S=s1:U=2a:E=test:C=token:P=1cd:A=vellorance:H=secret-token";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The service, started before the application and ended after it.
struct NoteService
{
    NoteService()
    {
        process.start(QStringLiteral(VL_FAKE_NOTESERVICE), {});
        if (process.waitForStarted(10000) && process.waitForReadyRead(10000))
            port = process.readLine().trimmed().toInt();
    }
    ~NoteService()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
    int port = 0;
};

QString accountLine()
{
    return QStringLiteral("Evernote account: (reader)");
}

} // namespace

TEST(Journey, NoteServiceSignsInFromTheAccountsMenuAndKeepsTheTokenInTheKeyring)
{
    NoteService service;
    ASSERT_GT(service.port, 0) << "fake_noteservice did not start";
    Journey j("note_service");
    vltest::SecretStore secrets(j.profile());
    ASSERT_TRUE(secrets.ready()) << secrets.error().toStdString();
    // The client's key, as a build's configuration names it, in the profile's configuration.
    ASSERT_TRUE(writeFile(j.profile().configHome() + "/Vellorance/noteservice.ini",
        QByteArray("[General]\nconsumerKey=") + kConsumerKey + "\nconsumerSecret=" + kConsumerSecret + "\n"));
    qputenv("VL_NOTESERVICE_HOST", QStringLiteral("127.0.0.1:%1").arg(service.port).toUtf8());
    // The profile's browser: a desktop entry that fetches the page and follows the service back.
    ASSERT_TRUE(writeFile(j.profile().dataHome() + "/applications/vl-test-browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Test browser\nExec=curl -s -L -o /dev/null %u\n"
        "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n"));
    ASSERT_TRUE(writeFile(j.profile().configHome() + "/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/http=vl-test-browser.desktop\n"
        "x-scheme-handler/https=vl-test-browser.desktop\n"));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // File > Accounts > Sign In to Evernote.
    Screen s;
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return !x.label("All books").isEmpty(); }, 60000, &s));
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return !x.menuItem("File").isEmpty(); }, Journey::kWaitMs, &s));
    j.click(s.menuItem("File").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.menuItem("Accounts").isEmpty(); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.menuItem("Accounts").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.menuItem("Sign In to Evernote").isEmpty(); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("accounts-menu");
    j.click(s.menuItem("Sign In to Evernote").center());

    // The browser completes the authorisation; Preferences > Cloud shows the account.
    const bool kept = vltest::waitUntil(
        [&] {
            return secrets.lookup({ "host", "127.0.0.1" }) == QString::fromLatin1(kToken);
        },
        60000);
    ASSERT_TRUE(kept) << "the token reaches the keyring: " << j.stderrText().toStdString();
    ASSERT_TRUE(vltest::openCloudPane(j, &s)) << s.describe().toStdString();
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return x.shows(accountLine()); }, 30000, &s))
        << s.describe().toStdString();
    EXPECT_TRUE(s.shows("Sign Out"));
    j.shot("signed-in");

    QFile defaults(j.profile().defaultsFile());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    EXPECT_FALSE(defaults.readAll().contains(kToken)) << "the token is not a setting";
    for (const QString &name : QDir(j.profile().dataFolder()).entryList(QDir::Files)) {
        QFile stored(j.profile().dataFolder() + "/" + name);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        EXPECT_FALSE(bytes.contains(kToken) || bytes.contains(QString(kToken).toUtf8().toBase64()))
            << "the token is not in the store: " << name.toStdString();
    }
    EXPECT_FALSE(j.stderrText().contains(kToken)) << "nor in the log";

    // A kill, then the next start is still signed in.
    j.kill();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openCloudPane(j, &s)) << s.describe().toStdString();
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return x.shows(accountLine()); }, 30000, &s))
        << s.describe().toStdString();
    j.shot("signed-in-after-restart");

    // Sign Out shows the sign-in again and forgets the token.
    j.click(s.label("Sign Out").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Sign In") && !x.shows(accountLine()); }, 30000, &s))
        << s.describe().toStdString();
    j.shot("signed-out");
    EXPECT_TRUE(vltest::waitUntil(
        [&] {
            return secrets.lookup({ "host", "127.0.0.1" }).isEmpty();
        },
        20000))
        << "signing out forgets the token";

    // The pane's own button signs in again.
    j.click(s.namedControl("evernoteBtn").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return x.shows(accountLine()); }, 60000, &s))
        << s.describe().toStdString();
    j.shot("signed-in-from-preferences");
    EXPECT_EQ(secrets.lookup({ "host", "127.0.0.1" }), QString::fromLatin1(kToken));
    EXPECT_FALSE(j.stderrText().contains(kToken));
    qunsetenv("VL_NOTESERVICE_HOST");
}
