// The words and pictures a person meets on the main screens, end to end under a real X server at
// the window's default size: the first-start prompt, the user guide sheet, the library, the cloud
// prompt, the reader's bars, the note menu of a new highlight, the selection menu, the card editor
// reviewing flashcards and the notebook search. At each screen the application writes its visible
// controls (the script's `controls` line) next to a shot; every title must show whole (no
// ellipsis) and every picture must show strokes in its rectangle of the shot. Run with
// VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are printed).
#include "support/AppRun.h"
#include "support/SeedBook.h"
#include "support/ShotChecks.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString kFile = QStringLiteral("Words Book.pdf");
const QString kTopic = QStringLiteral("E2E-WORDS-1");
// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");

// The book in its notebook, opened at launch, with two question cards to review.
void seedBook(vltest::AppRun &app)
{
    vltest::seedBookWithCards(app, kFile, { "Words and pictures", "for every screen", "of the study app" },
        kTopic, QStringLiteral("Words"), 2, 400);
}

QRect rectOf(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble())
        .toAlignedRect();
}

// Pixels of `area` that differ clearly from the colour of its corner: strokes over a background.
int strokePixels(const QImage &shot, const QRect &area)
{
    const QRect r = area.intersected(shot.rect());
    if (r.isEmpty())
        return 0;
    const QColor ground = shot.pixelColor(r.topLeft());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green())
                    + qAbs(c.blue() - ground.blue())
                > 90;
        }
    return n;
}

// What a screen gets wrong: cut titles, pictures without strokes, buttons that show nothing.
QStringList faultsOf(const QString &screen, const QString &controlsFile, const QString &shotFile)
{
    QFile f(controlsFile);
    if (!f.open(QIODevice::ReadOnly))
        return { screen + ": no controls written" };
    const QJsonArray controls = QJsonDocument::fromJson(f.readAll()).array();
    const QImage shot(shotFile);
    if (shot.isNull() || controls.isEmpty())
        return { screen + ": no shot or no controls" };
    QStringList faults;
    for (const QJsonValue &v : controls) {
        const QJsonObject c = v.toObject();
        const QString title = c.value("title").toString();
        const QString what = QStringLiteral("%1: %2 \"%3\" at %4,%5")
                                 .arg(screen, c.value("kind").toString(), title)
                                 .arg(rectOf(c.value("frame")).x())
                                 .arg(rectOf(c.value("frame")).y());
        if (c.value("cut").toBool())
            faults << what + " is cut";
        if (c.contains("image")) {
            const QRect image = rectOf(c.value("image"));
            // The picture's rectangle must lie in the window and show some strokes.
            if (shot.rect().intersects(image) && strokePixels(shot, image) < image.width())
                faults << what
                        + QStringLiteral(" shows no picture in %1x%2+%3+%4")
                              .arg(image.width())
                              .arg(image.height())
                              .arg(image.x())
                              .arg(image.y());
        }
        // A button without a title or picture of its own may draw itself; it must show something.
        const QRect frame = rectOf(c.value("frame"));
        if (c.value("empty").toBool() && frame.intersects(shot.rect())
            && strokePixels(shot, frame.adjusted(1, 1, -1, -1)) < 10)
            faults << what + " shows neither a title nor a picture";
    }
    return faults;
}

struct Screen
{
    QString name;
    QStringList stepsBefore; // what brings it on screen
};

// Runs the application over the screens, writing controls and a shot for each, and answers the
// faults of all of them.
QStringList runScreens(vltest::AppRun &app, const QStringList &start, const QList<Screen> &screens)
{
    QStringList lines = start;
    QStringList written;
    for (const Screen &s : screens) {
        lines << s.stepsBefore;
        lines << "controls " + app.outputPath(s.name + ".json") << "shot " + app.outputPath(s.name + ".png");
        written << s.name;
    }
    lines << "wait 500"
          << "quit";
    const auto result = app.run({}, vltest::scriptOf(lines), 120000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    QStringList faults;
    for (const QString &name : written) {
        std::cout << "controls shot: " << app.outputPath(name + ".png").toStdString() << std::endl;
        faults << faultsOf(name, app.outputPath(name + ".json"), app.outputPath(name + ".png"));
    }
    return faults;
}

std::string listed(const QStringList &faults)
{
    return "\n  " + faults.join("\n  ").toStdString();
}

} // namespace

TEST(DisplayControls, TheFirstStartPromptsAndTheLibraryShowWholeTitlesAndTheirPictures)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    vltest::AppRun app;
    const QStringList faults = runScreens(app, { "waitfor prompt:successorFirstStart 30000", "wait 1500" },
        {
            { "first-start-prompt", {} },
            { "user-guide", { "tap Not Now", "wait 1500" } },
            { "library", { "tap Close", "wait 1500" } },
        });
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:" << listed(faults);

    // The next start asks about cloud sync.
    vltest::AppRun second;
    ASSERT_TRUE(second.seedDefaults({ { "corvane_isappstarted", true } }));
    const QStringList cloud
        = runScreens(second, { "waitfor prompt:icloud 30000", "wait 1500" }, { { "cloud-prompt", {} } });
    EXPECT_TRUE(cloud.isEmpty()) << cloud.size() << " faults:" << listed(cloud);
}

TEST(DisplayControls, TheReaderItsMenusTheCardEditorAndTheSearchShowWholeTitlesAndTheirPictures)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    vltest::AppRun app;
    seedBook(app);
    // The page's first line lies across the reader's top half; a sweep with the text tool makes a
    // highlight whose note menu opens, a sweep with the select tool shows the selection menu.
    const QString sweep = QStringLiteral("drag 470 120 820 120");
    const QStringList faults = runScreens(app, { "waitfor " + kOpen + " 30000", "wait 2500" },
        {
            { "reader", {} },
            { "note-menu", { "tool 1", sweep, "wait 2000" } },
            { "selection-menu",
                { "click 300 650", "wait 500", "key Escape", "wait 800", "tool 0", "drag 470 200 800 200",
                    "wait 1500" } },
            { "card-editor",
                { "key Escape", "wait 500", "key Ctrl+4", "waitfor NoteEditPopup 5000", "wait 2000" } },
            { "card-answer", { "key Space", "wait 1200" } },
            { "search",
                { "key Escape", "waitfor CancelEditNote 5000", "wait 800", "key Ctrl+F", "wait 1500" } },
        });
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:" << listed(faults);
}
