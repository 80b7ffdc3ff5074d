// The reader pane's menu and key commands on the running application: with a highlight's note
// shown, Edit > Copy Link puts the note's link on the desktop clipboard (read with xclip) and
// says "Link copied"; Ctrl+C copies the note itself with its rich text; Ctrl+= zooms the page
// in and Ctrl+- back out; the right arrow turns the page; Ctrl+I bookmarks the page, and a
// SIGKILL right after it loses nothing. A book just opened from its cover, its page never
// clicked, zooms by View > Zoom In's key, Actual Size's key and the View menu's items.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Key Notes");

// What `xclip -selection clipboard -o` prints, for the target `target` when one is given.
QString clipboard(const QString &target = {})
{
    QStringList args { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") };
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    QProcess process;
    process.start(QStringLiteral("xclip"), args);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Where the page's text starts at the left: the leftmost end of the lines of text the reader shows
// (lines wider than a note menu's row; -1 when none). Zooming in about the middle moves it left.
int textLeft(const QImage &shot, const QRect &area)
{
    int left = -1;
    for (const QRect &line : vltest::textLines(shot, area))
        if (line.width() > 200 && (left < 0 || line.left() < left))
            left = line.left();
    return left;
}

// The top of the first line of text the reader shows (-1 when none).
int firstLineTop(const QImage &shot, const QRect &area)
{
    const QVector<QRect> lines = vltest::textLines(shot, area);
    return lines.isEmpty() ? -1 : lines.first().top();
}

// Chooses `item` of the menu bar menu `menu` with the pointer.
bool chooseMenuItem(Journey &j, const QString &menu, const QString &item, Screen *last)
{
    if (!j.waitForScreen(
            [&](const Screen &s) { return !s.menuItem(menu).isEmpty(); }, Journey::kWaitMs, last))
        return false;
    j.click(last->menuItem(menu).center());
    if (!j.waitForScreen(
            [&](const Screen &s) { return !s.menuItem(item).isEmpty(); }, Journey::kWaitMs, last))
        return false;
    j.click(last->menuItem(item).center());
    return true;
}

} // namespace

TEST(Journey, ReaderKeysCopyTheNoteLinkZoomAndTurnThePage)
{
    Journey j("reader-keys");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QString noteid = j.rows(QStringLiteral("select noteid from e_BookNote")).value(0);
    ASSERT_FALSE(noteid.isEmpty());

    // The highlight clicked: its note is the one on show.
    const QRect passage = vltest::shownPassage(j);
    ASSERT_FALSE(passage.isEmpty()) << "the yellow passage shows";
    j.click(passage.center());
    ASSERT_FALSE(vltest::noteMenu(j).isEmpty()) << "the note's menu shows";

    // Edit > Copy Link: the note's link on the clipboard, and the pane says so.
    Screen s;
    ASSERT_TRUE(chooseMenuItem(j, QStringLiteral("Edit"), QStringLiteral("Copy Link"), &s))
        << s.describe().toStdString();
    const QString link = QStringLiteral("revuvivudivud://note/") + noteid;
    QString copied;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            copied = clipboard();
            return copied == link && shown.shows(QStringLiteral("Link copied"));
        },
        Journey::kWaitMs, &s))
        << "clipboard: " << copied.toStdString() << "; " << s.describe().toStdString();
    j.shot("link-copied");
    // The message goes after its two seconds.
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) {
        return !shown.shows(QStringLiteral("Link copied"));
    })) << "the message stays";

    // Ctrl+C: the note itself, with its rich text.
    j.key(QStringLiteral("ctrl+c"));
    QString targets;
    ASSERT_TRUE(j.waitForScreen([&](const Screen &) {
        targets = clipboard(QStringLiteral("TARGETS"));
        return targets.contains(QStringLiteral("text/html")) || targets.contains(QStringLiteral("text/rtf"));
    })) << "targets: "
        << targets.toStdString();
    EXPECT_NE(clipboard(), link) << "the note, not its link";

    // Ctrl+= zooms the page in about the middle: the text starts further left; Ctrl+- takes it back.
    // Copying said "Link copied" again: the message, in a row with the menu's pictures, would pass
    // for a line of text.
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) {
        return !shown.shows(QStringLiteral("Link copied"));
    })) << "the message stays";
    ASSERT_TRUE(j.waitForQuiet());
    const QRect area = vltest::readerArea(j.screen());
    ASSERT_FALSE(area.isEmpty());
    const int before = textLeft(j.shot("before-zoom"), area);
    ASSERT_GT(before, area.left() + 50) << "the page's text starts inside the reader";
    int zoomed = 0;
    j.key(QStringLiteral("ctrl+equal"));
    ASSERT_TRUE(vltest::waitForSteadyShot<int>(
        j, QStringLiteral("zoomed-in"), 2, [&](const QImage &shot) { return textLeft(shot, area); }, &zoomed,
        [&](const int &x) { return x >= 0 && x < before - 50; }))
        << "text from x " << before << " then " << zoomed;
    j.key(QStringLiteral("ctrl+minus"));
    int back = 0;
    ASSERT_TRUE(vltest::waitForSteadyShot<int>(
        j, QStringLiteral("zoomed-out"), 2, [&](const QImage &shot) { return textLeft(shot, area); }, &back,
        [&](const int &x) { return std::abs(x - before) <= 10; }))
        << "text from x " << before << " then " << back;

    // The right arrow turns the page: the text moves up.
    const int top = firstLineTop(j.shot("before-page"), area);
    j.key(QStringLiteral("Right"));
    int moved = top;
    ASSERT_TRUE(vltest::waitForSteadyShot<int>(
        j, QStringLiteral("paged"), 2, [&](const QImage &shot) { return firstLineTop(shot, area); }, &moved,
        [&](const int &t) { return t != top; }))
        << "first line at " << top << " then " << moved;

    // Ctrl+Z with the workspace's more menu open: the menu goes at once and the highlight is taken
    // back in the store; Ctrl+Shift+Z brings it back.
    const auto noteCount
        = [&j] { return j.rows(QStringLiteral("select count(*) from e_BookNote")).value(0).toInt(); };
    const int storedNotes = noteCount();
    ASSERT_GE(storedNotes, 1);
    const QRect host = j.screen().host;
    // The more button at the bar's right end; a first click may only close the note's menu.
    const QPoint more(host.right() - 22, host.top() + 22);
    j.click(more);
    if (j.waitForLabel(QStringLiteral("Go to Page"), 3000).isEmpty())
        j.click(more);
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("Go to Page")).isEmpty())
        << j.screen().describe().toStdString();
    j.shot("more-menu");
    j.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) {
        return !shown.shows(QStringLiteral("Go to Page"));
    })) << "the menu stays: "
        << j.screen().describe().toStdString();
    EXPECT_TRUE(j.waitForRows(QStringLiteral("select count(*) from e_BookNote"),
        [&](const QStringList &rows) { return rows.value(0).toInt() == storedNotes - 1; }))
        << "the highlight is undone";
    j.shot("undone");
    j.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(j.waitForRows(QStringLiteral("select count(*) from e_BookNote"),
        [&](const QStringList &rows) { return rows.value(0).toInt() == storedNotes; }))
        << "the highlight is back";

    // Ctrl+I bookmarks the page; killed right after, the bookmark is stored.
    const int notes = noteCount();
    j.key(QStringLiteral("ctrl+i"));
    ASSERT_TRUE(j.waitForRows(QStringLiteral("select count(*) from e_BookNote"),
        [&](const QStringList &rows) { return rows.value(0).toInt() == notes + 1; }))
        << "the bookmark is a note of the notebook";
    j.kill();
    EXPECT_EQ(j.rows(QStringLiteral("select count(*) from e_BookNote")).value(0).toInt(), notes + 1);
}

