// The mind map edited where it is drawn: a highlight made in a book, View > Mind Map (Ctrl+7)
// shows the notebook as its map; a click selects the note's node, framed in blue with its resize
// handle over the lower right corner, and the handle dragged to the right widens the node and
// stores its size. A double click on its title opens the text editor over the node at the node's
// size on screen, and the typed title is stored when Return is pressed. A double click on the empty map makes
// a new note there with its title editor open. The process is then killed at once: both titles and the size
// survive, and the map shows both nodes with their titles once the book is opened again. The new note is
// dragged onto the renamed one, floating under the pointer on the way with the tooltip "Add as child", and
// becomes its child; killed right after, the map shows it beside its new parent on the next start, and its
// menu then deletes it.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>
#include <utility>

using vltest::Journey;
using vltest::mapArea;
using vltest::Screen;
using vltest::whiteBox;
using vltest::yellowBox;

namespace {

const QString kTitle = QStringLiteral("Field Notes");
// The width of a node whose size the user never set, in map points.
constexpr double kUnsizedNodeWidth = 500;

} // namespace

TEST(Journey, TheMindMapRetitlesANodeInPlaceAndMakesANoteByDoubleClick)
{
    Journey j("mindmap");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QString noteid = j.rows("select noteid from e_BookNote").value(0);
    ASSERT_FALSE(noteid.isEmpty());

    // View > Mind Map: the notebook alone as its map, the note's node in its yellow.
    Screen s;
    QRect area;
    QRect node;
    const QString mapShown = vltest::showMapWithItsNode(j, QStringLiteral("map"), &s, &area, &node);
    ASSERT_TRUE(mapShown.isEmpty()) << mapShown.toStdString();

    // A click selects the node; its menu opens beside it, and a click elsewhere closes it.
    const QPoint title(node.center().x(), node.top() + std::max(6, node.height() / 12));
    j.click(title);
    Screen menuShown;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return !shown.menus().isEmpty() && !shown.menus().first().items.isEmpty();
        },
        Journey::kWaitMs, &menuShown))
        << "the node's menu: " << j.screen().describe().toStdString();
    // Its first item is a picture (the card), drawn dark enough to show on the light menu.
    const QRect firstItem = menuShown.menus().first().items.first().rect;
    // The selected node's mark: a blue frame, and the resize handle over its lower right corner,
    // reaching past it.
    const QColor markBlue(0, 122, 255);
    const QRect pastCorner(node.bottomRight() + QPoint(3, 3), QSize(16, 16));
    EXPECT_TRUE(j.waitForShot("selected", [&](const QImage &shot) {
        return vltest::pixelsOf(shot, pastCorner, markBlue) > 8
            && vltest::pixelsOf(shot, QRect(node.left() - 3, node.center().y(), 6, 20), markBlue) > 0
            && vltest::darkPixels(shot, firstItem) > 20;
    })) << "the handle past the node's corner, the frame on its left side and the menu's first picture";
    j.click(QPoint(area.left() + 30, area.top() + 30));
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }))
        << j.screen().describe().toStdString();
    // The node stays selected; its handle dragged to the right widens it, and its size is stored.
    ASSERT_TRUE(j.waitForQuiet());
    const QPoint grip
        = vltest::centreOf(j.grab(), QRect(node.bottomRight() - QPoint(6, 6), QSize(24, 24)), markBlue);
    ASSERT_FALSE(grip.isNull()) << "the handle still shows once the menu has closed";
    j.dragTo(grip, grip + QPoint(160, 0));
    j.release();
    const QString sized
        = "select count(*) from e_BookNote where mindpos is not null and noteid = '" + noteid + "'";
    ASSERT_TRUE(j.waitForRows(sized, [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the new size is stored";
    QRect widened;
    EXPECT_TRUE(j.waitForShot("widened",
        [&](const QImage &shot) {
            widened = yellowBox(shot, area);
            return widened.width() > node.width() + 80 && qAbs(widened.left() - node.left()) < 8;
        }))
        << "the node grew to the right: " << vltest::describeRect(widened);
    // The stored size is the one drawn: the width in map points at the zoom the node showed at
    // (an unsized node is 500 points wide), and the text scale a sideways drag leaves at 1.
    const QString storedSize = j.rows("select mindpos from e_BookNote where noteid = '" + noteid + "'")
                                   .value(0)
                                   .section(QStringLiteral(";;;"), 1, 1);
    const QStringList widthAndScale = storedSize.split(',');
    ASSERT_EQ(widthAndScale.size(), 2) << "a width and a text scale: " << storedSize.toStdString();
    const double storedWidth = widthAndScale[0].toDouble();
    const double drawnWidth = kUnsizedNodeWidth * widened.width() / node.width();
    EXPECT_NEAR(storedWidth, drawnWidth, drawnWidth * 0.06) << storedSize.toStdString();
    EXPECT_NEAR(widthAndScale[1].toDouble(), 1.0, 0.02) << storedSize.toStdString();

    // A double click on the title strip (its three dots: no title yet) edits the title over it.
    ASSERT_TRUE(j.waitForQuiet());
    const QImage before = j.grab();
    j.doubleClick(title);
    ASSERT_TRUE(j.waitForShot("editing", [&](const QImage &shot) {
        // The editor's box covers the title strip in a colour of its own.
        int changed = 0;
        for (int x = node.left() + 10; x < node.right() - 10; x += 4)
            changed += shot.pixel(x, title.y()) != before.pixel(x, title.y());
        return changed > (node.width() - 20) / 8;
    })) << "the editor shows over the node";
    ASSERT_TRUE(j.waitForQuiet(1000)) << "the editor takes keys half a second after it shows";
    j.type("Renamed in place");
    j.key("Return");
    ASSERT_TRUE(j.waitForRows("select notetitle from e_BookNote where noteid = '" + noteid + "'",
        [](const QStringList &r) { return r == QStringList { "Renamed in place" }; }))
        << "the title is stored";

    // A double click on the empty map makes a note there, its title editor open at once.
    const QPoint empty(area.left() + 60, area.bottom() - 260);
    j.doubleClick(empty);
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote", [](const QStringList &r) {
        return r == QStringList { "2" };
    })) << "a second note";
    ASSERT_TRUE(j.waitForQuiet(1000));
    j.shot("new-note");
    j.type("Second thought");
    j.key("Return");
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notetitle = 'Second thought'",
        [](const QStringList &r) { return r == QStringList { "1" }; }));
    j.kill();
    EXPECT_EQ(j.rows("select notetitle from e_BookNote order by notetitle"),
        (QStringList { "Renamed in place", "Second thought" }))
        << "both titles survive a kill right after the edit";
    EXPECT_EQ(j.rows(sized), QStringList { "1" }) << "the widened size survives the kill";

    // After a new start the book's cover opens its notebook as it was left; its Mind Map
    // segment shows both nodes with their titles.
    const QString restarted = vltest::restartOnMindMap(j, kTitle, &s);
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    QRect shown;
    QRect white;
    ASSERT_TRUE(j.waitForShot("both-titled", [&](const QImage &shot) {
        // The renamed note's node in its yellow, the new note's in white, and text drawn on the map.
        shown = yellowBox(shot, mapArea(s));
        // (Leaving out the zoom button's white disc at the bottom right.)
        white = whiteBox(shot, mapArea(s).adjusted(0, 0, -120, -80));
        return shown.width() > 100 && shown.height() > 100 && white.width() > 100
            && vltest::darkPixels(shot, mapArea(s)) > 400;
    })) << "the map shows the nodes";
    ASSERT_TRUE(j.waitForQuiet());

    // The new note dragged onto the renamed one: on the way a copy of it floats under the pointer
    // while its place is empty; dropped there, it is the renamed note's child.
    const QString newid = j.rows("select noteid from e_BookNote where notetitle = 'Second thought'").value(0);
    ASSERT_FALSE(newid.isEmpty());
    const QPoint from = white.center();
    const QPoint onto = shown.center();
    const QRect floating = white.translated(onto - from);
    j.dragTo(from, onto);
    EXPECT_TRUE(j.waitForShot("dragging", [&](const QImage &shot) {
        // The floating copy's white around the pointer, over the renamed note's yellow; none left
        // where the new note was (outside the copy).
        const QRect atPointer(onto - QPoint(20, 20), QSize(40, 40));
        int left = 0;
        const QRect was = white.adjusted(4, 4, -4, -4);
        for (int y = was.top(); y <= was.bottom(); y += 2)
            for (int x = was.left(); x <= was.right(); x += 2)
                left += !floating.adjusted(-8, -8, 8, 8).contains(x, y)
                    && (shot.pixel(x, y) & 0xffffff) == 0xffffff;
        return whiteBox(shot, atPointer).width() >= 30 && left < 10;
    })) << "the note floats under the pointer";
    // Over the renamed note the tooltip tells what the drop will do.
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows("Add as child"); }, Journey::kWaitMs, &s))
        << "the drag's tooltip: " << s.describe().toStdString();
    j.shot("dragging-tooltip");
    j.release();
    ASSERT_TRUE(j.waitForRows("select mindlinks from e_BookNote where noteid = '" + noteid + "'",
        [&](const QStringList &r) { return r == QStringList { newid }; }))
        << "the new note is the renamed note's child";
    j.kill();
    EXPECT_EQ(
        j.rows("select mindlinks from e_BookNote where noteid = '" + noteid + "'"), QStringList { newid })
        << "the new parent survives a kill right after the drop";

    const QString again = vltest::restartOnMindMap(j, kTitle, &s);
    ASSERT_TRUE(again.isEmpty()) << again.toStdString();
    ASSERT_TRUE(j.waitForShot("reparented", [&](const QImage &shot) {
        // The child to the right of its parent, both drawn.
        shown = yellowBox(shot, mapArea(s));
        white = whiteBox(shot, mapArea(s).adjusted(0, 0, -120, -80));
        return shown.width() > 60 && white.width() > 60 && white.left() > shown.right()
            && white.top() < shown.bottom() && white.bottom() > shown.top();
    })) << "the map shows the new note beside its parent";
    ASSERT_TRUE(j.waitForQuiet());

    // Edit > Select All marks both nodes at once, the pane in its selection mode: each framed, its
    // resize handle past its lower right corner. Escape leaves the mode.
    j.key("ctrl+a");
    // Below a node's frame, near its right end, only its handle is blue (the parent's box takes in
    // its fold switch, to the right of the node).
    const auto handlePast = [&](const QImage &shot, const QRect &box) {
        return vltest::pixelsOf(shot, QRect(box.right() - 90, box.bottom() + 8, 120, 12), markBlue) > 8;
    };
    EXPECT_TRUE(j.waitForShot("all-selected",
        [&](const QImage &shot) { return handlePast(shot, shown) && handlePast(shot, white); }))
        << "a handle past each node's corner: " << vltest::describeRect(shown) << " "
        << vltest::describeRect(white);
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows("Done"); }))
        << "the selection mode's Done: " << j.screen().describe().toStdString();
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) {
        return shown.shows("Select") && !shown.shows("Done");
    })) << "the mode left: "
        << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    // The new note's menu: its trash item (just before "Focus") deletes the leaf at once.
    const QPoint onNew = white.center();
    j.click(onNew);
    Screen withMenu;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            for (const Screen::Window &w : shown.menus())
                if (!w.item("Focus").isEmpty())
                    return true;
            return false;
        },
        Journey::kWaitMs, &withMenu))
        << "the node's menu: " << withMenu.describe().toStdString();
    QRect trash;
    for (const Screen::Window &w : withMenu.menus())
        for (int i = 1; i < w.items.size(); ++i)
            if (w.items.at(i).text == "Focus")
                trash = w.items.at(i - 1).rect;
    ASSERT_FALSE(trash.isEmpty());
    j.click(trash.center());
    ASSERT_TRUE(j.waitForRows("select notetitle from e_BookNote", [](const QStringList &r) {
        return r == QStringList { "Renamed in place" };
    })) << "the new note is deleted";
    EXPECT_TRUE(j.waitForShot("deleted", [&](const QImage &shot) {
        return whiteBox(shot, mapArea(s).adjusted(0, 0, -120, -80)).width() < 50
            && yellowBox(shot, mapArea(s)).width() > 100;
    })) << "the map shows the renamed note alone";
}
