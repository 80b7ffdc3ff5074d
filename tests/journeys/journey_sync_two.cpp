// Two computers of one account, one after the other on this display, each with its own profile,
// over a CouchDB-compatible server on loopback and one keyring on a private bus. A highlights a
// passage and comments it; B, started on the same book, shows the comment on its note line and
// in its store; B changes the comment and A shows the change at its next start. A change that A
// makes right before a SIGKILL reaches the server after A starts again.
#include "journeys/CloudSteps.h"
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/CouchServer.h"
#include "support/SecretStore.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kSharedBook = QStringLiteral("Shared Field Notes");

// Whether a document of the user's database on the server holds `text` in one of its values (bytes
// values, such as a note's comment list, read from their base64 form).
bool serverHolds(const vltest::CouchServer &server, const QString &text)
{
    const QString database = "userdb-" + QString::fromLatin1(QByteArray(vltest::CouchServer::kAdmin).toHex());
    QProcess curl;
    curl.start("curl",
        { "-s", "-u", QString("%1:%2").arg(vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword),
            server.url().toString() + "/" + database + "/_all_docs?include_docs=true" });
    if (!curl.waitForFinished(20000))
        return false;
    const QJsonArray rows
        = QJsonDocument::fromJson(curl.readAllStandardOutput()).object().value("rows").toArray();
    for (const QJsonValue &row : rows) {
        const QJsonObject values = row.toObject().value("doc").toObject().value("values").toObject();
        for (const QJsonValue &value : values) {
            const QByteArray bytes = value.isObject()
                ? QByteArray::fromBase64(value.toObject().value("$bytes").toString().toLatin1())
                : value.toString().toUtf8();
            if (bytes.contains(text.toUtf8()))
                return true;
        }
    }
    return false;
}

bool waitForServer(const vltest::CouchServer &server, const QString &text)
{
    return vltest::waitUntil([&] { return serverHolds(server, text); }, 90000);
}

// The query counting the notes whose title or comment is `words`.
QString noteWith(const QString &words)
{
    return QStringLiteral("select count(*) from e_BookNote where notetitle = '%1' or notes_text like '%%1%'")
        .arg(words);
}

// Whether a card on the note line (right of the page) shows `words`.
bool noteLineHas(const Screen &s, const QString &words)
{
    for (const Screen::Label &label : s.labelsContaining(words)) {
        if (label.rect.left() > vltest::readerArea(s).right() - 40)
            return true;
    }
    return false;
}

// Opens the note menu of the yellow passage among the page's lines and its Comment, which shows the
// note's card on the note line; when `shown` is given, waits for the card to show it and takes the
// shot `shot`. Then writes `text` over the comment. Empty when stored; otherwise what went wrong.
QString writeComment(Journey &j, const QString &text, const QString &shown = {}, const QString &shot = {})
{
    // A person looks at the page before clicking: the reader may still be settling.
    j.waitForQuiet();
    QRect passage;
    for (const QRect &line : vltest::scrollToText(j)) {
        if (vltest::yellowPixels(j.grab(), line) > line.width())
            passage = line;
    }
    if (passage.isEmpty())
        return QStringLiteral("no highlighted passage shows");
    j.click(passage.center());
    QVector<Screen::Label> menu = vltest::noteMenu(j);
    if (menu.isEmpty() && j.waitForQuiet()) {
        j.click(passage.center()); // the first click fell while the page was still moving
        menu = vltest::noteMenu(j);
    }
    if (menu.isEmpty())
        return QStringLiteral("no note menu: ") + j.screen().describe();
    j.click(menu.at(vltest::kNoteMenuComment).rect.center());
    const QRect done = j.waitForLabel(QStringLiteral("Done"));
    if (done.isEmpty() || !j.waitForQuiet())
        return QStringLiteral("the comment did not open: ") + j.screen().describe();
    Screen s;
    if (!shown.isEmpty()) {
        if (!j.waitForScreen([&](const Screen &now) { return noteLineHas(now, shown); }, 30000, &s))
            return QStringLiteral("the note line does not show the comment: ") + s.describe();
        j.shot(shot);
    }
    j.key("ctrl+a");
    j.type(text);
    j.click(done.center());
    if (!j.waitForRows(
            noteWith(text), [](const QStringList &rows) { return rows.value(0) == QLatin1String("1"); }))
        return QStringLiteral("the comment is not stored");
    return {};
}

