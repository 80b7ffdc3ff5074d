// A note's book tip on the map: a highlight made in a book, View > Mind Map (Ctrl+7) shows the
// note's node; a click on the node's page badge shows a bubble naming the book with a button for
// the note's page; the button takes the reader to that page with the passage in yellow.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Tip Notes");

// The smallest rectangle holding the yellow of `area`.
QRect yellowBox(const QImage &shot, const QRect &area)
{
    QRect box;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (vltest::yellowPixels(shot, QRect(x, y, 1, 1)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(Journey, ANodesBookTipNamesTheBookAndItsButtonOpensTheNotesPage)
{
    Journey j("booktip");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QString page = j.rows("select startpage from e_BookNote").value(0);
    ASSERT_FALSE(page.isEmpty());

    // The notebook as its map, the note's node in yellow.
    const QRect pane = vltest::showMindMapPane(j, 60);
    ASSERT_FALSE(pane.isEmpty()) << "the notebook pane shows: " << j.screen().describe().toStdString();
    QRect node;
    ASSERT_TRUE(vltest::waitForSteadyShot(
        j, "map", 2, [&](const QImage &shot) { return yellowBox(shot, pane); }, &node,
        [](const QRect &box) { return box.width() > 200; }))
        << "the map shows the note's node";

    // The page badge stands in the node's top right corner.
    const QPoint badge(node.right() - node.width() * 7 / 100, node.top() + node.height() * 12 / 100);
    j.click(badge);
    const QString button = QStringLiteral("Page %1 >>").arg(page);
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.shows(kTitle) && shown.shows(button); },
            Journey::kWaitMs, &s))
        << "the tip names the book and offers its page: " << s.describe().toStdString();
    j.shot("tip");

    // The button: the tip goes and the reader shows the note's page.
    j.click(s.label(button).center());
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return !shown.shows(button); }, Journey::kWaitMs, &s))
        << "the tip went: " << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("opened",
        [&](const QImage &shot) {
            const Screen now = j.screen();
            return now.shows("Table of Contents")
                && vltest::yellowPixels(shot, vltest::readerArea(now)) > 2000;
        }))
        << "the reader shows the note's passage: " << j.screen().describe().toStdString();
}
