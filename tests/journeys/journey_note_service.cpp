// Signing in to the note service: `fake_noteservice` on loopback, the profile's browser a desktop
// entry that fetches the authorisation page with curl (the page sends it back to the
// application's callback), the token kept in a keyring on a private session bus. By real input,
// File > Accounts > Sign In to Evernote signs in and Preferences > Cloud shows the account; the
// keyring holds the token and neither the settings nor the output does. After a SIGKILL the next
// start is still signed in, Sign Out shows the sign-in again, and the pane's Sign In signs in.
#include "journeys/CloudSteps.h"
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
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

// The profile's client key and browser (a desktop entry that fetches the page and follows the
// service back). Empty when set up; otherwise what went wrong.
QString prepareProfile(Journey &j)
{
    // The client's key, as a build's configuration names it, in the profile's configuration.
    if (!writeFile(j.profile().configHome() + "/Vellorance/noteservice.ini",
            QByteArray("[General]\nconsumerKey=") + kConsumerKey + "\nconsumerSecret=" + kConsumerSecret
                + "\n"))
        return QStringLiteral("no client key");
    if (!writeFile(j.profile().dataHome() + "/applications/vl-test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Test browser\nExec=curl -s -L -o /dev/null %u\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        || !writeFile(j.profile().configHome() + "/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=vl-test-browser.desktop\n"
            "x-scheme-handler/https=vl-test-browser.desktop\n"))
        return QStringLiteral("no browser");
    return {};
}

// File > Accounts > Sign In to Evernote, by real input; `shot` names the menu's shot when given.
QString signInFromAccountsMenu(Journey &j, const QString &shot = {})
{
    Screen s;
    if (!j.waitForScreen([](const Screen &x) { return !x.menuItem("File").isEmpty(); }, Journey::kWaitMs, &s))
        return QStringLiteral("no File menu: ") + s.describe();
    // Right after a start the library may still settle and close a menu opened that early; a
    // person clicks File again.
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        if (attempt > 0)
            j.key("Escape");
        j.click(s.menuItem("File").center());
        open = j.waitForScreen([](const Screen &x) { return !x.menuItem("Accounts").isEmpty(); }, 5000, &s);
    }
    if (!open)
        return QStringLiteral("no Accounts item: ") + s.describe();
    j.click(s.menuItem("Accounts").center());
    if (!j.waitForScreen([](const Screen &x) { return !x.menuItem("Sign In to Evernote").isEmpty(); },
            Journey::kWaitMs, &s))
        return QStringLiteral("no sign-in item: ") + s.describe();
    if (!shot.isEmpty())
        j.shot(shot);
    j.click(s.menuItem("Sign In to Evernote").center());
    return {};
}

// Opens the book from its cover; when its notebooks are offered, chooses the one that holds a note
// (its row wears the count 1), as a person looking for the notes that arrived would.
QString openBookWithItsNotes(Journey &j, const QString &title)
{
    const auto reading = [](const Screen &x) { return x.shows(QStringLiteral("Table of Contents")); };
    Screen s;
    if (!vltest::clickCover(j, title))
        return QStringLiteral("no cover: ") + j.screen().describe();
    if (!j.waitForScreen(
            [&](const Screen &x) { return reading(x) || x.shows(QStringLiteral("Choose a notebook")); },
            Journey::kWaitMs, &s))
        return QStringLiteral("the book did not open: ") + s.describe();
    if (reading(s))
        return {};
    const QRect heading = s.label(QStringLiteral("Choose a notebook"));
    QRect count;
    for (const Screen::Label &label : s.labels) {
        if (label.text == QLatin1String("1") && label.rect.top() > heading.bottom()
            && qAbs(label.rect.center().x() - heading.center().x()) < heading.width() * 2)
            count = label.rect;
    }
    if (count.isEmpty())
        return QStringLiteral("no notebook with notes is offered: ") + s.describe();
    j.click(count.center());
    if (!j.waitForScreen(reading, Journey::kWaitMs, &s))
        return QStringLiteral("the chosen notebook did not open: ") + s.describe();
    return {};
}

} // namespace

TEST(Journey, NoteServiceSignsInFromTheAccountsMenuAndKeepsTheTokenInTheKeyring)
{
    NoteService service;
    ASSERT_GT(service.port, 0) << "fake_noteservice did not start";
    Journey j("note_service");
    vltest::SecretStore secrets(j.profile());
    ASSERT_TRUE(secrets.ready()) << secrets.error().toStdString();
    qputenv("VL_NOTESERVICE_HOST", QStringLiteral("127.0.0.1:%1").arg(service.port).toUtf8());
    ASSERT_EQ(prepareProfile(j).toStdString(), "");
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // File > Accounts > Sign In to Evernote.
    Screen s;
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return !x.label("All books").isEmpty(); }, 60000, &s));
    ASSERT_EQ(signInFromAccountsMenu(j, "accounts-menu").toStdString(), "");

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

