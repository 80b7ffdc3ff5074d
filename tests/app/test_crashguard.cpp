// The crash guard end to end: a profile whose last run died while opening a book starts with the
// book set aside and the question on screen; "No" puts the file back.
#include "model/AppStoreServices.h"
#include "support/AppRun.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing it with non-empty contents fails
    // just as a wrong file would.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pixels that differ from white: the alert and its dimming.
int nonWhitePixels(const QImage &image)
{
    int n = 0;
    // RGB32 gives four bytes a pixel, so a row can be read as QRgb; its top byte carries no alpha,
    // hence the mask before comparing with opaque white.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            n += (line[x] | 0xff000000) != qRgb(255, 255, 255);
    }
    return n;
}

} // namespace

TEST(CrashGuardRun, TheAlertShowsAndNoPutsTheBookBack)
{
    vltest::AppRun app;
    const QString book = app.documentsFolder() + "/Crashing Book.pdf";
    const QByteArray contents = "%PDF-1.4 the book that stopped the last run";
    ASSERT_TRUE(app.writeFile(book, contents));
    {
        // The block destroys the context and store before the application opens the same data
        // folder.
        AppStoreServices store(app.dataFolder());
        auto context = store.managedObjectContext();
        ASSERT_TRUE(context);
        auto record = context->insertNewObject("Book");
        // The same value goes into corvane_bookopening below, which ties the mark to this record
        // and its file.
        record->setValue("md5", "md5-crashing");
        record->setValue("file", "Crashing Book.pdf");
        ASSERT_TRUE(context->save());
    }
    ASSERT_TRUE(app.seedDefaults({ { "corvane_bookopening", "md5-crashing" }, { "corvane_apprunning", true },
        { "corvane_isappstarted", true }, { "corvane_newcloudmodeset0", true },
        { "corvane_showvl3", true } }));

    const QString png = app.outputPath("crash-alert.png");
    // The shot comes before the tap because the answer dismisses the alert.
    const auto result = app.run({}, "wait 700\nshot " + png + "\ntap No\nwait 200\nquit\n");
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();

    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(nonWhitePixels(shot), 1000) << "the alert is on screen";
    // Pixels cannot tell which alert was drawn; the trace names it.
    bool alerted = false;
    for (const QJsonObject &line : result.trace)
        alerted = alerted || line.value("name").toString() == "alert:BookFileCrashAlertTitle";
    EXPECT_TRUE(alerted);
    EXPECT_EQ(readFile(book), contents) << "No put the file back";
    // An untouched book would also pass the check above; the copy shows it really was set aside.
    EXPECT_EQ(readFile(book + ".bak"), contents) << "and the copy aside stays";
    const QVariantMap d = app.readDefaults();
    EXPECT_FALSE(d.contains("corvane_bookopening")) << "the answer cleared the mark";
    // A missing key also reads as false here, so the flag may be cleared or removed.
    EXPECT_FALSE(d.value("corvane_apprunning").toBool());
}
