// The notebook pane: a highlight made in a book, then View > Outline (Ctrl+6) shows the notebook
// alone as its outline, whose row lists the note; the pane's mode control switches to
// the mind map, whose node shows the note, and to both side by side. Over the outline the fold
// hint names the desktop's gestures (Ctrl+wheel, a touchpad pinch) and shows its picture, light on
// the dark display.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Field Notes");

} // namespace

TEST(Journey, TheNotebookShowsItsNotesAsOutlineMindMapAndBoth)
{
    Journey j("notebook");
    // A highlight; a click on the page's blank margin closes its note's menu.
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // View > Outline: the notebook alone, as its outline, with the note's row.
    const QString row = QStringLiteral("Page 2 starts with a quiet sentence about");
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.shows("Mind Map") && shown.shows("Both") && shown.shows(row);
        },
        Journey::kWaitMs, &s))
        << "the notebook pane shows its mode control and the note's row: " << s.describe().toStdString();
    const QRect host = s.host;
    const QRect rightHalf(
        host.center().x() + 4, s.label("Both").bottom() + 10, host.width() / 2 - 8, host.height() / 2);
    // The pinch hint over the outline, its picture above its words in the words' colour.
    const QString pinch
        = QStringLiteral("Ctrl+wheel or a touchpad pinch over the outline folds or unfolds its levels.");
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.shows(pinch); }, Journey::kWaitMs, &s))
        << "the pinch hint shows: " << s.describe().toStdString();
    const QRect words = s.label(pinch);
    const QRect picture(words.center().x() - 30, words.top() - 60, 60, 56);
    EXPECT_TRUE(j.waitForShot("pinch-hint", [&](const QImage &shot) {
        return vltest::darkPixels(shot, picture) > picture.width() * picture.height() / 2
            && vltest::lightPixels(shot, picture) > 30;
    })) << "the hint's picture is drawn light on the dark display above its words";
    EXPECT_TRUE(j.waitForShot("outline", [&](const QImage &shot) {
        return vltest::yellowPixels(shot, rightHalf) < 50;
    })) << "no map node beside the outline";

    // The mode control's Mind Map: the row goes, the note's node shows in its yellow.
    j.click(s.label("Mind Map").center());
    ASSERT_TRUE(j.waitForScreen([&](const Screen &shown) { return !shown.shows(row); }, Journey::kWaitMs, &s))
        << "the outline is gone: " << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("mindmap", [&](const QImage &shot) {
        return vltest::yellowPixels(shot, rightHalf) > 5000;
    })) << "the map shows the note's node";

    // Both: the row on the left half, the node on the right half.
    j.click(s.label("Both").center());
    ASSERT_TRUE(j.waitForScreen([&](const Screen &shown) { return shown.shows(row); }, Journey::kWaitMs, &s))
        << "the outline is back: " << s.describe().toStdString();
    EXPECT_LT(s.label(row).right(), host.center().x()) << "the row lies in the left half";
    EXPECT_TRUE(j.waitForShot("both", [&](const QImage &shot) {
        return vltest::yellowPixels(shot, rightHalf) > 5000;
    })) << "the node shows in the right half";
}
