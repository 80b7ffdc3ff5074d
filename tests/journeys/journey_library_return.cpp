// Back to the library from the reader: File > Library, its key Ctrl+Shift+L and the workspace's
// back button each bring the library back with the books, whose covers and bar take the first click
// once the page shows; the second book opens from there, and the first one reopens at the page it
// was left at.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kFirst = QStringLiteral("Garden Manual");
const QString kSecond = QStringLiteral("Kitchen Manual");
const QColor kFirstCover(30, 120, 200);
const QColor kSecondCover(200, 60, 30);
constexpr int kPages = 12;

bool showsCover(const Screen &s, const QString &title)
{
    return !vltest::gridCover(s, title).isEmpty();
}

// The page the reader's page slider stands at (its thumb), 0 when no page slider of the book shows.
int counterPage(const Screen &s)
{
    for (const Screen::Slider &slider : s.sliders) {
        if (slider.minimum == 1 && slider.maximum == kPages)
            return qRound(slider.value);
    }
    return 0;
}

} // namespace

TEST(Journey, BackToTheLibraryAndTheFirstBookReopensWhereItWasLeft)
{
    Journey j("library-return");
    ASSERT_TRUE(j.addBook("Garden Manual.pdf",
        vltest::journeyBook({ .title = kFirst, .pages = kPages, .cover = kFirstCover })));
    ASSERT_TRUE(j.addBook("Kitchen Manual.pdf",
        vltest::journeyBook({ .title = kSecond, .pages = kPages, .cover = kSecondCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return showsCover(shown, kFirst) && showsCover(shown, kSecond); }, 60000,
        &s))
        << s.describe().toStdString();

    // The first book opens from its cover: its blue cover page fills the reader.
    const QRect readerArea = s.host.adjusted(0, 60, 0, -60);
    ASSERT_TRUE(vltest::openBookFromCover(j, kFirst, kFirstCover)) << "the first book's cover page shows";

    // Read on a few pages with the wheel; the page slider tells the page.
    const QPoint middle = readerArea.center();
    int page = 0;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            page = counterPage(shown);
            if (page >= 4)
                return true;
            j.wheel(middle, 20, {}, 10);
            return false;
        },
        30000, &s))
        << s.describe().toStdString();
    j.shot("first-read-on");

    // File > Library: the library shows again, the reader is gone.
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.menuItem("File").isEmpty(); }, 10000, &s));
    j.click(s.menuItem("File").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.menuItem("Library").isEmpty(); }, 10000, &s))
        << s.describe().toStdString();
    j.shot("file-menu");
    j.click(s.menuItem("Library").center());
    const bool backHome = j.waitForScreen(
        [](const Screen &shown) { return showsCover(shown, kFirst) && showsCover(shown, kSecond); }, 30000,
        &s);
    ASSERT_TRUE(backHome) << "File > Library shows the library: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForShot(
        "library-from-menu",
        [&](const QImage &shot) { return vltest::pixelsOf(shot, readerArea, kFirstCover) < 20000; }, 20000))
        << "the reader no longer covers the library";

    // Over the library, Help > User Guide opens the user guide, which closes again.
    j.click(s.menuItem("Help").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !shown.menuItem("User Guide").isEmpty(); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.menuItem("User Guide").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows("User Guide") && shown.menus().isEmpty(); }, 20000, &s))
        << "Help > User Guide opens the user guide: " << s.describe().toStdString();
    j.shot("user-guide-from-bar");
    j.click(s.label("Close").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows("User Guide"); }, 20000, &s))
        << s.describe().toStdString();

    // The second book opens from the library with one click; the workspace's back button leaves it.
    ASSERT_TRUE(vltest::openBookFromCover(j, kSecond, kSecondCover)) << "the second book's cover page shows";
    const QRect back = j.waitForLabel("Library");
    ASSERT_FALSE(back.isEmpty()) << "the reader offers a way back to the library";
    j.click(back.center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return showsCover(shown, kFirst) && showsCover(shown, kSecond) && !shown.shows("Library");
        },
        30000, &s))
        << "the back button shows the library: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForShot(
        "library-from-button",
        [&](const QImage &shot) { return vltest::pixelsOf(shot, readerArea, kSecondCover) < 20000; }, 20000));

    // The first book reopens at the page it was left at; Ctrl+Shift+L leaves it.
    ASSERT_TRUE(vltest::clickCover(j, kFirst));
    ASSERT_TRUE(j.waitForScreen([&](const Screen &shown) { return counterPage(shown) == page; }, 30000, &s))
        << "reopened at page " << page << ": " << s.describe().toStdString();
    j.shot("first-reopened");

    // A passage turned yellow and its card opened from the note's menu: Ctrl+Shift+L leaves the
    // book with the card open and closes it, and quitting at once ends cleanly, with no warning.
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_FALSE(lines.isEmpty()) << "the reader shows lines of text";
    ASSERT_TRUE(vltest::highlightLine(j, lines.first(), 1));
    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    ASSERT_GT(menu.size(), vltest::kNoteMenuCard) << "the note's menu shows";
    j.click(menu.at(vltest::kNoteMenuCard).rect.center());
    ASSERT_FALSE(j.waitForLabel("Question").isEmpty())
        << "the card opens: " << j.screen().describe().toStdString();
    j.shot("card-open");
    j.key("ctrl+shift+l");
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return showsCover(shown, kFirst) && showsCover(shown, kSecond) && !shown.shows("Question");
        },
        30000, &s))
        << "Ctrl+Shift+L shows the library without the card: " << s.describe().toStdString();
    j.key("ctrl+q");
    ASSERT_TRUE(j.waitForExit(30000));
    EXPECT_FALSE(j.crashed()) << j.stderrText().toStdString();
    EXPECT_EQ(j.exitCode(), 0);
    EXPECT_FALSE(j.stderrText().contains("still not deleted")) << j.stderrText().toStdString();
}
