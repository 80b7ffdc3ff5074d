// The fixture outline on a real X display, in tree order and sorted by date: deeper rows start
// further right, notes with children show their fold marker, and a sorted outline heads its rows
// with a section header; a row's comment area shows its text, picture, link and audio button. Run with
// VL_KEEP_TEST_HOME=1 to keep the shots (their paths are printed).
#include "OutlineFixture.h"

#include "support/HostWidgetShot.h"
#include "support/ShotChecks.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include "base/media/MediaImageSources.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "support/FakeOutlineHost.h"

#include <QBuffer>
#include <QWindow>

#include <iostream>

using namespace outlinetest;

namespace {

constexpr int kWaitMs = 20000;

// The leftmost column of `area` holding text.
int firstDarkColumn(const QImage &shot, const QRect &area)
{
    // Tests strips one pixel wide from left to right, so the first hit is the leftmost. -1 means
    // that the area holds no text, which callers must rule out before comparing columns.
    for (int x = area.left(); x <= area.right(); ++x)
        if (vltest::darkPixels(shot, QRect(x, area.top(), 1, area.height())) > 0)
            return x;
    return -1;
}

// Pixels of `area` that are not (near) white.
int inkedPixels(const QImage &shot, const QRect &area)
{
    // The limit of 200 on the 0 to 255 grey scale takes in coloured and mid-grey shapes such as
    // markers and icons, not just black text. The area must lie inside the shot, as it is not
    // clipped here.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 200;
    return n;
}

// Adds the picture taking to the outline fixture: a test builds and sizes a table, has it shot in
// a window of its own, and then measures the returned image.
class OutlineDisplay : public OutlineTest
{
protected:
    // The caller sets the table's frame and loads its rows first. The local `host` hides the one
    // that the comment test sets `syncLoad` on.
    QImage shoot(DigestTableView &table, const QString &name)
    {
        ui::HostWidget host;
        host.resize(500, 1150);
        host.window()->setBackgroundColor(Qt::white);
        // sharedFromThis() needs the table to be owned by a shared pointer already, as the ones
        // from outline() are.
        host.window()->addSubview(table.sharedFromThis());
        host.show();
        EXPECT_TRUE(vltest::waitUntil(
            [&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, kWaitMs));
        // Brings the rows up to date before the shot, without waiting for the next layout pass.
        table.layoutIfNeeded();
        const QImage shot = vltest::shootHost(host);
        const QString path
            = QString::fromStdString(vltest::makeTempDir("outline-shot")) + "/" + name + ".png";
        EXPECT_TRUE(shot.save(path));
        std::cout << "outline shot: " << path.toStdString() << std::endl;
        // Takes the table out before the window is destroyed, so the tests can go on asking it for
        // rows and cells. Its frame starts at 0, 0, so those rects still match the pixels of the
        // shot.
        table.removeFromSuperview();
        return shot;
    }
};

} // namespace

TEST_F(OutlineDisplay, TheTreeShowsIndentedRowsWithFoldMarkers)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    fill();
    auto table = outline("T1", 500);
    // As tall as the window in shoot(), so that the whole tree can be measured in one shot.
    table->setFrame(QRectF(0, 0, 500, 1150));
    table->initTemplate();
    const QImage shot = shoot(*table, "tree");
    // shown() lists the note ids in row order, so an id's position there is its row number.
    auto rowRect = [&](const QString &id) {
        const int row = int(shown(*table).indexOf(id));
        return table->convertRectTo(table->rectForRowAtIndexPath({ 0, row }), nullptr).toRect();
    };
    const QRect root = rowRect("p1"), child = rowRect("c2"), grandchild = rowRect("g1");
    ASSERT_TRUE(QRect(0, 0, 500, 1150).contains(grandchild)) << "the whole tree is on screen";
    // Skips the first 40 columns, where the root's fold marker would be found before its text, and
    // 4 pixels at the top and bottom to keep clear of the neighbouring rows.
    const int rootText = firstDarkColumn(shot, root.adjusted(40, 4, 0, -4));
    const int deepText = firstDarkColumn(shot, grandchild.adjusted(40, 4, 0, -4));
    ASSERT_GT(rootText, 0);
    // The expected step is 56 points. Asking for more than 40 leaves 16 for first letters that
    // begin at different distances from their left edge.
    EXPECT_GT(deepText, rootText + 40) << "two levels deeper: 30 + 26 points further right";
    // Fold markers: p1 and c2 have children (a triangle), g1 a dot; each left of its note block.
    EXPECT_GT(inkedPixels(shot, QRect(root.x(), root.y() + 16, 30, 25)), 20);
    // The same 30 x 25 box as for the root, moved right by the indent: 30 for the first level,
    // then 30 + 26 = 56 for the second. A change to the indents must be followed here.
    EXPECT_GT(inkedPixels(shot, QRect(child.x() + 30, child.y() + 16, 30, 25)), 20);
    EXPECT_GT(inkedPixels(shot, QRect(grandchild.x() + 56, grandchild.y() + 16, 30, 25)), 4);
    EXPECT_GT(inkedPixels(shot, QRect(root.x(), root.y() + 16, 30, 25)),
        inkedPixels(shot, QRect(grandchild.x() + 56, grandchild.y() + 16, 30, 25)))
        << "a triangle is larger than a dot";
}

