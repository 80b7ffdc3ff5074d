// The library home end to end under a real X server: two PDFs copied into the library folder of a
// fresh profile (the folder does not exist before the start) while the application runs show on
// the shelf's book grid with their covers once the folder watch's quiet time has passed, and a click
// on a cover opens that book in the workspace. Run with VL_KEEP_TEST_HOME=1 to keep the PNG (its path is
// printed).
#include "library/LibraryRefresh.h"
#include "support/AppRun.h"
#include "support/PdfBuilder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Pixels close to `rgb` inside `area` of the shot.
int countNear(const QImage &shot, const QRect &area, QRgb rgb)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qAbs(qRed(p) - qRed(rgb)) < 40 && qAbs(qGreen(p) - qGreen(rgb)) < 40
                && qAbs(qBlue(p) - qBlue(rgb)) < 40)
                ++n;
        }
    return n;
}

// Waits (bounded) until the running application's trace holds `name`: the other process's
// progress, which no clock of ours can stand in for.
bool traceShows(const QString &traceFile, const QString &name, int patienceMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < patienceMs) {
        QFile trace(traceFile);
        if (trace.open(QIODevice::ReadOnly) && trace.readAll().contains(name.toUtf8()))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

TEST(DisplayHome, CopiedBooksShowWithCoversAfterTheQuietTimeAndAClickOpensOne)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    ASSERT_TRUE(app.seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_FALSE(QFile::exists(app.documentsFolder())) << "a fresh user has no library folder yet";
    // One red and one blue page: the covers tell the books apart.
    const std::string red = vltest::PdfBuilder::onePage("1 0 0 rg 0 0 300 400 re f", 300, 400);
    const std::string blue = vltest::PdfBuilder::onePage("0 0 1 rg 0 0 300 400 re f", 300, 400);
    const QString png = app.outputPath("home-books.png");
    // Both covers drawn, then past the watch's save-and-hide: the identity files the pass writes
    // next to the books change the folder once more, so the wait display goes 10 s after that.
    const QString script
        = QStringList { "waitfor RefreshBookThumbmails 60000", "waitfor RefreshBookThumbmails 60000",
              "wait 12000", "shot " + png, "click 316 245", "wait 2500", "quit" }
              .join('\n')
        + '\n';
    bool copied = false;
    const auto result = app.run({}, script, 90000, [&] {
        // The quiet seconds count from when the root starts watching the documents folder, which on
        // a slow machine is seconds after the touch launch began building it; the root starts
        // sharing the library on the network right after that.
        if (!traceShows(app.home() + "/trace-1.jsonl", "\"RootSharing::start\"", 30000))
            return;
        // The watch ignores changes in its first quiet seconds; the books arrive after them.
        QThread::msleep(LibraryRefresh::kStartQuietMs + 1000);
        copied = vltest::PdfBuilder::writeFile((app.documentsFolder() + "/Red Book.pdf").toStdString(), red)
            && vltest::PdfBuilder::writeFile((app.documentsFolder() + "/Blue Book.pdf").toStdString(), blue);
    });
    ASSERT_TRUE(copied) << "the watch started and the books were copied";
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    std::cout << "book grid shot: " << png.toStdString() << std::endl;

    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    // The shelf's book grid beside the tags' column, under the tab bar; its first item's cover
    // lies around (316, 245), where the click went.
    const QRect grid(216, 40, 984, 760);
    EXPECT_GT(countNear(shot, grid, qRgb(255, 0, 0)), 500) << "the red book's cover";
    EXPECT_GT(countNear(shot, grid, qRgb(0, 0, 255)), 500) << "the blue book's cover";
    const QRect firstCover(266, 185, 100, 120);
    EXPECT_GT(
        countNear(shot, firstCover, qRgb(255, 0, 0)) + countNear(shot, firstCover, qRgb(0, 0, 255)), 5000)
        << "the first item's cover is where the click goes";

    // The click handed one book to the workspace, which remembers it as the book to reopen.
    const QVariantMap defaults = app.readDefaults();
    const QString opened = defaults.value("corvane_lastbookmd5").toString();
    EXPECT_EQ(opened.size(), 64) << "the click opened a book of the library";
}
