// A voice comment recorded from a selected line: the selection menu's voice item highlights the
// line and opens the recorder there (a level meter over stop, dock and sketch, a PDF being open),
// recording at once from the sound input (the test's silent one); a click outside closes it and
// stores one "AudioNote" with its recording, AAC at 22,050 Hz in one channel. The same from the
// voice button of the note line's comment band: the recorder points at the button, the band stays.
// Docked: the recorder's middle button moves it out of its popover into the workspace, 50 points
// higher, still recording; its stop button there stores the recording as a new "AudioNote".
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Voice Notes");

QJsonObject probe(const QString &path)
{
    QProcess p;
    p.start("ffprobe", { "-v", "error", "-print_format", "json", "-show_streams", path });
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Pixels of `area` that differ clearly between two shots.
int changedPixels(const QImage &before, const QImage &after, const QRect &area)
{
    int changed = 0;
    const QRect r = area.intersected(before.rect()).intersected(after.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 60)
                ++changed;
        }
    return changed;
}

// Pixels of `area` in the bars' blue tint (the recorder's button pictures).
int tintPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += c.blue() > 180 && c.red() < 80 && c.green() < 160;
        }
    return n;
}

// The tinted pixels of `area` that are tinted in `after` and were not in `before`: where the
// recorder's button pictures appeared.
QVector<QPoint> newTint(const QImage &before, const QImage &after, const QRect &area)
{
    QVector<QPoint> out;
    const QRect r = area.intersected(before.rect()).intersected(after.rect());
    const auto tinted = [](const QColor &c) { return c.blue() > 180 && c.red() < 80 && c.green() < 160; };
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (tinted(after.pixelColor(x, y)) && !tinted(before.pixelColor(x, y)))
                out.append(QPoint(x, y));
    return out;
}

} // namespace

TEST(Journey, AVoiceCommentRecordedFromASelectionIsStoredAsAac)
{
    Journey j("voice");
    ASSERT_TRUE(j.addBook("Voice Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_GE(lines.size(), 2);

    // A selected line's menu: Copy, speech, four colours, text, voice, dictionary, search. The
    // voice item highlights the line and opens the recorder at the menu's place.
    const QImage before = j.grab();
    const QRect line = lines.at(1);
    j.drag(QPoint(line.left() + 2, line.center().y()), QPoint(line.right() - 2, line.center().y()));
    Screen s;
    const QVector<Screen::Label> items = vltest::selectionMenu(j, &s);
    ASSERT_FALSE(items.isEmpty()) << "the selection menu shows: " << s.describe().toStdString();
    const QImage menuShot = j.shot("selection-menu-with-voice");
    const QRect voice = items.at(7).rect;
    ASSERT_GT(vltest::darkPixels(menuShot, voice), 20)
        << "the microphone shows at " << vltest::describeRect(voice);
    j.click(voice.center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote", [](const QStringList &rows) {
        return rows.value(0).toInt() == 1;
    })) << "the voice item highlights the line";
    const QRect reader = vltest::readerArea(s);
    // The recorder shows where the menu was: a 300 x 84 popover whose meter and buttons change
    // the screen there.
    const QRect around(voice.x() - 320, voice.y() - 200, 640, 400);
    QImage recorder;
    ASSERT_TRUE(j.waitForShot("recorder-popover",
        [&](const QImage &shot) {
            recorder = shot;
            return changedPixels(before, shot, around) > 8000;
        }))
        << "the recorder popover opens at the voice item; the application said: "
        << j.stderrText().right(3000).toStdString();
    // A person speaks for a few seconds; a recording without a sample is never stored.
    ASSERT_TRUE(j.waitForQuiet(3000));
    recorder = j.shot("recorder-recording");
    EXPECT_GT(tintPixels(recorder, around), tintPixels(before, around) + 40)
        << "its stop, pause and sketch pictures in the bar's tint";

    // A click outside saves the recording and closes the popover.
    j.click(QPoint(reader.left() + 40, reader.bottom() - 40));
    ASSERT_TRUE(j.waitForRows("select count(*) from e_Media", [](const QStringList &rows) {
        return rows.value(0).toInt() == 1;
    })) << "one recording stored";
    j.shot("recorder-closed");
    EXPECT_EQ(
        j.rows("select count(*) from e_BookNote where instr(notes, 'AudioNote') > 0"), QStringList { "1" });
    const QString hex = j.rows("select hex(data) from e_Media").value(0);
    QTemporaryDir dir;
    const QString path = dir.filePath("voice.m4a");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex(hex.toLatin1()));
    file.close();
    const QJsonObject stream = probe(path).value("streams").toArray().first().toObject();
    EXPECT_EQ(stream.value("codec_name").toString(), "aac");
    EXPECT_EQ(stream.value("sample_rate").toString(), "22050");
    EXPECT_EQ(stream.value("channels").toInt(), 1);
}