TEST_F(OutlineDisplay, TheSortedOutlineHeadsItsSections)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    fill();
    auto table = outline("T1", 500);
    table->setFrame(QRectF(0, 0, 500, 700));
    table->setSortType(1);
    table->initTemplate();
    const QImage shot = shoot(*table, "sorted");
    EXPECT_GT(inkedPixels(shot, QRect(100, 8, 300, 24)), 30) << "the day text in the header bar";
    // Starts at y = 40, under the header bar, and runs 660 down to the table's bottom edge at 700.
    EXPECT_GT(vltest::darkPixels(shot, QRect(0, 40, 500, 660)), 300) << "rows below the header";
    // These are the columns where the root rows of the tree have their markers.
    EXPECT_EQ(vltest::darkPixels(shot, QRect(0, 60, 40, 600)), 0) << "no fold markers in a sorted outline";
}

TEST_F(OutlineDisplay, TheCommentAreaShowsTextsPicturesLinksAndAudio)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    host.syncLoad = true; // pictures in place when the rows are drawn
    QImage red(200, 80, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // A made-up key, not the hash of the PNG. That is enough, because the source below just
    // compares strings; it answers other keys, such as the audio's, with empty data.
    const QString md5 = QString(32, QLatin1Char('3'));
    MediaImageSources::setMediaData([&](const QString &hash) { return hash == md5 ? png : QByteArray(); });
    topic("T1");
    // The link comment below names this note by its id, and the cell's link map is later searched
    // for the same id.
    note("target", 1, { { "highlight_text", "the linked excerpt" } });
    auto n = note("c", 2, { { "notetitle", "Comments" } });
    // The order counts: the views are picked by position below, the text at 0, the picture at 1
    // and the audio last.
    n->setNotes({ QVariantMap {
                      { "type", "TextNote" }, { "text", "A remark with www.example.org and #tag" } },
        QVariantMap { { "type", "PaintNote" }, { "paint", md5 }, { "size", QSizeF(200, 80) } },
        QVariantMap { { "type", "LinkNote" }, { "noteid", "target" }, { "q_htext", "the linked excerpt" } },
        QVariantMap { { "type", "AudioNote" }, { "audio", QString(32, QLatin1Char('4')) } } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T1", 500);
    table->setFrame(QRectF(0, 0, 500, 700));
    table->initTemplate();
    const QImage shot = shoot(*table, "comments");
    const int row = int(shown(*table).indexOf("c"));
    ASSERT_GE(row, 0);
    // The cast gives null both for a missing cell and for one of another type, so the assert below
    // covers both.
    auto *cell = dynamic_cast<DigestTableViewCell *>(table->cellForRowAtIndexPath({ 0, row }));
    ASSERT_NE(cell, nullptr);
    const auto views = cell->noteContainer()->subviews();
    ASSERT_GE(views.size(), 4);
    auto onScreen = [&](const ui::View &v) { return v.convertRectTo(v.bounds(), nullptr).toRect(); };
    const QRect picture = onScreen(*views[1]);
    int reds = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x)
            reds += shot.pixelColor(x, y).red() > 200 && shot.pixelColor(x, y).green() < 80;
    // Over half of the picture's area, so smoothed edges or a margin inside the view do not fail
    // the check, while a picture drawn elsewhere does.
    EXPECT_GT(reds, picture.width() * picture.height() / 2) << "the picture is drawn in its place";
    EXPECT_GT(vltest::darkPixels(shot, onScreen(*views[0])), 30) << "the comment text";
    // Looked up by the id of the linked note, so this check does not depend on the link's place
    // among the subviews.
    const auto link = cell->linkNotesMap().value("target");
    ASSERT_TRUE(link);
    EXPECT_GT(vltest::darkPixels(shot, onScreen(*link)), 30) << "the link's text";
    EXPECT_GT(inkedPixels(shot, onScreen(*views.last())), 40) << "the audio button";
    // The source is shared by the whole process and its lambda refers to the locals `png` and
    // `md5`, so it must be gone before they are.
    MediaImageSources::setMediaData({});
}
