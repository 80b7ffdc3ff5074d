// A new child on the mind map and the node menu's Link and Cut: a highlight made in a book, View >
// Mind Map (Ctrl+7) shows its node; the node selected, Map > New Child Note (Ctrl+.) makes its child
// to the right, and the map scrolls so the whole child shows while its title is typed; a SIGKILL
// right after keeps the child and its title. After a new start a double click on the empty map
// makes a third note; the child's menu then puts its link on the desktop clipboard (Link, read with
// xclip) and shows the drag indicator over it, which a click puts away; Cut cuts the child; the
// third note selected, Ctrl+V pastes the child under it, and a SIGKILL right after keeps it there.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <utility>

using vltest::Journey;
using vltest::mapArea;
using vltest::Screen;
using vltest::whiteBox;
using vltest::yellowBox;

namespace {

const QString kTitle = QStringLiteral("Field Notes");
const QString kChild = QStringLiteral("Child in view");
const QString kThird = QStringLiteral("Third place");
// The node menu's pictures of a leaf that may be edited: card, voice, colour, tags, link, cut, ...
constexpr int kMenuLink = 4;
constexpr int kMenuCut = 5;

// What `xclip -selection clipboard -o -t target` prints.
QString clipboard(const QString &target)
{
    QProcess clip;
    clip.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
            QStringLiteral("-t"), target });
    if (!clip.waitForFinished(10000))
        return {};
    return QString::fromUtf8(clip.readAllStandardOutput());
}

// The box of the pixels of `area` in the selection blue: a selected node's border, or the drag
// indicator's ring.
QRect ringBox(const QImage &shot, const QRect &area)
{
    QRect box;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() < 40 && qAbs(c.green() - 122) < 40 && c.blue() > 215)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Clicks `at` (a node) and waits for the node menu; its picture items go to `items`.
bool openNodeMenu(Journey &j, const QPoint &at, QVector<Screen::Label> *items)
{
    j.click(at);
    Screen s;
    const bool shown = j.waitForScreen(
        [](const Screen &shown) {
            for (const Screen::Window &w : shown.menus())
                if (!w.item(QStringLiteral("Focus")).isEmpty())
                    return true;
            return false;
        },
        Journey::kWaitMs, &s);
    for (const Screen::Window &w : s.menus())
        if (!w.item(QStringLiteral("Focus")).isEmpty())
            *items = w.items;
    return shown;
}

} // namespace

