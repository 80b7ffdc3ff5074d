// The notebook pane's mind map exported as a PDF file end to end under a real X server: a profile
// whose notebook holds three question cards opens its book; the script shows the notebook pane's
// mind map, gives the pane's PDF export command and closes the preview with Done. The file is
// written into the private temporary folder as "MindMap_<notebook>.pdf", read by independent tools
// (pdfinfo: one letter-sized page; pdftotext: every card's title), and the shot of the open preview
// shows the file's page: a white sheet over the workspace with the map's words on it, gone again
// after Done. Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are printed).
#include "support/AppRun.h"
#include "support/PopplerTools.h"
#include "support/SeedBook.h"
#include "support/ShotChecks.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString kFile = QStringLiteral("Map Book.pdf");
const QString kTopic = QStringLiteral("E2E-MAPPDF-1");
const QString kNotebook = QStringLiteral("Physics");
// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");
constexpr int kCards = 3;

// The part of `after` that differs from `before`, as one rectangle (empty when nothing differs).
QRect changedArea(const QImage &before, const QImage &after)
{
    QRect area;
    for (int y = 0; y < qMin(before.height(), after.height()); y += 2)
        for (int x = 0; x < qMin(before.width(), after.width()); x += 2)
            if (before.pixel(x, y) != after.pixel(x, y))
                area = area.united(QRect(x, y, 2, 2));
    return area;
}

} // namespace

TEST(DisplayNotebookPdf, TheMindMapBecomesALetterPageFileShownInThePreviewAndDoneClosesIt)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    vltest::seedBookWithCards(
        app, kFile, { "Waves and light", "travel far" }, kTopic, kNotebook, kCards, 600);

    const QString map = app.outputPath("notebook-pdf-map.png");
    const QString preview = app.outputPath("notebook-pdf-preview.png");
    const QString closed = app.outputPath("notebook-pdf-closed.png");
    const auto result = app.run({},
        vltest::scriptOf({ "waitfor " + kOpen + " 30000", "wait 2500", "key Ctrl+6", "wait 1500",
            // The notebook alone: its view switch (Outline, Mind Map, Both) under the bar.
            "click 600 95", "wait 2000", "shot " + map, "notebookpdf", "waitfor StopWaitHUD 30000",
            "wait 2000", "shot " + preview, "tap Done", "wait 2000", "shot " + closed, "quit" }),
        120000);
    std::cout << "notebook PDF shots: " << map.toStdString() << " " << preview.toStdString() << " "
              << closed.toStdString() << std::endl;
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();

    // The file: one letter-sized page holding every card's title.
    const QString pdf = app.cacheHome() + "/Vellorance/tmp/MindMap_" + kNotebook + ".pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    const QString info = vltest::runPopplerTool("pdfinfo", { pdf });
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << info.toStdString();
    const QString words = vltest::runPopplerTool("pdftotext", { pdf, "-" }).simplified();
    for (int i = 1; i <= kCards; ++i)
        EXPECT_TRUE(words.contains(QStringLiteral("Question %1").arg(i))) << words.toStdString();

    // The preview: a sheet over the workspace, mostly the page's light ground, with the map's words
    // on it, larger than the map showed them (the page is drawn to the sheet's width).
    const QImage beforeShot(map), previewShot(preview), closedShot(closed);
    ASSERT_FALSE(beforeShot.isNull());
    ASSERT_FALSE(previewShot.isNull());
    ASSERT_FALSE(closedShot.isNull());
    const QRect sheet = changedArea(beforeShot, previewShot);
    ASSERT_GT(sheet.width() * sheet.height(), beforeShot.width() * beforeShot.height() / 4)
        << "the preview covers a large part of the workspace";
    EXPECT_GT(vltest::lightPixels(previewShot, sheet, 230), sheet.width() * sheet.height() / 2)
        << "the page's ground";
    const QList<QRect> lines = vltest::textBands(previewShot, sheet.adjusted(0, 50, 0, 0), 20);
    ASSERT_GE(lines.size(), 2) << "the map's titles show on the page";
    const QList<QRect> before = vltest::textBands(beforeShot, QRect(0, 120, beforeShot.width(), 600), 20);
    ASSERT_FALSE(before.isEmpty()) << "the map shows its titles";
    EXPECT_GT(lines.first().height(), before.first().height()) << "drawn larger than on the map";
    // Done: the workspace as before the export.
    const QRect left = changedArea(beforeShot, closedShot);
    EXPECT_LT(left.width() * left.height(), sheet.width() * sheet.height() / 4) << "the preview has gone";
}
