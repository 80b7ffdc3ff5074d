// The notebook pane's keys: a highlight, View > Outline (Ctrl+6), Ctrl+T makes a second card at
// the end, whose row stays the current one: Tab puts it under the first (stored at once, read back with
// sqlite3), Shift+Tab takes it out again; Ctrl+A enters the multi-edit mode with every row selected
// and Escape leaves it; Up, Down and Tab again, a SIGKILL right after it, and the tree is still stored on the
// next start. In both views, Ctrl+A selects the same note in the outline and on the map.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Field Notes");
const QString kFirstRow = QStringLiteral("Page 2 starts with a quiet sentence about");
const QString kSecondTitle = QStringLiteral("Lamp notes");

// Pixels of a clear blue (selection marks of the map, selected rows of the outline) in `area`.
int bluePixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            if (c.blue() > 180 && c.red() < 140 && c.blue() - c.green() > 40)
                ++n;
        }
    return n;
}

} // namespace

TEST(Journey, TheOutlineTakesItsKeysThroughTheNotebookPane)
{
    Journey j("notebook-keys");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // View > Outline: the highlight's row.
    Screen s;
    ASSERT_TRUE(vltest::showOutlineWithRow(j, kFirstRow, &s))
        << "the outline lists the note: " << s.describe().toStdString();

    // Ctrl+T: a new card at the end of the outline, its title typed at once.
    j.key("ctrl+t");
    ASSERT_TRUE(j.waitForRows(QStringLiteral("select count(*) from e_BookNote"), [](const QStringList &r) {
        return r == QStringList { "2" };
    })) << "the new card is stored";
    ASSERT_TRUE(j.waitForQuiet()); // its title editor opens
    j.type(kSecondTitle);
    const QPoint belowRows(s.host.center().x(), s.label(kFirstRow).bottom() + 400);
    j.click(belowRows); // a click on the outline below its rows ends the title's editing
    ASSERT_TRUE(j.waitForRows(QStringLiteral("select notetitle from e_BookNote where notetitle <> ''"),
        [](const QStringList &r) { return r == QStringList { kSecondTitle }; }))
        << j.rows(QStringLiteral("select notetitle from e_BookNote")).join(';').toStdString();
    const QStringList ids
        = j.rows(QStringLiteral("select noteid from e_BookNote order by notetitle = '%1'").arg(kSecondTitle));
    ASSERT_EQ(ids.size(), 2) << "the highlight's note, then the new card";
    const QString childOfFirst
        = QStringLiteral("select mindlinks from e_BookNote where noteid = '%1'").arg(ids.at(0));
    const QString roots = QStringLiteral("select mindlinks from e_Topic where mindlinks <> ''");
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.shows(kSecondTitle); }, Journey::kWaitMs, &s))
        << "the outline lists both notes: " << s.describe().toStdString();
    const int flushLeft = s.label(kSecondTitle).left();
    j.shot("rows");

    // The new card's row stays the current one; Tab puts its note under the first.
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Tab");
    ASSERT_TRUE(j.waitForRows(childOfFirst, [&](const QStringList &r) {
        return r == QStringList { ids.at(1) };
    })) << j.rows("select noteid, notetitle, mindlinks from e_BookNote").join(';').toStdString();
    EXPECT_EQ(j.rows(roots), QStringList { ids.at(0) }) << "one root left";
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.label(kSecondTitle).left() > flushLeft + 5; },
            Journey::kWaitMs, &s))
        << "the row moved right: " << s.describe().toStdString();
    j.shot("indented");

    // Shift+Tab: back to a root after the first.
    j.key("shift+Tab");
    ASSERT_TRUE(j.waitForRows(childOfFirst, [](const QStringList &r) { return r.join(QString()).isEmpty(); }))
        << j.rows(childOfFirst).join(';').toStdString();
    EXPECT_EQ(j.rows(roots), QStringList { ids.join('|') });

    // Ctrl+A: the multi-edit mode, every row selected; the edit button offers the way back.
    j.key("ctrl+a");
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Done"); }, Journey::kWaitMs, &s))
        << "the mode's button reads Done: " << s.describe().toStdString();
    const QRect checkColumn(s.host.left(), s.label(kFirstRow).top() - 30, 60, 200);
    EXPECT_TRUE(j.waitForShot("all-selected", [&](const QImage &shot) {
        return bluePixels(shot, checkColumn) > 40;
    })) << "both rows are ticked";
    j.key("Escape");
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !shown.shows("Done") && shown.shows("Select"); },
            Journey::kWaitMs, &s))
        << "Escape left the mode: " << s.describe().toStdString();

    // Up to the first row and Down to the second, Tab once more, then a crash right after it: the
    // tree is stored.
    j.key("Up");
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Down");
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Tab");
    ASSERT_TRUE(j.waitForRows(childOfFirst, [&](const QStringList &r) {
        return r == QStringList { ids.at(1) };
    })) << j.rows(childOfFirst).join(';').toStdString();
    j.kill();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    EXPECT_EQ(j.rows(childOfFirst), QStringList { ids.at(1) });
    EXPECT_EQ(j.rows(roots), QStringList { ids.at(0) });
}

TEST(Journey, SelectAllInBothViewsSelectsTheSameNotesInTheOutlineAndTheMap)
{
    Journey j("notebook-select-all");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // View > Hybrid: the outline on the left, the map on the right.
    j.key("ctrl+8");
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.shows(kFirstRow) && shown.shows("Select"); },
            Journey::kWaitMs, &s))
        << "both views and the edit button: " << s.describe().toStdString();
    const QRect host = s.host;
    const int top = s.label(kFirstRow).top() - 40;
    const QRect outlineHalf(host.left(), top, host.width() / 2 - 4, host.bottom() - 80 - top);
    const QRect mapHalf(host.center().x() + 4, top, host.width() / 2 - 8, host.bottom() - 80 - top);
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("both");
    const QImage before = j.grab();
    const int mapBlueBefore = bluePixels(before, mapHalf);
    const int outlineBlueBefore = bluePixels(before, outlineHalf);

    // The edit button, then Ctrl+A: every row selected, and the same note selected on the map.
    j.click(s.label("Select").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Done"); }, Journey::kWaitMs, &s))
        << "the mode's button reads Done: " << s.describe().toStdString();
    j.key("ctrl+a");
    EXPECT_TRUE(j.waitForShot("selected", [&](const QImage &shot) {
        return bluePixels(shot, mapHalf) > mapBlueBefore + 100
            && bluePixels(shot, outlineHalf) > outlineBlueBefore + 40;
    })) << "the row and the node show as selected";

    // Collapse all by key (Ctrl+Meta+0), then Escape leaves the mode.
    j.key("ctrl+super+0");
    j.key("Escape");
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Select"); }, Journey::kWaitMs, &s))
        << "Escape left the mode: " << s.describe().toStdString();
}
