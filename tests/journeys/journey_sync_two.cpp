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
    ASSERT_EQ(vltest::writeComment(a, "Comment from A").toStdString(), "");
    ASSERT_TRUE(waitForServer(server, "Comment from A")) << "uploaded half a second after the save";
    a.kill();

    // B shows it on its note line and holds it in its store.
    ASSERT_EQ(vltest::startWithNote(b, "Comment from A", kSharedBook).toStdString(), "");
    EXPECT_EQ(b.rows("select count(*) from e_Topic where historydate is null and localbookmd5 is not null")
                  .value(0),
        a.rows("select count(*) from e_Topic where historydate is null and localbookmd5 is not null")
            .value(0))
        << "the same notebooks show on both";
    ASSERT_EQ(vltest::writeComment(b, "Comment from B", "Comment from A", "b-shows-a").toStdString(), "");
    ASSERT_TRUE(waitForServer(server, "Comment from B"));
    b.kill();

    // A shows B's change, then changes it once more and is killed right after.
    ASSERT_EQ(vltest::startWithNote(a, "Comment from B", kSharedBook).toStdString(), "");
    ASSERT_EQ(
        vltest::writeComment(a, "Written before a kill", "Comment from B", "a-shows-b").toStdString(), "");
    a.kill();
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    EXPECT_TRUE(waitForServer(server, "Written before a kill")) << "delivered after the restart";
    EXPECT_EQ(a.rows(vltest::noteWith("Written before a kill")).value(0), "1");
}