// Two computers of one note-service account, one after the other on this display, each with its own
// profile (the note service as the application's sync mode, cloud sync off), one keyring. A
// highlights a passage and comments it; after a restart (its notebooks then belong to the note
// service) A signs in and the pass sends the note. B signs in, adopts A's notebook and shows the
// comment on its note line; B's change reaches A; a change A makes right before a SIGKILL reaches B
// after A starts again.
TEST(Journey, NoteServiceCarriesACommentBetweenTwoComputers)
{
    NoteService service;
    ASSERT_GT(service.port, 0) << "fake_noteservice did not start";
    qputenv("VL_NOTESERVICE_HOST", QStringLiteral("127.0.0.1:%1").arg(service.port).toUtf8());
    const QString title = QStringLiteral("Service Field Notes");
    Journey a("note_service_a");
    Journey b("note_service_b");
    vltest::SecretStore secrets(a.profile());
    ASSERT_TRUE(secrets.ready()) << secrets.error().toStdString();
    const vltest::JourneyBookSpec book { .title = title, .pages = 3 };
    const QVariantMap noteServiceMode { { "corvane_useicloudsync", false }, { "corvane_syncmode", 0 },
        { "corvane_syncmodeinit", true }, { "corvane_syncinterval", 5.0 } };
    for (Journey *j : { &a, &b }) {
        ASSERT_EQ(prepareProfile(*j).toStdString(), "");
        ASSERT_TRUE(j->addBook(title + ".pdf", vltest::journeyBook(book)));
        ASSERT_TRUE(j->profile().seedDefaults(vltest::AppRun::promptsSeen(noteServiceMode)));
    }
    const QString sent = QStringLiteral("select count(*) from e_BookNote where evernoteid is not null and "
                                        "(notetitle = '%1' or notes_text like '%%1%')");
    const auto one = [](const QStringList &rows) { return rows.value(0) == QLatin1String("1"); };

    // A highlights a passage and comments it, and is killed right after.
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(a, title)) << a.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(a);
    ASSERT_GE(lines.size(), 3);
    ASSERT_TRUE(vltest::highlightLine(a, lines.at(1), 1));
    a.key("Escape");
    ASSERT_EQ(vltest::writeComment(a, "Comment from A").toStdString(), "");
    a.kill();

    // Started again, A signs in; its pass sends the note.
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    ASSERT_EQ(signInFromAccountsMenu(a).toStdString(), "");
    ASSERT_TRUE(a.waitForRows(sent.arg("Comment from A"), one, 90000))
        << "the note goes up: "
        << a.rows("select evernoteid, notetitle from e_BookNote").join('|').toStdString();
    a.kill();

    // B signs in, adopts the notebook and shows the comment on its note line.
    ASSERT_TRUE(b.start()) << b.failure().toStdString();
    ASSERT_EQ(signInFromAccountsMenu(b).toStdString(), "");
    ASSERT_TRUE(b.waitForRows(vltest::noteWith("Comment from A"), one, 90000))
        << "the note comes down: " << b.rows("select notetitle from e_BookNote").join(',').toStdString();
    const QString notebookOfA
        = a.rows("select topicid from e_BookNote where notetitle = 'Comment from A'").value(0);
    EXPECT_TRUE(b.rows("select topicid from e_Topic where evernoteid is not null").contains(notebookOfA))
        << "B adopted A's notebook";
    ASSERT_EQ(openBookWithItsNotes(b, title).toStdString(), "");
    ASSERT_EQ(vltest::writeComment(b, "Comment from B", "Comment from A", "b-shows-a").toStdString(), "");
    ASSERT_TRUE(b.waitForRows(sent.arg("Comment from B"), one, 30000));
    ASSERT_TRUE(b.waitForRows(
        QStringLiteral("select count(*) from e_Topic where syncdirty = 1 and evernoteid is not null"),
        [](const QStringList &rows) { return rows.value(0) == QLatin1String("0"); }, 90000))
        << "B's pass sends the change";
    b.kill();

    // A shows B's change, changes it once more and is killed right after.
    ASSERT_EQ(vltest::startWithNote(a, "Comment from B", title).toStdString(), "");
    ASSERT_EQ(
        vltest::writeComment(a, "Written before a kill", "Comment from B", "a-shows-b").toStdString(), "");
    a.kill();
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    ASSERT_TRUE(a.waitForRows(
        QStringLiteral("select count(*) from e_Topic where syncdirty = 1 and evernoteid is not null"),
        [](const QStringList &rows) { return rows.value(0) == QLatin1String("0"); }, 90000))
        << "A's pass finishes after the restart";
    a.kill();

    // B receives it and shows it on its note line.
    ASSERT_TRUE(b.start()) << b.failure().toStdString();
    ASSERT_TRUE(b.waitForRows(vltest::noteWith("Written before a kill"), one, 90000))
        << b.rows("select notetitle from e_BookNote").join(',').toStdString();
    ASSERT_EQ(openBookWithItsNotes(b, title).toStdString(), "");
    Screen s;
    EXPECT_TRUE(b.waitForScreen(
        [](const Screen &x) { return vltest::noteLineHas(x, "Written before a kill"); }, 30000, &s))
        << s.describe().toStdString();
    b.shot("b-shows-what-a-wrote-before-its-kill");
    qunsetenv("VL_NOTESERVICE_HOST");
}