TEST(Journey, AVoiceCommentRecordedFromTheNoteLinesVoiceButtonIsStored)
{
    Journey j("voice-card");
    ASSERT_TRUE(j.addBook("Voice Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_GE(lines.size(), 2);

    // The text item of a selected line's menu highlights it; the note line opens its comment band
    // with the voice button at its left, "Done" at its right.
    const QRect line = lines.at(1);
    j.drag(QPoint(line.left() + 2, line.center().y()), QPoint(line.right() - 2, line.center().y()));
    Screen s;
    const QVector<Screen::Label> items = vltest::selectionMenu(j, &s);
    ASSERT_FALSE(items.isEmpty()) << "the selection menu shows: " << s.describe().toStdString();
    j.click(items.at(6).rect.center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.shows("Done") && shown.shows("Set as Title"); },
        Journey::kWaitMs, &s))
        << "the comment band opens: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QImage band = j.shot("band-with-voice-button");
    const QRect done = s.label("Done");
    const QRect title = s.label("Set as Title");
    const QPoint voice(title.left() - 10 + 25, done.center().y());
    // The microphone: a picture on the band, apart from the band's colour beside it.
    QImage plainBand(band.size(), band.format());
    plainBand.fill(band.pixelColor(voice + QPoint(45, 0)));
    EXPECT_GT(changedPixels(plainBand, band, QRect(voice - QPoint(15, 15), QSize(30, 30))), 20)
        << "the microphone shows at " << voice.x() << "," << voice.y();

    j.click(voice);
    const QRect around(voice.x() - 320, voice.y() - 260, 640, 520);
    ASSERT_TRUE(j.waitForShot("card-recorder-popover",
        [&](const QImage &shot) { return changedPixels(band, shot, around) > 8000; }))
        << "the recorder opens at the voice button; the application said: "
        << j.stderrText().right(3000).toStdString();
    ASSERT_TRUE(j.waitForQuiet(3000));
    j.shot("card-recorder-recording");

    const QRect reader = vltest::readerArea(s);
    j.click(QPoint(reader.left() + 40, reader.top() + 200));
    ASSERT_TRUE(j.waitForRows("select count(*) from e_Media", [](const QStringList &rows) {
        return rows.value(0).toInt() == 1;
    })) << "one recording stored";
    j.shot("card-recorder-closed");
    EXPECT_EQ(
        j.rows("select count(*) from e_BookNote where instr(notes, 'AudioNote') > 0"), QStringList { "1" });
}

TEST(Journey, ARecorderDockedIntoTheWorkspaceKeepsRecordingAndItsStopStoresTheComment)
{
    Journey j("voice-dock");
    ASSERT_TRUE(j.addBook("Voice Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_GE(lines.size(), 2);

    const QRect line = lines.at(1);
    j.drag(QPoint(line.left() + 2, line.center().y()), QPoint(line.right() - 2, line.center().y()));
    Screen s;
    const QVector<Screen::Label> items = vltest::selectionMenu(j, &s);
    ASSERT_FALSE(items.isEmpty()) << "the selection menu shows: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QImage before = j.grab();
    const QRect voice = items.at(7).rect;
    j.click(voice.center());
    const QRect around(voice.x() - 320, voice.y() - 200, 640, 400);
    ASSERT_TRUE(j.waitForShot("dock-recorder-popover", [&](const QImage &shot) {
        return changedPixels(before, shot, around) > 8000;
    })) << "the recorder popover opens at the voice item";
    ASSERT_TRUE(j.waitForQuiet());
    const QImage popover = j.shot("dock-recorder-recording");

    // Its bar's three pictures: stop at the left, the dock button in the middle, the sketch at
    // the right (the popover keeps inside the window, so it may lie away from the menu).
    const QVector<QPoint> tint = newTint(before, popover, popover.rect());
    ASSERT_GT(tint.size(), 60) << "the recorder's button pictures";
    int left = tint.first().x(), right = left, top = tint.first().y(), bottom = top;
    for (const QPoint &p : tint) {
        left = qMin(left, p.x());
        right = qMax(right, p.x());
        top = qMin(top, p.y());
        bottom = qMax(bottom, p.y());
    }
    ASSERT_GT(right - left, 150) << "three buttons across the bar";
    const int barY = (top + bottom) / 2;
    const QPoint dock((left + right) / 2, barY);
    const QPoint stop(left + 8, barY);
    j.click(dock);

    // The popover goes; the recorder, docked 50 points higher, shows its stop button there and
    // keeps recording: nothing is stored yet.
    const QRect dockedBar(left - 20, top - 50 - 10, right - left + 40, bottom - top + 20);
    ASSERT_TRUE(j.waitForShot("dock-recorder-docked", [&](const QImage &shot) {
        return newTint(before, shot, dockedBar).size() > 30;
    })) << "the docked recorder's buttons, 50 points above the popover's";
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_EQ(j.rows("select count(*) from e_Media"), QStringList { "0" }) << "still recording";

    j.click(stop - QPoint(0, 50));
    ASSERT_TRUE(j.waitForRows("select count(*) from e_Media", [](const QStringList &rows) {
        return rows.value(0).toInt() == 1;
    })) << "the docked stop stores one recording";
    j.shot("dock-recorder-stopped");
    EXPECT_EQ(
        j.rows("select count(*) from e_BookNote where instr(notes, 'AudioNote') > 0"), QStringList { "1" });
}