// The View menu's zoom on a book just opened: its page was never clicked (the wheel alone brought
// its text into view), and the keys of Zoom In and Actual Size act on it at once; the menu lists
// the three zoom items with their keys, and its Zoom In and Zoom Out act on the page too; the right
// arrow then turns the page, which was never clicked.
TEST(Journey, TheViewMenusZoomKeysActOnAPageNeverClicked)
{
    const QString title = QStringLiteral("Zoom Keys");
    Journey j("reader-zoom");
    ASSERT_TRUE(
        j.addBook(title + QStringLiteral(".pdf"), vltest::journeyBook({ .title = title, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, title)) << j.screen().describe().toStdString();
    ASSERT_GE(vltest::scrollToText(j).size(), 1) << "the wheel shows the page's text";
    ASSERT_TRUE(j.waitForQuiet());
    const QRect area = vltest::readerArea(j.screen());
    const int before = textLeft(j.shot("zoom-opened"), area);
    ASSERT_GT(before, area.left() + 50) << "the page's text starts inside the reader";

    // Ctrl+= at once: the page is larger, its text starts further left.
    j.key(QStringLiteral("ctrl+equal"));
    int zoomed = 0;
    ASSERT_TRUE(vltest::waitForSteadyShot<int>(
        j, QStringLiteral("zoom-in-by-key"), 2, [&](const QImage &shot) { return textLeft(shot, area); },
        &zoomed, [&](const int &x) { return x >= 0 && x < before - 50; }))
        << "text from x " << before << " then " << zoomed;
    // Actual Size (Ctrl+Shift+0): the page as it opened.
    j.key(QStringLiteral("ctrl+shift+0"));
    int actual = 0;
    ASSERT_TRUE(vltest::waitForSteadyShot<int>(
        j, QStringLiteral("zoom-actual-by-key"), 2, [&](const QImage &shot) { return textLeft(shot, area); },
        &actual, [&](const int &x) { return std::abs(x - before) <= 10; }))
        << "text from x " << before << " then " << actual;

    // The View menu: Zoom In, Zoom Out and Actual Size, enabled, with their keys.
    Screen s;
    ASSERT_TRUE(chooseMenuItem(j, QStringLiteral("View"), QStringLiteral("Zoom In"), &s))
        << s.describe().toStdString();
    bool listed = false;
    for (const Screen::Window &menu : s.menus()) {
        if (menu.item(QStringLiteral("Zoom In")).isEmpty())
            continue;
        listed = true;
        for (const char *item : { "Zoom In", "Zoom Out", "Actual Size" }) {
            EXPECT_FALSE(menu.item(QString::fromLatin1(item)).isEmpty()) << item;
            EXPECT_FALSE(menu.disabled.contains(QString::fromLatin1(item))) << item << " is enabled";
        }
    }
    EXPECT_TRUE(listed) << s.describe().toStdString();
    ASSERT_TRUE(vltest::waitForSteadyShot<int>(
        j, QStringLiteral("zoom-in-by-menu"), 2, [&](const QImage &shot) { return textLeft(shot, area); },
        &zoomed, [&](const int &x) { return x >= 0 && x < before - 50; }))
        << "text from x " << before << " then " << zoomed;
    ASSERT_TRUE(chooseMenuItem(j, QStringLiteral("View"), QStringLiteral("Zoom Out"), &s))
        << s.describe().toStdString();
    ASSERT_TRUE(vltest::waitForSteadyShot<int>(
        j, QStringLiteral("zoom-out-by-menu"), 2, [&](const QImage &shot) { return textLeft(shot, area); },
        &actual, [&](const int &x) { return std::abs(x - before) <= 10; }))
        << "text from x " << before << " then " << actual;

    // The right arrow turns the page, still never clicked: its first line moves up.
    const int top = firstLineTop(j.shot("zoom-before-arrow"), area);
    j.key(QStringLiteral("Right"));
    int moved = top;
    ASSERT_TRUE(vltest::waitForSteadyShot<int>(
        j, QStringLiteral("zoom-arrow-paged"), 2,
        [&](const QImage &shot) { return firstLineTop(shot, area); }, &moved,
        [&](const int &t) { return t != top; }))
        << "first line at " << top << " then " << moved;
}
