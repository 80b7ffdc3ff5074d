// Reading: a book opens from its cover in the library; Ctrl with the wheel turned up zooms the page
// in and turned down zooms it out again; the wheel scrolls through the pages and the page counter
// follows, as does the page the book keeps.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QFontDatabase>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Reading Manual");
const QColor kCover(30, 120, 200);
constexpr int kPages = 12;

// The page the reader's page slider stands at (its thumb), 0 when no page slider of the book shows.
int counterPage(const Screen &s)
{
    for (const Screen::Slider &slider : s.sliders) {
        if (slider.minimum == 1 && slider.maximum == kPages)
            return qRound(slider.value);
    }
    return 0;
}

// How wide the cover page shows: its colour's pixels along the widest of three rows of `area`, so a
// passing notice or the cover's own title over one row does not narrow it.
int coverWidth(const QImage &shot, const QRect &area)
{
    int widest = 0;
    for (const int y :
        { area.top() + area.height() / 4, area.center().y(), area.bottom() - area.height() / 4 }) {
        int n = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += qAbs(c.red() - kCover.red()) < 24 && qAbs(c.green() - kCover.green()) < 24
                && qAbs(c.blue() - kCover.blue()) < 24;
        }
        widest = qMax(widest, n);
    }
    return widest;
}

// How many pixels of `area` differ between two shots of the same screen.
int changedPixels(const QImage &before, const QImage &after, const QRect &area)
{
    int changed = 0;
    const QRect inside = area & before.rect() & after.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    }
    return changed;
}

} // namespace

TEST(Journey, ABookOpensFromItsCoverScrollsAndZoomsWithTheWheel)
{
    Journey j("reading");
    ASSERT_TRUE(j.addBook(
        "Reading Manual.pdf", vltest::journeyBook({ .title = kTitle, .pages = kPages, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << j.screen().describe().toStdString();
    Screen s = j.screen();
    const QRect reader = s.host.adjusted(0, 60, 0, -60);
    int opened = 0;
    ASSERT_TRUE(j.waitForShot("opened", [&](const QImage &shot) {
        opened = coverWidth(shot, reader);
        return opened > reader.width() / 3;
    })) << "the book opens at its cover page";

    // The header over the reader shows the book's title in words: every text on the screen is set in
    // a face that draws Latin letters (a font asked for without a family once fell on an installed
    // maths face, and the title showed as symbols).
    Screen::Label title;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            for (const Screen::Label &l : shown.labels)
                if (l.text.simplified() == kTitle)
                    title = l;
            return !title.rect.isEmpty();
        },
        Journey::kWaitMs, &s))
        << "the header names the book: " << s.describe().toStdString();
    for (const Screen::Label &l : s.labels) {
        if (l.font.isEmpty())
            continue;
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(l.font);
        EXPECT_TRUE(systems.contains(QFontDatabase::Latin) && !systems.contains(QFontDatabase::Symbol))
            << "\"" << l.text.toStdString() << "\" is set in \"" << l.font.toStdString() << "\"";
    }
    EXPECT_FALSE(j.shot("title").isNull());

    // The tool bar's pictures name themselves while the pointer rests on them.
    const QRect textTool = s.namedControl(QStringLiteral("Highlight Text"));
    ASSERT_FALSE(textTool.isEmpty()) << "the text tool: " << s.describe().toStdString();
    EXPECT_TRUE(vltest::restShowsName(j, textTool, QStringLiteral("Highlight Text"), &s))
        << s.describe().toStdString();
    EXPECT_TRUE(vltest::shotShowsToolTip(j, "tool-name", s)) << "the name is drawn";
    j.move(reader.center());
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.toolTip().isEmpty(); }))
        << "the name goes as the pointer leaves the tool";

    // Ctrl with the wheel turned up: the page grows; turned down: it shrinks back.
    const QPoint middle = reader.center();
    j.wheel(middle, -1, "ctrl");
    int zoomed = 0;
    EXPECT_TRUE(j.waitForShot(
        "zoomed-in",
        [&](const QImage &shot) {
            zoomed = coverWidth(shot, reader);
            return zoomed > opened * 11 / 10;
        },
        20000))
        << "Ctrl with the wheel up zooms in: the page was " << opened << " pixels wide, now " << zoomed;
    j.wheel(middle, 1, "ctrl");
    EXPECT_TRUE(j.waitForShot(
        "zoomed-out",
        [&](const QImage &shot) {
            zoomed = coverWidth(shot, reader);
            return qAbs(zoomed - opened) < opened / 20;
        },
        20000))
        << "Ctrl with the wheel down zooms back out: " << opened << " pixels wide before, now " << zoomed;

    // The wheel turned down reads on; the counter shows the page and the book keeps it.
    int last = 1;
    for (int turn = 0; turn < 3; ++turn) {
        int page = 0;
        ASSERT_TRUE(j.waitForScreen(
            [&](const Screen &shown) {
                page = counterPage(shown);
                if (page > last)
                    return true;
                j.wheel(middle, 20, {}, 10); // a page is some forty notches of wheel
                return false;
            },
            30000, &s))
            << "the page slider follows the wheel past page " << last << ": " << s.describe().toStdString();
        last = page;
    }
    // The page is read once it has come to rest: the last wheel notches and the page's drawing
    // settle before the popover is compared against it. The page label that shows above the tool
    // bar while pages turn, and hides a moment later, is left out of the comparisons.
    const QRect sheet = reader.adjusted(0, 0, 0, -60);
    QImage page;
    ASSERT_TRUE(vltest::waitForSteadyShot<QImage>(
        j, "read-on", 3, [&](const QImage &shot) { return shot.copy(sheet); }, &page))
        << "the page comes to rest after the wheel";
    const QImage text = j.shot("read-on");
    EXPECT_GT(vltest::darkPixels(text, reader), 2000) << "a page of text shows";

    // The tool bar's contents button opens the book's contents beside the page (the window is
    // wide); their Close button closes them and the page shows as before.
    const QRect contents = j.screen().label("Table of Contents");
    ASSERT_FALSE(contents.isEmpty()) << j.screen().describe().toStdString();
    j.click(contents.center());
    const QRect close = j.waitForLabel("Close");
    ASSERT_FALSE(close.isEmpty()) << j.screen().describe().toStdString();
    int covered = 0;
    EXPECT_TRUE(j.waitForShot("contents-shown",
        [&](const QImage &shot) {
            covered = changedPixels(text, shot, sheet);
            return covered > 8000;
        }))
        << "the contents show: " << covered << " pixels changed";
    j.click(close.center());
    EXPECT_TRUE(j.waitForShot("contents-closed",
        [&](const QImage &shot) {
            covered = changedPixels(text, shot, sheet);
            return covered < 2000;
        }))
        << "Close closes them: " << covered << " pixels still differ";
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
    EXPECT_EQ(j.exitCode(), 0);
    const QStringList kept = j.rows("SELECT currpage FROM e_BookConfig");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].toInt(), last) << "the book keeps the page it was read at";
}
