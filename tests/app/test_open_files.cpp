// Files handed to the application, by its own start or by a later one: a book joins the library
// (a copy in the library folder, its record in the store); our URLs are logged; anything else is
// logged and ignored.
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
        if (line.value("kind").toString() == "open" && line.value("info").toObject().value("kind") == "file")
            opened << line.value("name").toString();
        url = url
            || (line.value("name").toString() == "appCallFromUrl"
                && line.value("info").toObject().value("url").toString() == "revuvivudivud://note?id=N1");
    }
    EXPECT_TRUE(opened.contains(book)) << "the file reached the running instance";
    QFile copy(app.documentsFolder() + "/Handed Over.pdf");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << "the book was copied into the library folder";
    EXPECT_EQ(copy.readAll(), "%PDF-1.4 handed over");
    QProcess sqlite;
    sqlite.start("sqlite3", { app.dataFolder() + "/Vellorances.sqlite", "select file from e_Book" });
    ASSERT_TRUE(sqlite.waitForFinished(15000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), "Handed Over.pdf")
        << "one record, for the copy";
    EXPECT_TRUE(url) << "our URL reached the running instance's dispatch";
    EXPECT_TRUE(first.stderrText.contains("ignoring missing file")) << first.stderrText.toStdString();
}
