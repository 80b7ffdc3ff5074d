// Tagging a note end to end under a real X server: a profile whose notebook lists #Quince and #Pear
// opens its book; the script highlights the first line, clicks the passage (its note is focused,
// its menu shows), chooses Edit > Edit Tags, ticks #Pear in the editor and closes it. The store
// holds the note's new hashtag, the trace shows the editor's change going out, and the shot of the
// open editor shows both sections with the ticked row. Run with VL_KEEP_TEST_HOME=1 to keep the
// PNGs (their paths are printed).
#include "support/AppRun.h"
#include "support/SeedBook.h"
#include "support/ShotChecks.h"

#include "model/CvTopic.h"

#include <QImage>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString kFile = QStringLiteral("Tag Book.pdf");
const QString kTopic = QStringLiteral("E2E-TAGS-1");
// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");
constexpr int kHostW = 1200;
constexpr int kReaderBottom = 800 - 44;

// The bands of rows (at least 10 high) of `area` that are mostly the light grey of a section
// header's strip.
int stripBands(const QImage &shot, const QRect &area)
{
    int bands = 0, run = 0;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        int n = 0;
        for (int x = area.left(); y <= area.bottom() && x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += c.hsvSaturation() < 30 && qGray(c.rgb()) > 160 && qGray(c.rgb()) < 200;
        }
        if (y <= area.bottom() && n > area.width() * 0.6) {
            ++run;
        } else {
            bands += run >= 10;
            run = 0;
        }
    }
    return bands;
}

} // namespace

TEST(DisplayHashtags, TheNotesTagEditorTicksAHashtagThatTheStoreKeeps)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    const QString bookPath = app.documentsFolder() + "/" + kFile;
    ASSERT_TRUE(app.writeFile(
        bookPath, QByteArray::fromStdString(vltest::textPage({ "Quince and pear", "grow by the wall" }))));
    vltest::seedBookInNotebook(app, bookPath, kTopic, QStringLiteral("Orchard"), 1);
    vltest::withProfileStore(app, [](CvModelTool &tool) {
        const auto topic = tool.getTopicFromId(kTopic);
        ASSERT_TRUE(topic);
        topic->setHashtags(QStringLiteral("#Quince #Pear"));
    });

    // Where the first line shows.
    const QString plain = app.outputPath("tags-before.png");
    auto result = app.run(
        {}, vltest::scriptOf({ "waitfor " + kOpen + " 30000", "wait 2500", "shot " + plain, "quit" }), 90000);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    const QList<QRect> bands = vltest::textBands(QImage(plain), QRect(0, 0, kHostW, kReaderBottom));
    ASSERT_GE(bands.size(), 2) << "the page's lines show: " << plain.toStdString();
    const QRect line = bands.first();

    const QString open = app.outputPath("tags-editor.png");
    const QString ticked = app.outputPath("tags-ticked.png");
    const QString closed = app.outputPath("tags-closed.png");
    const int y = line.center().y();
    result = app.run({},
        vltest::scriptOf({ "waitfor " + kOpen + " 30000", "wait 2500", "tool 1",
            QStringLiteral("drag %1 %2 %3 %2").arg(line.left() + 2).arg(y).arg(line.right() - 2), "wait 1500",
            "key Escape", "wait 500", QStringLiteral("click %1 %2").arg(line.center().x()).arg(y),
            "wait 1000", "menu Edit Tags", "waitfor EditTagOfNote 5000", "wait 1500", "shot " + open,
            "tap #Pear", "waitfor UpdateHashtags 5000", "wait 1000", "shot " + ticked, "tap Close",
            "wait 1000", "shot " + closed, "quit" }),
        120000);
    std::cout << "tag shots: " << open.toStdString() << " " << ticked.toStdString() << " "
              << closed.toStdString() << std::endl;
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();

    // The note holds the hashtag on disk.
    EXPECT_EQ(vltest::sqliteRows(
                  app.dataFolder(), "select count(*) from e_BookNote where notes_text like '%#Pear%'"),
        QStringList { "1" });
    // The trace: the editor's change goes out (UpdateHashtags, then the refresh of the notebook
    // with the note) after the editor opened.
    int openedAt = -1, refreshed = -1;
    for (int i = 0; i < result.trace.size(); ++i) {
        const QJsonObject line = result.trace.at(i);
        if (line.value("name") == "EditTagOfNote")
            openedAt = i;
        if (openedAt >= 0 && line.value("name") == "RefreshAfterDBChange"
            && line.value("info").toObject().value("topicid") == kTopic && refreshed < 0)
            refreshed = i;
    }
    EXPECT_GE(openedAt, 0);
    EXPECT_GT(refreshed, openedAt) << "the tick refreshes the note's notebook";

    // The open editor: two section strips; after the tick, a check mark in the tint beside #Pear.
    const QImage shown(open), afterTick(ticked), afterClose(closed);
    ASSERT_FALSE(shown.isNull());
    ASSERT_FALSE(afterTick.isNull());
    int changed = 0;
    QRect editorArea;
    for (int yy = 0; yy < shown.height(); ++yy)
        for (int xx = 0; xx < shown.width(); ++xx)
            if (shown.pixel(xx, yy) != afterClose.pixel(xx, yy)) {
                ++changed;
                editorArea = editorArea.united(QRect(xx, yy, 1, 1));
            }
    ASSERT_GT(changed, 10000) << "the editor shows over the workspace";
    EXPECT_EQ(stripBands(shown, editorArea), 2) << "both sections' headers";
    EXPECT_GT(vltest::tintedPixels(afterTick, editorArea), vltest::tintedPixels(shown, editorArea) + 50)
        << "the ticked row's mark";
}
