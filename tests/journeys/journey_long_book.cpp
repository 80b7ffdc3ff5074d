// A long book: ten seconds of fast wheel turns through a book of 1,200 pages move the pages at the
// wheel's pace and stop when the wheel stops (no backlog of turns scrolls on), and the pages in view
// are drawn within a second or two of the wheel stopping. And the place in a long book holds: a
// page chosen by typing its number shows again after the notebook's Outline, Mind Map and Both,
// and is on disk by then; a page read to with the arrow key is on disk a few seconds after the
// pages stop turning, so the book reopens there after the process is killed.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Long Manual");
const QColor kCover(30, 150, 90);
constexpr int kPages = 1200;

// The page the reader's page slider stands at in a book of `pages` pages (0 when none shows).
int sliderPage(const Screen &s, int pages = kPages)
{
    for (const Screen::Slider &slider : s.sliders) {
        if (slider.minimum == 1 && slider.maximum == pages)
            return qRound(slider.value);
    }
    return 0;
}

// The page the book's settings row holds on disk (0 when there is none).
int storedPage(const Journey &j)
{
    return j.rows(QStringLiteral("SELECT currpage FROM e_BookConfig")).value(0).toInt();
}

} // namespace

TEST(Journey, FastWheelTurnsThroughALongBookStopWithTheWheel)
{
    Journey j("long-book");
    ASSERT_TRUE(j.addBook(
        "Long Manual.pdf", vltest::journeyBook({ .title = kTitle, .pages = kPages, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << "the long book opens at its cover";
    Screen s = j.screen();
    const QRect reader = s.host.adjusted(0, 60, 0, -60);
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return sliderPage(shown) == 1; }, 20000, &s));

    // Ten seconds of a fast wheel: 25 notches a second.
    const QPoint middle = reader.center();
    constexpr int kNotches = 250;
    j.wheel(middle, kNotches, {}, 40);
    QElapsedTimer sinceStop;
    sinceStop.start();
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return sliderPage(shown) > 0; }, 20000, &s));
    const int atStop = sliderPage(s);
    const qint64 firstLook = sinceStop.elapsed();

    // The pages in view are drawn soon after the wheel stopped: text shows.
    EXPECT_TRUE(j.waitForShot(
        "stopped", [&](const QImage &shot) { return vltest::darkPixels(shot, reader) > 5000; }, 2000))
        << "the pages in view are drawn within two seconds of the wheel stopping";

    // Nothing scrolls on after the wheel stopped: two seconds later the page is where it was.
    j.waitForScreen([](const Screen &) { return false; }, 2000, &s); // watches the screen for two seconds
    const int later = sliderPage(s);
    EXPECT_LE(later - atStop, 1) << "the pages went on from " << atStop << " to " << later
                                 << " after the wheel stopped (first looked " << firstLook << " ms after)";
    // And the wheel's pace was kept: 250 notches of 40 points reach past the pages they cover.
    j.shot("two-seconds-later");
    EXPECT_GE(later, 5) << "250 notches moved through " << later << " pages";
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}

TEST(Journey, TheReadingPlaceHoldsThroughTheNotebookModesAndAKill)
{
    const QString title = QStringLiteral("Reading Place");
    const QColor cover(150, 60, 160);
    constexpr int kBookPages = 113;
    constexpr int kChosen = 51;
    Journey j("reading-place");
    ASSERT_TRUE(j.addBook(
        "Reading Place.pdf", vltest::journeyBook({ .title = title, .pages = kBookPages, .cover = cover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, title, cover)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const auto pageIs
        = [&](int page) { return [page](const Screen &now) { return sliderPage(now, kBookPages) == page; }; };
    Screen s;
    ASSERT_TRUE(j.waitForScreen(pageIs(1), Journey::kWaitMs, &s)) << s.describe().toStdString();

    // Page 51 by its number: the more menu's "Go to Page", the number typed, OK.
    const QPoint more(s.host.right() - 22, s.host.top() + 20);
    j.click(more);
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("Go to Page")).isEmpty())
        << j.screen().describe().toStdString();
    j.click(j.screen().label(QStringLiteral("Go to Page")).center());
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("OK")).isEmpty()) << j.screen().describe().toStdString();
    j.type(QString::number(kChosen));
    EXPECT_FALSE(j.shot("page-number-typed").isNull());
    j.click(j.screen().label(QStringLiteral("OK")).center());
    ASSERT_TRUE(j.waitForScreen(pageIs(kChosen), Journey::kWaitMs, &s))
        << "the reader shows the typed page: " << sliderPage(s, kBookPages);
    const QRect reader = vltest::readerArea(s);
    EXPECT_TRUE(j.waitForShot("page-51", [&](const QImage &shot) {
        return vltest::darkPixels(shot, reader) > 2000;
    })) << "the page's words are drawn";

    // A while in the notebook: View > Outline, Mind Map and Both, then View > Book.
    for (const auto &[combo, name] : { std::pair { "ctrl+6", "outline" }, std::pair { "ctrl+7", "mind-map" },
             std::pair { "ctrl+8", "both" } }) {
        j.key(QString::fromLatin1(combo));
        ASSERT_TRUE(j.waitForScreen(
            [](const Screen &now) { return now.shows(QStringLiteral("Mind Map")); }, Journey::kWaitMs, &s))
            << name << ": " << s.describe().toStdString();
        ASSERT_TRUE(j.waitForQuiet());
        EXPECT_FALSE(j.shot(QString::fromLatin1(name)).isNull());
    }
    EXPECT_EQ(storedPage(j), kChosen) << "leaving the document for the notebook stored its page";
    j.key(QStringLiteral("ctrl+1"));
    EXPECT_TRUE(j.waitForScreen(pageIs(kChosen), Journey::kWaitMs, &s))
        << "back in the book at the same page, not " << sliderPage(s, kBookPages);
    EXPECT_TRUE(j.waitForShot(
        "back-at-51", [&](const QImage &shot) { return vltest::darkPixels(shot, reader) > 2000; }));

    // Reading on with the right arrow (each press moves the pages by the reader's height) to a
    // page three further on.
    const int target = kChosen + 3;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &now) {
            if (sliderPage(now, kBookPages) >= target)
                return true;
            j.key(QStringLiteral("Right"));
            return false;
        },
        60000, &s))
        << "the arrow turns the pages: " << sliderPage(s, kBookPages);
    const int read = sliderPage(s, kBookPages);
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("read-on").isNull());
    // A few seconds after the pages stop turning the page is on disk; then the process dies.
    EXPECT_TRUE(j.waitForRows(QStringLiteral("SELECT currpage FROM e_BookConfig"),
        [&](const QStringList &rows) { return rows.value(0).toInt() == read; }))
        << "the page read to is stored while reading: " << storedPage(j) << " for " << read;
    j.kill();
    EXPECT_EQ(storedPage(j), read);

    // The next start: the book opens from its cover (after a crash the last book is not reopened)
    // at the page it was read to.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(
        !j.waitForLabel(QStringLiteral("Table of Contents"), 15000).isEmpty() || vltest::clickCover(j, title))
        << j.screen().describe().toStdString();
    int reopened = 0;
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &now) {
            reopened = sliderPage(now, kBookPages);
            return reopened > 1;
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    EXPECT_LE(std::abs(reopened - read), 2) << "read to page " << read << ", reopened at " << reopened;
    EXPECT_TRUE(j.waitForShot(
        "reopened", [&](const QImage &shot) { return vltest::darkPixels(shot, reader) > 2000; }));
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}
