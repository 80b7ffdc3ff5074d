// A long book: ten seconds of fast wheel turns through a book of 1,200 pages move the pages at the
// wheel's pace and stop when the wheel stops (no backlog of turns scrolls on), and the pages in view
// are drawn within a second or two of the wheel stopping.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Long Manual");
const QColor kCover(30, 150, 90);
constexpr int kPages = 1200;

int sliderPage(const Screen &s)
{
    for (const Screen::Slider &slider : s.sliders) {
        if (slider.minimum == 1 && slider.maximum == kPages)
            return qRound(slider.value);
    }
    return 0;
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
