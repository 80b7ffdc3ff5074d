// Files handed to the application, by its own start or by a later one: they reach the file
// opening; our URLs are logged; anything else is logged and ignored.
#include "support/AppRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

TEST(OpenFiles, ASecondStartHandsItsFileToTheFirstAndEnds)
{
    vltest::AppRun app;
    const QString book = app.documentsHome() + "/Handed Over.pdf";
    ASSERT_TRUE(app.writeFile(book, "%PDF-1.4 handed over"));
    const QString firstTrace = app.home() + "/trace-1.jsonl"; // the first run of this AppRun
    int secondExit = -1;
    const auto first = app.run({}, "wait 5000\nquit\n", 30000, [&] {
        // Once the first instance listens, a second start with a file, a word that is neither a
        // file nor our URL, and one of our URLs.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QFile trace(firstTrace);
            if (trace.open(QIODevice::ReadOnly) && trace.readAll().contains("\"listening\""))
                break;
            QThread::msleep(20); // the other process's start, not our clock
        }
        QProcess second;
        second.setProcessEnvironment(app.environment());
        second.setWorkingDirectory(app.home());
        second.start(vltest::AppRun::binaryPath(), { book, "no-such-thing", "revuvivudivud://note?id=N1" });
        second.waitForFinished(15000);
        secondExit = second.exitCode();
    });
    EXPECT_EQ(secondExit, 0) << "the second start delivers and ends";
    ASSERT_EQ(first.exitCode, 0) << first.stderrText.toStdString();
    QStringList opened;
    bool url = false;
    for (const QJsonObject &line : first.trace) {
        if (line.value("name").toString() == "AppDelegate::application:openFiles:") {
            for (const QJsonValue &f : line.value("info").toObject().value("files").toArray())
                opened << f.toString();
        }
        url = url
            || (line.value("name").toString() == "appCallFromUrl"
                && line.value("info").toObject().value("url").toString() == "revuvivudivud://note?id=N1");
    }
    EXPECT_EQ(opened, QStringList { book }) << "the file reached the file opening, nothing else did";
    EXPECT_TRUE(url) << "our URL reached the running instance's dispatch";
    EXPECT_TRUE(first.stderrText.contains("ignoring missing file")) << first.stderrText.toStdString();
}
