// The mind map at three zooms: a highlight made in a book, View > Mind Map (Ctrl+7) shows the
// notebook alone as its map with the note's node; turning the wheel up with Ctrl (then Alt) held
// over the node zooms the map out about it by 0.7 a notch, and turning it down zooms back in: the
// node shows at three sizes, then grows again.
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

    // The map opens zoomed in as far as it goes on its one node. Ctrl and the wheel turned up
    // over the node zoom out about it, then Alt and the wheel: the node shrinks and stays in view.
    j.wheel(node, -3, QStringLiteral("ctrl"));
    const int out1 = settledYellow(j, "zoom-2", pane);
    EXPECT_LT(out1, first * 2 / 3) << "zoomed out: " << first << " -> " << out1;
    EXPECT_TRUE(pane.contains(vltest::yellowCentre(j.grab(), pane))) << "the node stays in view";
    j.wheel(vltest::yellowCentre(j.grab(), pane), -3, QStringLiteral("alt"));
    const int out2 = settledYellow(j, "zoom-3", pane);
    EXPECT_LT(out2, out1) << "zoomed out further: " << out1 << " -> " << out2;
    EXPECT_GT(out2, 0) << "the node still shows";

    // Turned down: the map zooms back in, the node grows again.
    j.wheel(vltest::yellowCentre(j.grab(), pane), 3, QStringLiteral("ctrl"));
    const int back = settledYellow(j, "zoom-back", pane);
    EXPECT_GT(back, out2) << "zoomed in again: " << out2 << " -> " << back;
}
