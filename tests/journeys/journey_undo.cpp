// Undo and redo from the keyboard: Ctrl+Z takes the last highlight off the page, the note line and
// the store, Ctrl+Shift+Z brings it back, and a SIGKILL right after the redo keeps it; after the
// restart Ctrl+Backspace deletes the note a click chose.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Study Guide");

// The cards the note line (right of the page) shows in the note's yellow.
int yellowCardsOnTheNoteLine(Journey &j)
{
    return int(vltest::yellowCards(j.grab(), vltest::noteLineColumn(j.screen())).size());
}

} // namespace

TEST(Journey, CtrlZUndoesTheLastHighlightAndCtrlShiftZBringsItBack)
{
    Journey j("undo");
    ASSERT_TRUE(j.addBook("Study Guide.pdf", vltest::journeyBook({ .title = kTitle, .pages = 6 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    // The note line opens first (from its tab at the window's edge): a highlight made while it is
    // open starts its card's comment editor half a second later, whatever else the user did.
    const QRect host = j.screen().host;
    j.click(QPoint(host.right() - 6, host.center().y()));
    ASSERT_FALSE(j.waitForLabel("W+").isEmpty()) << "the note line opens";
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_GE(lines.size(), 3) << "the reader shows lines of text";
    const QRect line = lines.at(1);
    // The page is looked at whole: bringing a note back turns the reader to it, which may move it.
    const QRect page = vltest::readerArea(j.screen());
    const auto yellow
        = [&](const QImage &shot) { return vltest::yellowPixels(shot, page) > line.width() * 2; };
    const auto plain
        = [&](const QImage &shot) { return vltest::yellowPixels(shot, page) < line.width() / 4; };

    // A highlight, shown on the page, stored, and on the note line with its comment editor; Done
    // leaves the card on the note line with nothing typed.
    ASSERT_TRUE(vltest::highlightLine(j, line, 1));
    ASSERT_TRUE(j.waitForShot("highlighted", yellow)) << "the passage is yellow";
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.shows("Done") && shown.menus().isEmpty() && yellowCardsOnTheNoteLine(j) == 1;
        },
        Journey::kWaitMs, &s))
        << "the card's comment editor opens on the note line in place of the note's menu: "
        << s.describe().toStdString();
    j.click(s.label("Done").center());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return !shown.shows("Done") && shown.menus().isEmpty() && yellowCardsOnTheNoteLine(j) == 1;
        },
        Journey::kWaitMs, &s))
        << "Done closes the editor and the card stays: " << s.describe().toStdString();
    const QRect column = vltest::noteLineColumn(s);
    EXPECT_TRUE(j.waitForShot("on-the-note-line", [&](const QImage &shot) {
        return vltest::yellowCards(shot, column).size() == 1 && j.screen().menus().isEmpty();
    })) << "the card is drawn in the note's colour, the menu gone";
    EXPECT_EQ(vltest::storedNotes(j), 1) << "closing the empty editor kept the note";

    // Ctrl+Z: gone from the store, the page and the note line.
    j.key("ctrl+z");
    EXPECT_EQ(vltest::storedNotesNow(j, 0), 0) << "the undone highlight left the store";
    EXPECT_TRUE(j.waitForShot("undone", plain)) << "and the page";
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &) { return yellowCardsOnTheNoteLine(j) == 0; }, Journey::kWaitMs, &s))
        << "and the note line: " << s.describe().toStdString();

    // Ctrl+Shift+Z: back on all three; a SIGKILL right after keeps it.
    j.key("ctrl+shift+z");
    EXPECT_EQ(vltest::storedNotesNow(j, 1), 1) << "redo stores it again";
    EXPECT_TRUE(j.waitForShot("redone", yellow)) << "and the page shows it";
    j.kill();
    ASSERT_EQ(vltest::storedNotes(j), 1) << "the redone highlight survived the kill";

    // After the restart the passage is still yellow; a click on it makes its note the one the
    // commands act on, and Ctrl+Backspace deletes it.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::reopenBook(j, kTitle));
    const QVector<QRect> again = vltest::scrollToText(j);
    QRect kept;
    for (const QRect &l : again) {
        if (vltest::yellowPixels(j.grab(), l) > l.width())
            kept = l;
    }
    ASSERT_FALSE(kept.isEmpty()) << "the highlight is yellow after the restart";
    j.click(kept.center());
    ASSERT_FALSE(vltest::noteMenu(j).isEmpty()) << "a click on the passage opens its note's menu";
    j.key("ctrl+BackSpace");
    EXPECT_EQ(vltest::storedNotesNow(j, 0), 0) << "Ctrl+Backspace deleted the note";
    EXPECT_TRUE(j.waitForShot("deleted", plain)) << "the page is plain again";
    EXPECT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }, Journey::kWaitMs, &s))
        << "the deleted note's menu is gone: " << s.describe().toStdString();
}
