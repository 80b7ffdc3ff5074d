// Importing the notes another notebook keeps on the open book: a highlight puts a note in the
// book's notebook; Study > Notebooks of the Book makes a second notebook, which the library's
// cover then offers and opens. Its pane's import menu offers the other notebooks' notes on the
// book; the dialog lists the first notebook, its import button waits for a choice, and importing
// copies the note into the open notebook under a new id, marked for sync, kept after a kill.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

using vltest::booksPane;
using vltest::centreOf;
using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Heron Almanac");
const QColor kCover = vltest::JourneyBookSpec().cover;
const QString kSecond = QStringLiteral("Gathered notes");
const QString kDialogTitle = QStringLiteral("Import Notes from These Notebooks");
// The import button's place in the notebook pane's bottom bar (interface points from the pane's
// left and bottom edges).
constexpr int kImportButtonX = 225;
constexpr int kBottomBarMiddle = 20;
// The import dialog's width and its navigation bar's side margin.
constexpr int kDialogWidth = 440;
constexpr int kBarMargin = 8;

} // namespace

TEST(Journey, TheNotesAnotherNotebookKeepsOnTheBookImportIntoTheOpenNotebook)
{
    Journey j("notebook-import");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .cover = kCover });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QStringList own = j.rows("select topicid from e_Topic where localbookmd5 != ''");
    ASSERT_EQ(own.size(), 1);
    const QString first = own.first();
    const QString firstTitle = j.rows("select title from e_Topic where topicid = '" + first + "'").value(0);
    ASSERT_FALSE(firstTitle.isEmpty());
    const QStringList firstNotes = j.rows("select noteid from e_BookNote where topicid = '" + first + "'");
    ASSERT_EQ(firstNotes.size(), 1);

    // Study > Notebooks of the Book; New makes a second notebook of the book.
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.menuItem("Study").isEmpty(); }, Journey::kWaitMs, &s));
    j.click(s.menuItem("Study").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return !x.menuItem("Notebooks of the Book").isEmpty(); },
            Journey::kWaitMs, &s));
    j.click(s.menuItem("Notebooks of the Book").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return x.shows("New"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.label(QStringLiteral("New")).center());
    ASSERT_FALSE(j.waitForLabel("The title of the new notebook:").isEmpty())
        << j.screen().describe().toStdString();
    j.type(kSecond);
    s = j.screen();
    j.click(s.label(QStringLiteral("OK")).center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_Topic where title = '" + kSecond + "'",
        [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the new notebook is stored";
    const QString second = j.rows("select topicid from e_Topic where title = '" + kSecond + "'").value(0);
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return x.shows(kSecond); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return !x.shows("New"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();

    // The library's cover now offers both notebooks; the new one opens with the book.
    j.key("ctrl+shift+l");
    QImage grid;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !vltest::booksPaneLabel(x, kTitle).isEmpty(); }, 30000, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForShot(
        "grid",
        [&](const QImage &shot) {
            grid = shot;
            return vltest::pixelsOf(shot, booksPane(s), kCover) > 2000;
        },
        20000));
    ASSERT_TRUE(j.waitForQuiet());
    j.click(centreOf(grid, booksPane(s), kCover));
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return x.shows("Choose a notebook") && x.shows(kSecond); },
            Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(s.label(kSecond).center());
    ASSERT_TRUE(j.waitForRows("select currenttopicid from e_Book", [&](const QStringList &r) {
        return r == QStringList { second };
    })) << "the new notebook opens";
    ASSERT_FALSE(j.waitForLabel("Library").isEmpty()) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // View > Outline shows the new notebook alone; its import button opens the import menu.
    j.key("ctrl+6");
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Both") && x.shows("Outline"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.click(j.at(kImportButtonX, s.host.height() - kBottomBarMiddle));
    const QString itemText = QStringLiteral("Import Other Notebooks' Notes on ") + kTitle;
    const QRect item = j.waitForLabel(itemText);
    ASSERT_FALSE(item.isEmpty()) << "the import menu: " << j.screen().describe().toStdString();
    j.shot("menu");
    j.click(item.center());

    // The dialog lists the first notebook; its import button takes effect once it is chosen.
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &x) { return x.shows(kDialogTitle) && x.shows(firstTitle); }, Journey::kWaitMs, &s))
        << "the import dialog: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("dialog");
    const QRect close = s.label(QStringLiteral("Close"));
    ASSERT_FALSE(close.isEmpty()) << s.describe().toStdString();
    // The import button's picture at the right end of the dialog's bar, the row below the bar.
    QRect button;
    {
        const QImage shot = j.grab();
        const QRect strip(close.left() + 380, close.center().y() - 14, 38, 28);
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 180)
                    button = button.united(QRect(x, y, 1, 1));
    }
    ASSERT_TRUE(button.width() > 8 && button.height() > 8) << vltest::describeRect(button);
    const QPoint importButton = button.center();
    const QPoint row(close.left() + 8, close.center().y() + 58);
    j.click(importButton);
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_EQ(j.rows("select count(*) from e_BookNote where topicid = '" + second + "'"), QStringList { "0" })
        << "nothing is imported before a notebook is chosen";
    EXPECT_TRUE(j.screen().shows(kDialogTitle)) << "the dialog stays";
    const QImage unchosen = j.grab();
    j.click(row);
    const QRect mark(row - QPoint(12, 12), QSize(24, 24));
    EXPECT_TRUE(j.waitForShot("dialog-chosen", [&](const QImage &shot) {
        int changed = 0;
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                changed += shot.pixel(x, y) != unchosen.pixel(x, y);
        return changed > 60;
    })) << "the row shows chosen";
    ASSERT_TRUE(j.waitForQuiet(800));
    j.click(importButton);
    const QString copies = "select noteid from e_BookNote where topicid = '" + second + "'";
    ASSERT_TRUE(j.waitForRows(copies, [](const QStringList &r) { return r.size() == 1; }))
        << "the note is copied into the open notebook";
    EXPECT_TRUE(j.waitForScreen([](const Screen &x) { return !x.shows(kDialogTitle); }))
        << "the dialog closes: " << j.screen().describe().toStdString();
    // The open notebook's outline lists the copy beside the page.
    EXPECT_TRUE(j.waitForScreen([](const Screen &x) {
        for (const Screen::Label &label : x.labelsContaining(QStringLiteral("Page 2 starts with a quiet")))
            if (label.rect.center().x() < x.host.center().x())
                return true;
        return false;
    })) << "the outline lists the copy: "
        << j.screen().describe().toStdString();
    j.shot("imported");
    j.kill();

    const QStringList copied = j.rows(copies);
    ASSERT_EQ(copied.size(), 1) << "the copy survives a kill right after the import";
    EXPECT_NE(copied.first(), firstNotes.first()) << "the copy has an id of its own";
    EXPECT_EQ(j.rows("select highlight_text from e_BookNote where noteid = '" + copied.first() + "'"),
        j.rows("select highlight_text from e_BookNote where noteid = '" + firstNotes.first() + "'"))
        << "the copy holds the passage";
    EXPECT_EQ(j.rows("select noteid from e_BookNote where topicid = '" + first + "'"), firstNotes)
        << "the first notebook keeps its note";
    EXPECT_EQ(j.rows("select syncdirty from e_Topic where topicid = '" + second + "'"), QStringList { "1" })
        << "the receiving notebook is marked for sync";
    EXPECT_EQ(j.rows("pragma integrity_check"), QStringList { "ok" });
}