// Starts a computer that was signed in before and opens the book once its store holds `words`.
QString startWith(Journey &j, const QString &words)
{
    if (!j.start())
        return QStringLiteral("the application did not start: ") + j.failure();
    if (!j.waitForRows(
            noteWith(words), [](const QStringList &rows) { return rows.value(0) == QLatin1String("1"); },
            90000))
        return QStringLiteral("the note did not arrive: ")
            + j.rows("select notetitle from e_BookNote").join(',');
    if (!vltest::reopenBook(j, kSharedBook))
        return QStringLiteral("the book did not open: ") + j.screen().describe();
    return {};
}

} // namespace

TEST(Journey, SyncTwoComputersShareACommentBothWays)
{
    vltest::CouchServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    Journey a("sync_two_a");
    Journey b("sync_two_b");
    vltest::SecretStore secrets(a.profile());
    ASSERT_TRUE(secrets.ready()) << secrets.error().toStdString();
    const QString address = server.url().toString();
    const vltest::JourneyBookSpec book { .title = kSharedBook, .pages = 3 };
    ASSERT_TRUE(a.addBook("Shared Field Notes.pdf", vltest::journeyBook(book)));
    ASSERT_TRUE(b.addBook("Shared Field Notes.pdf", vltest::journeyBook(book)));
    ASSERT_TRUE(a.profile().seedDefaults(vltest::AppRun::promptsSeen({ { "corvane_useicloudsync", true } })));
    // B is the same user on another computer: the account is known, its password in the keyring.
    ASSERT_TRUE(b.profile().seedDefaults(vltest::AppRun::promptsSeen({ { "corvane_useicloudsync", true },
        { "corvane_cloudserver", address }, { "corvane_clouduser", vltest::CouchServer::kAdmin } })));

    // A signs in, highlights a passage and comments it.
    Screen s;
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    ASSERT_TRUE(vltest::openCloudPane(a, &s)) << s.describe().toStdString();
    vltest::signIn(a, s, address, vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword);
    ASSERT_TRUE(
        a.waitForScreen([](const Screen &shown) { return shown.shows("Database synced"); }, 60000, &s))
        << s.describe().toStdString();
    a.key("Escape");
    ASSERT_TRUE(vltest::openBookFromCover(a, kSharedBook)) << a.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(a);
    ASSERT_GE(lines.size(), 3);
    ASSERT_TRUE(vltest::highlightLine(a, lines.at(1), 1));
    a.key("Escape");
    ASSERT_EQ(writeComment(a, "Comment from A").toStdString(), "");
    ASSERT_TRUE(waitForServer(server, "Comment from A")) << "uploaded half a second after the save";
    a.kill();

    // B shows it on its note line and holds it in its store.
    ASSERT_EQ(startWith(b, "Comment from A").toStdString(), "");
    EXPECT_EQ(b.rows("select count(*) from e_Topic where historydate is null and localbookmd5 is not null")
                  .value(0),
        a.rows("select count(*) from e_Topic where historydate is null and localbookmd5 is not null")
            .value(0))
        << "the same notebooks show on both";
    ASSERT_EQ(writeComment(b, "Comment from B", "Comment from A", "b-shows-a").toStdString(), "");
    ASSERT_TRUE(waitForServer(server, "Comment from B"));
    b.kill();

    // A shows B's change, then changes it once more and is killed right after.
    ASSERT_EQ(startWith(a, "Comment from B").toStdString(), "");
    ASSERT_EQ(writeComment(a, "Written before a kill", "Comment from B", "a-shows-b").toStdString(), "");
    a.kill();
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    EXPECT_TRUE(waitForServer(server, "Written before a kill")) << "delivered after the restart";
    EXPECT_EQ(a.rows(noteWith("Written before a kill")).value(0), "1");
}
