// Page notes, bookmarks and the lasso end to end under a real X server: a fresh profile's one-page
// book (a dark square near the top of the page) opens at launch with pages one under another. The
// script makes a page note with the reader pane's new-note command (its card opens for a comment
// in the note line, where a phrase and Return make its title and a second phrase its comment), bookmarks the
// page with the bookmark button, and clicks a diamond around the square with the lasso tool. sqlite3 reads
// the notes and the bookmark back; the last shot shows the lasso's note drawn along the diamond, not its
// bounding box. Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are printed).
#include "support/AppRun.h"
#include "support/PdfBuilder.h"
#include "support/SeedBook.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <QJsonObject>
#include <QPolygon>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using vltest::scriptOf;
using vltest::sqliteRows;
using vltest::tintedPixels;

const QString kFile = QStringLiteral("Marks Book.pdf");
const QString kTopic = QStringLiteral("E2E-MARKS-1");
const QString kMarks = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");
// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");
// The host view is 1200 x 800; with the note line open the reader keeps the left 876 points above
// the 44-point tool bar and the 32-point browse strip on it.
constexpr int kReaderRight = 1200 - 324;
constexpr int kReaderBottom = 800 - 44 - 32;

// The bounding box of the dark pixels of the reader area: the page's square.
QRect darkBox(const QImage &shot)
{
    QRect box;
    for (int y = 0; y < kReaderBottom; ++y)
        for (int x = 0; x < kReaderRight; ++x)
            if (qGray(shot.pixel(x, y)) < 60)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

class DisplayMarks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
            << "needs X (ctest runs it under Xvfb with the xvfb label)";
        const QString bookPath = app.documentsFolder() + "/" + kFile;
        // A 600 x 800 page with a dark 200-point square whose top lies 150 points below the page's.
        ASSERT_TRUE(app.writeFile(bookPath,
            QByteArray::fromStdString(vltest::PdfBuilder::onePage("0.1 g 200 450 200 200 re f", 600, 800))));
        vltest::seedBookInNotebook(app, bookPath, kTopic, QStringLiteral("Marks"), 1);
    }
    vltest::AppRun::Result run(const QStringList &steps)
    {
        QStringList lines { "waitfor " + kOpen + " 30000", "wait 2500" };
        lines << steps << "wait 1500"
              << "quit";
        const auto result = app.run({}, scriptOf(lines), 120000);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
        return result;
    }

    vltest::AppRun app;
};

} // namespace

TEST_F(DisplayMarks, APageNoteABookmarkAndALassoAroundAFigure)
{
    // Where the square shows once the note line is open (it opens with the page note).
    const QString plain = app.outputPath("marks-before.png");
    run({ "click 1188 378", "waitfor SwitchNoteLine", "wait 1000", "shot " + plain });
    const QRect square = darkBox(QImage(plain));
    ASSERT_GT(square.width(), 100) << "the square shows";

    // A diamond around the square, closed by a click 3 points from its first corner. The reader's
    // lower edge may cut the square: the lowest corner then stays just above that edge.
    const QPoint c = square.center();
    const int r = square.width() / 2 + 40;
    const int below = std::min(r, square.bottom() - 8 - c.y());
    const QPolygon diamond { c + QPoint(0, -r), c + QPoint(r, 0), c + QPoint(0, below), c + QPoint(-r, 0) };
    const QString lassoed = app.outputPath("marks-lasso.png");
    QStringList steps { "tap Add Text Note", "waitfor SwitchNoteLine", "wait 1500",
        "shot " + app.outputPath("marks-editing.png"), "type Quiet harbour", "key Return", "wait 800",
        "type Boats rest here", "key Return", "wait 800", "shot " + app.outputPath("marks-typed.png") };
    steps << "tap Add Bookmark"
          << "wait 500"
          << "tool 3";
    for (const QPoint &p : diamond)
        steps << QStringLiteral("click %1 %2").arg(p.x()).arg(p.y()) << "wait 300";
    steps << QStringLiteral("click %1 %2").arg(diamond[0].x() + 3).arg(diamond[0].y()) << "wait 2000"
          << "shot " + lassoed;
    const auto result = run(steps);
    std::cout << "marks shots: " << plain.toStdString() << " " << lassoed.toStdString() << std::endl;

    const QString inTopic = "FROM e_BookNote WHERE topicid = '" + kTopic + "'";
    // The page note is made and handed to the note line for its comment: the first phrase became
    // its title, the second its one comment; a page note sits at one point.
    const QStringList typed = sqliteRows(app.dataFolder(),
        "SELECT notes_text || '|' || (startpos = endpos) || '|' || length(noteid) " + inTopic
            + " AND notetitle = 'Quiet harbour'");
    ASSERT_EQ(typed.size(), 1) << "the page note is kept";
    EXPECT_EQ(typed.first(), "Boats rest here|1|36");
    const QStringList marks = sqliteRows(app.dataFolder(),
        "SELECT startpage || '|' || startpos || '|' || notes_text FROM e_BookNote WHERE topicid = '" + kMarks
            + "'");
    ASSERT_EQ(marks.size(), 1) << "one bookmark";
    EXPECT_TRUE(marks.first().startsWith("1|0,0|")) << marks.first().toStdString();
    EXPECT_TRUE(marks.first().contains("#bookmarks Page 1")) << marks.first().toStdString();
    const QStringList lassoNotes
        = sqliteRows(app.dataFolder(), "SELECT startpos " + inTopic + " AND startpos LIKE '%,1,4,%'");
    ASSERT_EQ(lassoNotes.size(), 1) << "one lasso note with its four points on page 1";
    EXPECT_EQ(lassoNotes.first().split(',').size(), 2 + 2 + 8) << lassoNotes.first().toStdString();

    const QImage shot(lassoed);
    ASSERT_FALSE(shot.isNull());
    // The lasso's note is drawn in the tint along the diamond, over the paper above the square.
    const QRect apex(c.x() - 20, c.y() - r + 4, 40, 30);
    ASSERT_LT(apex.bottom(), square.top());
    EXPECT_GT(tintedPixels(shot, apex), 30) << "the note follows the lasso at its top corner";
    // The diamond's bounding box corners lie outside the lasso: no tint there.
    for (const QPoint &corner :
        { c + QPoint(-r, -r), c + QPoint(r, -r), c + QPoint(-r, r), c + QPoint(r, r) }) {
        const QRect area = QRect(corner, QSize(1, 1))
                               .adjusted(-r / 5, -r / 5, r / 5, r / 5)
                               .intersected(QRect(0, 0, kReaderRight, kReaderBottom));
        // A corner below the reader has nothing of the page to look at.
        EXPECT_LE(tintedPixels(shot, area), area.width() * area.height() / 20)
            << "clipped to the lasso near " << corner.x() << "," << corner.y();
    }
}
