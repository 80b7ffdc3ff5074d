// The map's arrow keys beside the document: two highlights on different pages, View > Mind Map
// (Ctrl+7) and then the document beside the notebook (Ctrl+2); a click on one node sends the
// document to its note's page, and an arrow key moving the selection to the other node sends it,
// a moment after the last key, to the other note's page.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Arrow Notes");
constexpr int kPages = 8;

// The page the reader's page slider stands at, 0 when none shows.
int sliderPage(const Screen &s)
{
    for (const Screen::Slider &slider : s.sliders)
        if (slider.minimum == 1 && slider.maximum == kPages)
            return qRound(slider.value);
    return 0;
}

} // namespace

TEST(Journey, ArrowKeysOnTheMapBesideTheDocumentTakeItToTheSelectedNotesPage)
{
    Journey j("map-arrows");
    const QString highlighted = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = kPages });
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // A second highlight some pages further on.
    Screen s = j.screen();
    const QRect reader = vltest::readerArea(s);
    const int firstPage = j.rows("select startpage from e_BookNote").value(0).toInt();
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            if (sliderPage(shown) >= firstPage + 3)
                return true;
            j.wheel(reader.center(), 20, {}, 10);
            return false;
        },
        30000, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_FALSE(lines.isEmpty()) << "text shows further on";
    ASSERT_TRUE(vltest::highlightLine(j, lines.first(), 2));
    const QStringList pages = j.rows("select startpage from e_BookNote order by startpage");
    ASSERT_EQ(pages.size(), 2);
    ASSERT_NE(pages.first(), pages.last()) << "the notes are on different pages";
    j.click(reader.topLeft() + QPoint(8, 8)); // the page's margin closes the note's menu
    ASSERT_TRUE(j.waitForQuiet());

    // The map alone, then the document beside it.
    j.key("ctrl+7");
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Both"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.key("ctrl+2");
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return sliderPage(shown) > 0 && shown.shows("Mind Map"); },
            Journey::kWaitMs, &s))
        << "the map beside the document: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QRect mode = s.label("Mind Map");
    const QRect map(s.host.left(), mode.bottom() + 10, 440, s.host.bottom() - mode.bottom() - 70);
    const QPoint node = vltest::yellowCentre(j.grab(), map);
    ASSERT_TRUE(map.contains(node)) << "a node shows on the map";

    // A click on a node: the document goes to its note's page.
    j.click(node);
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return pages.contains(QString::number(sliderPage(shown))); },
        Journey::kWaitMs, &s))
        << "the document shows a note's page: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Escape"); // the node's menu closes, the node stays selected
    ASSERT_TRUE(j.waitForQuiet());
    const int tapped = sliderPage(j.screen());
    const int other = (QString::number(tapped) == pages.first() ? pages.last() : pages.first()).toInt();

    // An arrow key towards the other node: once the selection settles the document follows it.
    bool moved = false;
    for (const char *arrow : { "Right", "Left", "Down", "Up" }) {
        j.key(QString::fromLatin1(arrow));
        if (j.waitForScreen([&](const Screen &shown) { return sliderPage(shown) == other; }, 4000, &s)) {
            moved = true;
            break;
        }
    }
    EXPECT_TRUE(moved) << "the document went from page " << tapped << " to page " << other << ": "
                       << s.describe().toStdString();
    // The page is drawn there: its text shows right of the map.
    const int readerLeft = s.label("Table of Contents").left();
    ASSERT_GT(readerLeft, map.right()) << s.describe().toStdString();
    const QRect document(readerLeft, s.host.top() + 60, s.host.right() - readerLeft, s.host.height() - 140);
    EXPECT_TRUE(j.waitForShot("followed", [&](const QImage &shot) {
        return vltest::darkPixels(shot, document) > 200;
    })) << "the note's page shows its text";
}