TEST(Journey, TheMapShowsANewChildWholeAndItsNodeMenuLinksAndCutsTheNote)
{
    Journey j("map-node-menu");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QString parentId = j.rows("select noteid from e_BookNote").value(0);
    ASSERT_FALSE(parentId.isEmpty());

    // View > Mind Map: the note's node in its yellow.
    Screen s;
    QRect area;
    QRect node;
    const QString mapShown = vltest::showMapWithItsNode(j, QStringLiteral("map"), &s, &area, &node);
    ASSERT_TRUE(mapShown.isEmpty()) << mapShown.toStdString();

    // The node selected (its menu closed by a click on the empty map), Ctrl+. makes its child,
    // whose title editor opens; the map has scrolled so the child shows whole.
    QVector<Screen::Label> items;
    ASSERT_TRUE(openNodeMenu(j, QPoint(node.center().x(), node.top() + node.height() / 12), &items));
    j.click(QPoint(area.left() + 30, area.top() + 30));
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }));
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+period");
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote", [](const QStringList &r) {
        return r == QStringList { "2" };
    })) << "the child is stored";
    ASSERT_TRUE(j.waitForQuiet(1000)) << "the title editor takes keys half a second after it shows";
    j.shot("new-child");
    j.type(kChild);
    j.key("Return");
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notetitle = '" + kChild + "'",
        [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the child's title is stored";
    const QString childId
        = j.rows("select noteid from e_BookNote where notetitle = '" + kChild + "'").value(0);
    // Inside the map, clear of its edges (the zoom button's white disc at the bottom right left out).
    QRect parent;
    QRect child;
    EXPECT_TRUE(j.waitForShot("child-in-view",
        [&](const QImage &shot) {
            parent = yellowBox(shot, area);
            child = whiteBox(shot, area.adjusted(0, 0, 0, -80));
            return parent.width() > 60 && child.width() > 60 && child.left() > parent.right()
                && child.right() < area.right() - 8 && child.bottom() < area.bottom() - 80 - 8
                && child.top() > area.top() + 8;
        }))
        << "the whole child beside its parent, inside the map " << vltest::describeRect(area) << ": "
        << vltest::describeRect(child);
    j.kill();
    EXPECT_EQ(
        j.rows("select mindlinks from e_BookNote where noteid = '" + parentId + "'"), QStringList { childId })
        << "the child survives a kill right after its title";
    EXPECT_EQ(
        j.rows("select notetitle from e_BookNote where noteid = '" + childId + "'"), QStringList { kChild });

    // A new start on the map; a double click on the empty map makes a third note there.
    const QString restarted = vltest::restartOnMindMap(j, kTitle, &s);
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    ASSERT_TRUE(j.waitForShot("restarted", [&](const QImage &shot) {
        parent = yellowBox(shot, mapArea(s));
        child = whiteBox(shot, mapArea(s).adjusted(0, 0, -120, -80));
        return parent.width() > 60 && child.width() > 60 && child.left() > parent.right();
    })) << "the map shows the parent and its child";
    ASSERT_TRUE(j.waitForQuiet());
    const QRect map = mapArea(s);
    const QPoint empty(map.left() + 60, map.bottom() - 200);
    j.doubleClick(empty);
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote", [](const QStringList &r) {
        return r == QStringList { "3" };
    })) << "a third note";
    ASSERT_TRUE(j.waitForQuiet(1000));
    j.type(kThird);
    j.key("Return");
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notetitle = '" + kThird + "'",
        [](const QStringList &r) { return r == QStringList { "1" }; }));
    const QString thirdId
        = j.rows("select noteid from e_BookNote where notetitle = '" + kThird + "'").value(0);
    QRect third;
    ASSERT_TRUE(j.waitForShot("third",
        [&](const QImage &shot) {
            third = whiteBox(shot, map.adjusted(0, 0, -120, -80), child.adjusted(-6, -6, 6, 6));
            return third.width() > 100 && third.height() > 40 && qAbs(third.left() - empty.x()) < 60;
        }))
        << "the third note where it was made: " << vltest::describeRect(third);
    ASSERT_TRUE(j.waitForQuiet());

    // The child's menu: Link puts the child's note link on the desktop clipboard.
    ASSERT_TRUE(openNodeMenu(j, child.center(), &items)) << j.screen().describe().toStdString();
    ASSERT_GT(items.size(), kMenuCut);
    // The child's own blue border, selected; the drag indicator shows inside it.
    const QRect border = ringBox(j.shot("child-menu"), child.adjusted(-12, -12, 12, 12));
    // The band across its middle, where the indicator's ring is widest (the node's corner buttons
    // lie on its border, outside the band).
    const QRect inChild(border.left() + 12, border.center().y() - 2, border.width() - 24, 5);
    j.click(items.at(kMenuLink).rect.center());
    const QString link = QStringLiteral("revuvivudivud://note/") + childId;
    const QString mime = QStringLiteral("application/x-vellorance-note-link");
    ASSERT_TRUE(j.waitForScreen([&](const Screen &) { return clipboard(mime).contains(link); }))
        << "the child's link on the clipboard: " << clipboard(mime).toStdString();
    EXPECT_TRUE(clipboard(QStringLiteral("UTF8_STRING")).startsWith(kChild))
        << "beside its title: " << clipboard(QStringLiteral("UTF8_STRING")).toStdString();
    // Link also shows the drag indicator over the child; a click on it puts it away.
    QRect ring;
    ASSERT_TRUE(j.waitForShot("link-indicator",
        [&](const QImage &shot) {
            ring = ringBox(shot, inChild);
            return ring.width() > 80;
        }))
        << "the drag indicator in the child: " << vltest::describeRect(ring) << " in "
        << vltest::describeRect(inChild);
    j.click(ring.center());
    ASSERT_TRUE(j.waitForShot("indicator-gone",
        [&](const QImage &shot) {
            ring = ringBox(shot, inChild);
            return ring.width() < 40;
        }))
        << "a click on the indicator removes it: " << vltest::describeRect(ring);
    ASSERT_TRUE(j.waitForQuiet());

    // Cut from the same menu; the third note selected, Ctrl+V pastes the child under it. A click
    // on the title within a second of its menu closing edits the title, so this one goes below it.
    const QPoint belowTitle(border.center().x(), border.bottom() - 24);
    ASSERT_TRUE(openNodeMenu(j, belowTitle, &items)) << j.screen().describe().toStdString();
    ASSERT_GT(items.size(), kMenuCut);
    j.click(items.at(kMenuCut).rect.center());
    ASSERT_TRUE(j.waitForScreen([&](const Screen &) {
        return clipboard(mime).contains(QStringLiteral("revuvivudivud://notecut/") + childId);
    })) << "the child cut: "
        << clipboard(mime).toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("cut");
    ASSERT_TRUE(openNodeMenu(j, third.center(), &items)) << j.screen().describe().toStdString();
    j.click(QPoint(map.left() + 30, map.top() + 30));
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }));
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+v");
    ASSERT_TRUE(j.waitForRows("select mindlinks from e_BookNote where noteid = '" + thirdId + "'",
        [&](const QStringList &r) { return r == QStringList { childId }; }))
        << "the child pasted under the third note";
    // The child beside its new parent (the map centres the selected parent after the paste).
    j.shot("pasted");
    j.kill();
    EXPECT_EQ(
        j.rows("select mindlinks from e_BookNote where noteid = '" + thirdId + "'"), QStringList { childId })
        << "the move survives a kill right after the paste";
    EXPECT_TRUE(j.rows("select ifnull(mindlinks, '') from e_BookNote where noteid = '" + parentId + "'")
                    .value(0)
                    .isEmpty())
        << "the child left its first parent";
    EXPECT_EQ(j.rows("select count(*) from e_BookNote"), QStringList { "3" }) << "moved, not copied";
}
