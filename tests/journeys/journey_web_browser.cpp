// The in-app browser by mouse and keys, over pages of sites on this machine: More > Web Browser
// opens it over the reader pane; an address typed into its field with Return shows that page; a
// link followed and then Back bring the field along; a page behind a password asks for it (user,
// password, kept for the session) and shows; a bookmark added to it opens it again from the
// bookmark list; a site whose certificate nobody vouches for asks first and shows once the user
// goes on; Close takes the browser away and keeps its address.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/LoopbackSite.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <QVariantList>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Browsing Book");
const QColor kCover(40, 130, 90);
constexpr int kBarHeight = 40;

// The more button at the workspace bar's right end.
QPoint moreButton(const Screen &s)
{
    return QPoint(s.host.right() - 22, s.host.top() + kBarHeight / 2);
}

} // namespace

TEST(Journey, TheWebBrowserOpensPagesAsksForPasswordsAndCertificatesKeepsBookmarksAndCloses)
{
    vltest::LoopbackSite site;
    ASSERT_TRUE(site.start()) << site.failure().toStdString();
    const QString start = site.url(QStringLiteral("/second")).toString();
    QString front = site.url(QStringLiteral("/")).toString();

    Journey j("web-browser");
    ASSERT_TRUE(j.addBook(kTitle + QStringLiteral(".pdf"),
        vltest::journeyBook({ .title = kTitle, .pages = 3, .cover = kCover })));
    // The browser's first start address is one of the site's pages, so nothing leaves this machine.
    ASSERT_TRUE(j.profile().seedDefaults(
        vltest::AppRun::promptsSeen({ { QStringLiteral("corvane_downloadurl"), start } })));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // 1. More > Web Browser: the browser over the reader pane, on its start page.
    j.click(moreButton(j.screen()));
    const QRect row = j.waitForLabel(QStringLiteral("Web Browser"));
    ASSERT_FALSE(row.isEmpty()) << j.screen().describe().toStdString();
    j.click(row.center());
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.webText().contains(QStringLiteral("Second loopback page")) && shown.shows(start)
                && shown.shows(QStringLiteral("Close"));
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    for (const char *name : { "Go Back", "Go Forward", "Open in the Desktop's Browser", "Reload" })
        EXPECT_FALSE(s.namedControl(QString::fromLatin1(name)).isEmpty()) << "the picture button " << name;

    // 2. An address typed into the field with Return: that page shows and the field holds it.
    const QRect field = s.label(start);
    j.click(field.center());
    ASSERT_TRUE(j.waitForQuiet()) << "the field has the keyboard before its text is selected";
    j.key(QStringLiteral("ctrl+a"));
    j.type(front);
    j.key(QStringLiteral("Return"));
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.webText().contains(QStringLiteral("Loopback probe page")) && shown.shows(front);
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    const QImage typed = j.shot("typed-address");
    ASSERT_FALSE(typed.isNull());
    EXPECT_GT(vltest::darkPixels(typed, s.label(front)), 20) << "the field's address is drawn";
    EXPECT_GT(vltest::tintedPixels(typed, s.label(QStringLiteral("Close"))), 10)
        << "the bar's Close is drawn";
    EXPECT_GT(vltest::tintedPixels(typed, s.namedControl(QStringLiteral("Go Back"))), 5)
        << "the back arrow is drawn";

    // 3. A link: the next page, the field follows; Back: the first page and its address again.
    const QRect link = s.webItem(QStringLiteral("Second page"));
    ASSERT_FALSE(link.isEmpty()) << s.describe().toStdString();
    j.click(link.center());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.webText().contains(QStringLiteral("Second loopback page")) && shown.shows(start);
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.namedControl(QStringLiteral("Go Back")).center());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.webText().contains(QStringLiteral("Loopback probe page")) && shown.shows(front);
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("went-back");

    // 4. A page behind a password: the question, a user and a password typed, kept for this
    // session; the page shows.
    const QString auth = site.url(QStringLiteral("/auth")).toString();
    j.click(s.label(front).center());
    ASSERT_TRUE(j.waitForQuiet()) << "the field has the keyboard before its text is selected";
    j.key(QStringLiteral("ctrl+a"));
    j.type(auth);
    j.key(QStringLiteral("Return"));
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return shown.shows(QStringLiteral("Authentication Required"))
                && shown.shows(QStringLiteral("User Name")) && shown.shows(QStringLiteral("This Session"));
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    for (const char *text : { "Password", "Don't Save", "Permanently", "OK", "Cancel" })
        EXPECT_TRUE(s.shows(QString::fromLatin1(text))) << text;
    const QImage asked = j.shot("password-question");
    ASSERT_FALSE(asked.isNull());
    EXPECT_GT(vltest::darkPixels(asked, s.label(QStringLiteral("Authentication Required"))), 20)
        << "the question's title is drawn";
    const QRect password = s.label(QStringLiteral("Password"));
    j.click(s.label(QStringLiteral("User Name")).center());
    j.type(QStringLiteral("reader"));
    j.click(password.center());
    j.type(QStringLiteral("secret"));
    j.click(s.label(QStringLiteral("This Session")).center());
    j.click(s.label(QStringLiteral("OK")).center());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.webText().contains(QStringLiteral("Behind the password")) && shown.shows(auth)
                && !shown.shows(QStringLiteral("Authentication Required"));
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    EXPECT_FALSE(s.shows(QStringLiteral("secret"))) << "the password shows nowhere";

    // 5. Add Bookmark: the form holds the page's title and address; Save keeps it. Another page,
    // then the bookmark list: its row opens the page again (the password kept for the session).
    j.click(s.namedControl(QStringLiteral("Add Bookmark")).center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return shown.shows(QStringLiteral("Inside")) && shown.shows(QStringLiteral("Save"));
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("add-bookmark");
    j.click(s.label(QStringLiteral("Save")).center());
    QVariantList kept;
    ASSERT_TRUE(j.waitForScreen([&](const Screen &shown) {
        kept = j.profile().readDefaults().value(QStringLiteral("corvane_browserbookmarks")).toList();
        return !shown.shows(QStringLiteral("Save")) && kept.size() == 1;
    })) << "the bookmark is kept";
    EXPECT_EQ(kept.value(0).toMap().value(QStringLiteral("url")).toString(), auth);
    s = j.screen();
    j.click(s.label(auth).center());
    ASSERT_TRUE(j.waitForQuiet()) << "the field has the keyboard before its text is selected";
    j.key(QStringLiteral("ctrl+a"));
    j.type(start);
    j.key(QStringLiteral("Return"));
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return shown.webText().contains(QStringLiteral("Second loopback page")); },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.namedControl(QStringLiteral("Bookmarks")).center());
    const QRect bookmarkRow = j.waitForLabel(QStringLiteral("Inside"));
    ASSERT_FALSE(bookmarkRow.isEmpty()) << j.screen().describe().toStdString();
    j.shot("bookmarks");
    j.click(bookmarkRow.center());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            // The field shows the page's address once its load has ended (until then it may
            // still show the page before).
            return shown.webText().contains(QStringLiteral("Behind the password"))
                && !shown.shows(QStringLiteral("Authentication Required")) && shown.shows(auth);
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();

    // 6. A site whose certificate nobody vouches for: asked first, shown once the user goes on.
    vltest::LoopbackSite secure;
    ASSERT_TRUE(secure.start(vltest::LoopbackSite::Tls::SelfSigned)) << secure.failure().toStdString();
    const QString secureFront = secure.url(QStringLiteral("/")).toString();
    j.click(s.label(auth).center());
    ASSERT_TRUE(j.waitForQuiet()) << "the field has the keyboard before its text is selected";
    j.key(QStringLiteral("ctrl+a"));
    j.type(secureFront);
    j.key(QStringLiteral("Return"));
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows(QStringLiteral("Untrusted Certificate")); },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    EXPECT_FALSE(s.webText().contains(QStringLiteral("Loopback probe page"))) << "nothing of it shows before";
    const QImage untrusted = j.shot("untrusted-certificate");
    ASSERT_FALSE(untrusted.isNull());
    EXPECT_GT(vltest::darkPixels(untrusted, s.label(QStringLiteral("Untrusted Certificate"))), 20);
    j.click(s.label(QStringLiteral("Continue")).center());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.webText().contains(QStringLiteral("Loopback probe page"))
                && shown.shows(secureFront);
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("trusted-once-accepted");
    front = secureFront;

    // 7. Close: the browser goes, the reader shows again, and the address is kept as the next start.
    j.click(s.label(QStringLiteral("Close")).center());
    EXPECT_TRUE(j.waitForScreen([&](const Screen &shown) {
        return !shown.shows(QStringLiteral("Close")) && !shown.webText().contains(QStringLiteral("Loopback"));
    })) << j.screen().describe().toStdString();
    QString last;
    EXPECT_TRUE(j.waitForScreen([&](const Screen &) {
        last = j.profile().readDefaults().value(QStringLiteral("corvane_downloadurl")).toString();
        return last == front;
    })) << last.toStdString();
    j.shot("closed");
    j.kill();
}
