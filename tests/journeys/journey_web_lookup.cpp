// A web look-up by mouse: a line of a PDF ("Quiet C++ lamps") is selected with a drag, the
// selection menu's look-up item shows the services at the selection, the Google row opens the
// in-app browser on the search page of those words (the services' hosts point at a listener on
// this machine), the user is told the page opens, and the address the browser loaded is kept as
// the browser's next start address when the workspace goes back to the library. A "+" inside a
// word goes out as %2B, so the service reads "C++".
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Web Look Up");

// The address a Google look-up of `words` goes to on `base`.
QString googleAddress(const QString &base, const QString &encodedWords)
{
    return base + QStringLiteral("/google/search?q=") + encodedWords;
}

// The last WebDownload the application posted ({url, mode}); empty when none.
QJsonObject lastWebDownload(const Journey &j)
{
    QJsonObject last;
    for (const QJsonObject &line : j.trace())
        if (line.value("name").toString() == QLatin1String("WebDownload"))
            last = line.value("info").toObject();
    return last;
}

} // namespace

TEST(Journey, AWordSelectedInAPdfIsLookedUpOnTheWebWithItsPlusSignsKept)
{
    // Every service lives on this machine for the journey.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort());
    QVariantMap hosts;
    for (const char *service : { "google", "translate", "translatecn", "quora", "zhihu", "bing", "bingcn" })
        hosts.insert(QString::fromLatin1(service), base + QLatin1Char('/') + QString::fromLatin1(service));
    hosts.insert(QStringLiteral("wiki"),
        QStringLiteral("http://%1.localhost:") + QString::number(listener.serverPort()));

    Journey j("web-lookup");
    vltest::JourneyBookSpec book { .title = kTitle, .pages = 3 };
    book.lines = { "Quiet C++ lamps", "Another line of plain words here." };
    ASSERT_TRUE(j.addBook(kTitle + QStringLiteral(".pdf"), vltest::journeyBook(book)));
    ASSERT_TRUE(j.profile().seedDefaults(
        vltest::AppRun::promptsSeen({ { QStringLiteral("corvane_researchhosts"), hosts } })));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(j, 2);
    ASSERT_GE(lines.size(), 2) << "the page's lines show";
    ASSERT_TRUE(j.waitForQuiet());

    // 1. The first line selected with the mouse: the selection menu; its last item looks it up.
    const QRect line = lines.at(0);
    j.drag(QPoint(line.left() + 1, line.center().y()), QPoint(line.right() - 1, line.center().y()));
    Screen s;
    const QVector<Screen::Label> items = vltest::selectionMenu(j, &s);
    ASSERT_FALSE(items.isEmpty()) << "the selection menu shows: " << s.describe().toStdString();
    j.click(items.last().rect.center());

    // 2. The services at the selection, by name; the Google row chosen.
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return !shown.menuItem("Google").isEmpty() && !shown.menuItem("Quora").isEmpty()
                && !shown.menuItem("Wiki").isEmpty();
        },
        Journey::kWaitMs, &s))
        << "the services menu shows: " << s.describe().toStdString();
    for (const char *row : { "Wiki", "Google", "Bing", "Quora", "Images", "Translate" })
        EXPECT_FALSE(s.menuItem(QString::fromUtf8(row)).isEmpty()) << row;
    const QImage menuShot = j.shot("services");
    ASSERT_FALSE(menuShot.isNull());
    EXPECT_GT(vltest::darkPixels(menuShot, s.menuItem("Google")), 20) << "the row's word is drawn";
    j.click(s.menuItem("Google").center());

    // 3. The browser opens on the search page of the line's words; the user is told.
    const QString expected = googleAddress(base, QStringLiteral("Quiet+C%2B%2B+lamps"));
    ASSERT_TRUE(j.waitForTrace("WebDownload")) << j.screen().describe().toStdString();
    const QJsonObject asked = lastWebDownload(j);
    EXPECT_EQ(asked.value("url").toString(), expected);
    EXPECT_EQ(asked.value("mode").toInt(), 2) << "beside the document, in the note line's column";
    const QUrl address(asked.value("url").toString());
    // As a service reads a form value: "+" a space, then the escapes.
    const QString value = QUrlQuery(address).queryItemValue("q", QUrl::FullyEncoded).replace('+', ' ');
    EXPECT_EQ(QUrl::fromPercentEncoding(value.toUtf8()), "Quiet C++ lamps")
        << "the service reads the words as selected";
    // The message shows for a moment over the workspace.
    const QRect told = j.waitForLabel(QStringLiteral("Opening the page…"));
    ASSERT_FALSE(told.isEmpty()) << j.screen().describe().toStdString();
    EXPECT_TRUE(j.waitForShot(
        "browser-opened", [&](const QImage &shot) { return vltest::darkPixels(shot, told) > 20; }, 3000))
        << "the message is drawn";
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menuItem("Google").isEmpty(); }))
        << "the services menu closed";

    // 4. Back to the library: the browser closes and keeps the address it loaded as the next
    // start address, on disk.
    const QRect library = j.waitForLabel(QStringLiteral("Library"));
    ASSERT_FALSE(library.isEmpty()) << j.screen().describe().toStdString();
    j.click(library.center());
    QString kept;
    const bool stored = j.waitForScreen([&](const Screen &) {
        kept = j.profile().readDefaults().value(QStringLiteral("corvane_downloadurl")).toString();
        return !kept.isEmpty();
    });
    j.kill();
    ASSERT_TRUE(stored) << "the browser's address is kept";
    EXPECT_EQ(QUrl(kept).toString(QUrl::FullyEncoded), expected);
}
