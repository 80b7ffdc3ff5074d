// Reading cards aloud: with a titled card in the notebook, Study > Speech (Ctrl+5) reads it aloud
// and the workspace's speech bar floats above the panes' foot with its stop, pause, back and
// forward buttons; its stop button ends the reading and the bar goes.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Spoken Book");
// A long title, so that the reading lasts while the bar is looked at and stopped.
const QString kCardTitle = QStringLiteral(
    "Quiet orchards keep their apples until the first frost of the late autumn comes over the hills and "
    "the reader listens to every word of this long card");

// The speech bar: 250 by 50, centred, its top 120 above the interface's foot.
QRect speechBar(const Screen &s)
{
    return QRect(s.host.left() + (s.host.width() - 250) / 2, s.host.bottom() + 1 - 120, 250, 50);
}

} // namespace

TEST(Journey, SpeechShowsTheSpeechBarWhoseStopButtonEndsTheReading)
{
    Journey j("speechbar");
    ASSERT_TRUE(j.addBook("Spoken Book.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> scrolled = vltest::scrollToText(j);
    ASSERT_GE(scrolled.size(), 2);
    QVector<QRect> lines;
    const QString titled = vltest::highlightSecondLineTitled(j, kCardTitle, &lines);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    Screen s = j.screen();
    const QRect bar = speechBar(s);
    const int before = vltest::tintedPixels(j.grab(), bar);
    j.key("ctrl+5");
    QImage shot;
    ASSERT_TRUE(j.waitForShot("reading",
        [&](const QImage &grab) {
            shot = grab;
            return vltest::tintedPixels(grab, bar) > before + 150;
        }))
        << "the bar's tinted border and buttons show: " << vltest::tintedPixels(shot, bar) << " against "
        << before;

    // The first button stops the reading; the bar goes.
    j.click(QPoint(bar.left() + 50, bar.center().y()));
    EXPECT_TRUE(j.waitForShot("stopped",
        [&](const QImage &grab) {
            shot = grab;
            return vltest::tintedPixels(grab, bar) <= before + 20;
        }))
        << "the bar is gone: " << vltest::tintedPixels(shot, bar);
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}
