// The mind map at three zooms: a highlight made in a book, View > Mind Map (Ctrl+7) shows the
// notebook alone as its map with the note's node; turning the wheel down with Ctrl (then Alt) held
// over the node zooms the map out about it by 0.7 a notch, and turning it up zooms back in, as the
// page does: the node shows at three sizes, then grows again. View > Zoom Out and Zoom In (Ctrl+-
// and Ctrl+=) zoom the map too; beside the page they act on whichever was clicked last: the map,
// then the page.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Zoom Notes");

// Waits until the map stops changing on screen (the zoom and its tiles have settled), then
// answers the node's yellow pixels in `area`, saving the shot as `name`.
int settledYellow(Journey &j, const QString &name, const QRect &area)
{
    int yellow = 0;
    vltest::waitForSteadyShot(
        j, name, 3, [&](const QImage &shot) { return vltest::yellowPixels(shot, area); }, &yellow);
    return yellow;
}

} // namespace

TEST(Journey, TheMindMapZoomsInAndOutAboutTheNodeUnderTheWheel)
{
    Journey j("mapzoom");
    // A highlight; a click on the page's blank margin closes its note's menu.
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // View > Mind Map: the notebook alone as its map, the note's node in its yellow.
    const QRect pane = vltest::showMindMapPane(j, 10);
    ASSERT_FALSE(pane.isEmpty()) << "the notebook pane shows: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForShot("map", [&](const QImage &shot) {
        return vltest::yellowPixels(shot, pane) > 2000;
    })) << "the map shows the note's node";
    const int first = settledYellow(j, "zoom-1", pane);
    const QPoint node = vltest::yellowCentre(j.grab(), pane);
    ASSERT_TRUE(pane.contains(node));

    // The map opens zoomed in as far as it goes on its one node. Ctrl and the wheel turned down
    // over the node zoom out about it, then Alt and the wheel: the node shrinks and stays in view.
    j.wheel(node, 3, QStringLiteral("ctrl"));
    const int out1 = settledYellow(j, "zoom-2", pane);
    EXPECT_LT(out1, first * 2 / 3) << "zoomed out: " << first << " -> " << out1;
    EXPECT_TRUE(pane.contains(vltest::yellowCentre(j.grab(), pane))) << "the node stays in view";
    j.wheel(vltest::yellowCentre(j.grab(), pane), 3, QStringLiteral("alt"));
    const int out2 = settledYellow(j, "zoom-3", pane);
    EXPECT_LT(out2, out1) << "zoomed out further: " << out1 << " -> " << out2;
    EXPECT_GT(out2, 0) << "the node still shows";

    // Turned up: the map zooms back in, the node grows again.
    j.wheel(vltest::yellowCentre(j.grab(), pane), -3, QStringLiteral("ctrl"));
    const int back = settledYellow(j, "zoom-back", pane);
    EXPECT_GT(back, out2) << "zoomed in again: " << out2 << " -> " << back;

    // View > Zoom Out and Zoom In by their keys: the node shrinks, then grows back.
    j.key(QStringLiteral("ctrl+minus"));
    const int keyOut = settledYellow(j, "zoom-out-by-key", pane);
    EXPECT_LT(keyOut, back) << "Ctrl+- zooms the map out: " << back << " -> " << keyOut;
    j.key(QStringLiteral("ctrl+equal"));
    const int keyIn = settledYellow(j, "zoom-in-by-key", pane);
    EXPECT_GT(keyIn, keyOut) << "Ctrl+= zooms the map in: " << keyOut << " -> " << keyIn;

    // Beside the page (Ctrl+2), the map on the left: clicked, the map zooms by the keys and the
    // page stays as it is; the page clicked, the page zooms and the map stays.
    j.key(QStringLiteral("ctrl+2"));
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows("Table of Contents"); }))
        << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const Screen s = j.screen();
    const int seam = s.host.left() + int(s.host.width() * 0.382);
    const QRect mapSide(s.host.left(), pane.top(), seam - s.host.left() - 20, pane.height());
    const QRect pageSide(seam + 20, pane.top(), s.host.right() - seam - 20, pane.height());
    const auto pageLeft = [&](const QImage &shot) {
        int left = -1;
        for (const QRect &line : vltest::textLines(shot, pageSide))
            if (line.width() > 150 && (left < 0 || line.left() < left))
                left = line.left();
        return left;
    };
    const int mapBefore = settledYellow(j, "beside-map", mapSide);
    ASSERT_GT(mapBefore, 200) << "the node shows left of the page";
    const QImage beside = j.grab();
    const int pageBefore = pageLeft(beside);
    ASSERT_GT(pageBefore, pageSide.left()) << "the page's text shows right of the map";
    // A click on the map's blank ground, below the node.
    j.click(QPoint(mapSide.center().x(), mapSide.bottom() - 40));
    ASSERT_TRUE(j.waitForQuiet());
    j.key(QStringLiteral("ctrl+minus"));
    const int mapOut = settledYellow(j, "beside-map-zoomed-out", mapSide);
    EXPECT_LT(mapOut, mapBefore) << "the clicked map zooms out: " << mapBefore << " -> " << mapOut;
    EXPECT_NEAR(pageLeft(j.grab()), pageBefore, 6) << "the page stays";
    // A click on the page's blank margin at its foot, then Ctrl+=: the page grows.
    j.click(QPoint(pageSide.center().x(), pageSide.bottom() - 20));
    ASSERT_TRUE(j.waitForQuiet());
    j.key(QStringLiteral("ctrl+equal"));
    int pageIn = 0;
    EXPECT_TRUE(vltest::waitForSteadyShot<int>(j, QStringLiteral("beside-page-zoomed-in"), 2, pageLeft,
        &pageIn, [&](const int &x) { return x >= 0 && x < pageBefore - 30; }))
        << "the clicked page zooms in: text from x " << pageBefore << " then " << pageIn;
    EXPECT_EQ(vltest::yellowPixels(j.grab(), mapSide), mapOut) << "the map stays";
}
