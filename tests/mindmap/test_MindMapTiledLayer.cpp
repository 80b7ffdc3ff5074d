// What the map's tiles draw: links as dashed lines with arrow heads and labels on the side that
// tells their direction, links hidden with their ends, labels moved off a third node, the arrow of
// a short link, the shared picture cache emptied by a memory warning, the tile counters when a
// tile cannot draw, and whole tiles through the tiled view on its workers.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapTiledLayer.h"
#include "mindmap/MindMapTiledView.h"
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/uikit/TileWorkers.h"

#include <QPainter>

using namespace mindmaptest;

namespace {

// A node of `frame` without content: the links read only frames and line colours.
std::shared_ptr<MindMapNote> bare(const QRectF &frame)
{
    auto n = std::make_shared<MindMapNote>();
    n->setFrame(frame);
    return n;
}

} // namespace

// GoogleTest builds this fixture anew for each test, so the layer starts empty in each. Within one
// test it is shared: a second call to drawLines replaces the notes and links of the first.
class MindMapTiledLayerTest : public MindMapDrawTest
{
protected:
    // The links of `notes` drawn from a snapshot onto a canvas of `size`.
    QImage drawLines(
        const QList<std::shared_ptr<MindMapNote>> &notes, const QList<MindMapLink> &links, const QSize &size)
    {
        m_layer.setNotes(notes);
        m_layer.setLinks(links, {});
        QImage shot(size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. Filling it with kCanvas gives pixelsNot and
        // darkPixels a known ground, so what they count was drawn by the layer.
        shot.fill(kCanvas);
        QPainter painter(&shot);
        // The snapshot is taken here, after the notes and links are set, so a change made to a
        // node before this call is in the picture.
        MindMapTiledLayer::drawLines(painter, QRectF(QPointF(), size), m_layer.snapshot());
        return shot;
    }

    MindMapTiledLayer m_layer;
};

TEST_F(MindMapTiledLayerTest, ALinkToTheRightIsLabelledAboveAndTheReverseBelow)
{
    auto left = bare(QRectF(0, 500, 200, 100));
    // The frames have their centres at (100, 550) and (1400, 550), which puts the midpoint at x
    // 750. The two sample boxes stop 10 pixels short of the line on either side, so its stroke is
    // not taken for label text.
    auto right = bare(QRectF(1300, 500, 200, 100));
    // The line runs at y 550; the label spans x 550..950 around the midpoint.
    const QRect above(560, 430, 380, 110), below(560, 560, 380, 110);

    const QImage forward = drawLines({ left, right }, { { left, right, "go" } }, QSize(1600, 1100));
    keep(forward, "link-right");
    // A lower bound stands in for an exact count, because the number of dark pixels in a text
    // depends on the font that draws it. The empty side can be exact.
    EXPECT_GT(vltest::darkPixels(forward, above), 50) << "\"go >>\" above the line";
    EXPECT_EQ(vltest::darkPixels(forward, below), 0);

    const QImage reverse = drawLines({ left, right }, { { right, left, "back" } }, QSize(1600, 1100));
    keep(reverse, "link-left");
    EXPECT_EQ(vltest::darkPixels(reverse, above), 0);
    EXPECT_GT(vltest::darkPixels(reverse, below), 50) << "\"<< back\" below the line";

    const QImage silent = drawLines({ left, right }, { { left, right, "" } }, QSize(1600, 1100));
    // Counts cannot be negative, so a sum of 0 means both sides are empty.
    EXPECT_EQ(vltest::darkPixels(silent, above) + vltest::darkPixels(silent, below), 0) << "no label";
    // The strip covers y 546 to 553 around the line at 550. The dashes fill only part of its 7200
    // pixels, hence the low bound.
    EXPECT_GT(pixelsNot(silent, QRect(300, 546, 900, 8), kCanvas), 300) << "but the line";

    struct Case
    {
        const char *why;
        QPointF from, to;
        QString text, label;
        bool above;
    };
    // The side follows from x alone: a target further right gives ">>" above, otherwise "<<" goes
    // in front and the label below. Equal x, as in the straight-down case, falls on the leftward
    // side.
    const Case cases[] = {
        { "rightwards reads with the arrow", { 100, 550 }, { 1400, 550 }, "go", "go >>", true },
        { "leftwards turns the arrow, not the text", { 1400, 550 }, { 100, 550 }, "back", "<< back", false },
        { "straight down counts as leftwards", { 100, 50 }, { 100, 1050 }, "down", "<< down", false },
        { "empty text, no label", { 100, 550 }, { 1400, 550 }, "", "", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The cases name centres. Subtracting half of 200 by 100 gives the frame, so (1400, 550)
        // becomes a frame at (1300, 500), the same one the pixel checks above use.
        const auto g = MindMapTiledLayer::linkGeometry(QRectF(c.from - QPointF(100, 50), QSizeF(200, 100)),
            QRectF(c.to - QPointF(100, 50), QSizeF(200, 100)), c.text, {});
        EXPECT_EQ(g.labelText, c.label);
        // Without a text there is no label to place, so the side in the last case's row is not
        // compared.
        if (!c.label.isEmpty())
            EXPECT_EQ(g.labelAbove, c.above);
    }
}

TEST_F(MindMapTiledLayerTest, AVerticalLinkIsDashedFromItsUpperEndEitherWay)
{
    // Centres 1030 apart: dashes of 30 from the top leave y 145 clear; from the bottom they would
    // cover it and leave y 115 clear.
    auto top = bare(QRectF(400, 50, 200, 100));
    // The centres lie at y 100 and 1130. From the top, dashes cover 100 to 130 and 160 to 190 with
    // a gap between. From the bottom the pattern would put a dash at 140 to 170 and a gap at 110
    // to 140.
    auto bottom = bare(QRectF(400, 1080, 200, 100));
    for (const bool down : { true, false }) {
        SCOPED_TRACE(down ? "drawn downwards" : "drawn upwards");
        // Only the ends of the link are swapped; the frames stay. Both rounds must therefore meet
        // the same three checks.
        const MindMapLink link = down ? MindMapLink { top, bottom, "" } : MindMapLink { bottom, top, "" };
        const QImage shot = drawLines({ top, bottom }, { link }, QSize(1000, 1250));
        keep(shot, down ? "link-down" : "link-up");
        EXPECT_GT(pixelsNot(shot, QRect(498, 113, 5, 5), kCanvas), 10) << "first dash";
        // The 5 by 5 square at y 143 to 147 lies well inside the gap from 130 to 160, so soft dash
        // ends do not reach it. It is inside the upper node's frame too, which works because
        // drawLines paints links and no nodes.
        EXPECT_EQ(pixelsNot(shot, QRect(498, 143, 5, 5), kCanvas), 0) << "first gap";
        EXPECT_GT(pixelsNot(shot, QRect(498, 173, 5, 5), kCanvas), 10) << "second dash";
    }
}

TEST_F(MindMapTiledLayerTest, ALinkToANodeUnderACollapsedParentIsNotDrawn)
{
    auto parent = node(note("p", 0, { { "notetitle", "Parent" } }), 300);
    auto child = node(note("c", 1, { { "notetitle", "Child" } }), 300);
    parent->setChildNotes({ child });
    auto other = node(note("o", 2, { { "notetitle", "Other" } }), 300);
    // The frames are read after setChildNotes, so a place the child gets by joining is counted in.
    // The 400 below it leaves a stretch of line long enough to find.
    other->setFrame(QRectF(QPointF(0, child->frame().bottom() + 400), other->frame().size()));
    const QSize size(int(child->frame().right()) + 50, int(other->frame().bottom()) + 50);
    const QList<std::shared_ptr<MindMapNote>> notes { parent, child, other };

    const QImage open = drawLines(notes, { { other, child, "" } }, size);
    EXPECT_GT(pixelsNot(open, QRect(0, 0, size.width(), size.height()), kCanvas), 200);

    // Neither end of the link is collapsed itself: the child is hidden through its parent. The
    // next drawLines takes a new snapshot, which picks up the switch.
    parent->setExpandSwitch(false);
    const QImage collapsed = drawLines(notes, { { other, child, "" } }, size);
    EXPECT_EQ(pixelsNot(collapsed, QRect(0, 0, size.width(), size.height()), kCanvas), 0);
}

TEST_F(MindMapTiledLayerTest, LabelsAndArrowTipsKeepClearOfNodes)
{
    // The centres are (100, 50), (1100, 50) and (400, 50), so the long link measures 1000 and the
    // short one 300. All lie at y 50, which leaves only x to work out.
    const QRectF source(0, 0, 200, 100), far(1000, 0, 200, 100), near(300, 0, 200, 100);
    const qreal halfDiagonal = std::hypot(200.0, 100.0) / 2;

    const auto free = MindMapTiledLayer::linkGeometry(source, far, "t", { source, far });
    EXPECT_EQ(free.labelCentre, QPointF(600, 50)) << "the midpoint";
    // Half the diagonal is about 111.8, less than a third of 1000, so the tip stands at about x
    // 988.2.
    EXPECT_NEAR(free.tip.x(), 1100 - halfDiagonal, 1e-9) << "a long link's tip at half the diagonal";

    const auto moved
        = MindMapTiledLayer::linkGeometry(source, far, "t", { source, far, QRectF(550, 0, 100, 100) });
    // The third node spans x 550 to 650 and covers the midpoint at 600. The label then goes to
    // 988.2 - 120, about x 868.2, still on the line.
    EXPECT_NEAR(moved.labelCentre.x(), 1100 - halfDiagonal - 120, 1e-9) << "120 beyond the arrow tip";
    EXPECT_EQ(moved.labelCentre.y(), 50);

    const auto shortLink = MindMapTiledLayer::linkGeometry(source, near, "", {});
    // A third of 300 is 100, less than the half diagonal of 111.8, so the tip is at x 300. Keeping
    // the 111.8 here would put it at about 288.2.
    EXPECT_NEAR(shortLink.tip.x(), 400 - 300.0 / 3, 1e-9) << "a third of a short link";
    EXPECT_NEAR(shortLink.wing1.x(), shortLink.tip.x() - 70 * std::cos(M_PI / 6), 1e-9);
    // The sine of 30 degrees is a half, so a stroke of 70 ends 35 off the line. The absolute value
    // leaves open which side the first wing is on.
    EXPECT_NEAR(std::abs(shortLink.wing1.y() - 50), 35, 1e-9) << "strokes of 70 at 30 degrees";
}

TEST_F(MindMapTiledLayerTest, AfterAMemoryWarningTheNextTileLoadsItsPicturesAgain)
{
    const QString pic = picture(QColor(20, 160, 40), QSize(100, 50));
    auto n
        = node(note("n", 0,
                   { { "notetitle", "Pictured" },
                       { "highlight_pic", QVariantMap { { "paint", pic }, { "size", QSizeF(100, 50) } } } }),
            400);
    m_layer.setNotes({ n });
    // Both tiles are drawn from this one snapshot, so the second picture has to come through the
    // layer's cache and not from a new capture.
    const MindMapTiledLayer::Snapshot snapshot = m_layer.snapshot();
    auto tile = [&] {
        QImage shot(600, int(n->frame().height()) + 20, QImage::Format_ARGB32);
        QPainter painter(&shot);
        EXPECT_TRUE(m_layer.drawInContext(painter, { QRectF(QPointF(), shot.size()), 1, 0 }, snapshot));
        return shot;
    };
    const QImage first = tile();
    keep(first, "tile-picture");
    // The 100 by 50 picture is shown 3.3 times as large, with its 2:1 shape kept.
    EXPECT_EQ(boxOf(first, QColor(20, 160, 40)).size(), QSize(330, 165));
    EXPECT_EQ(m_layer.imageCache()->count(), 1);

    fnd::NotificationCenter::defaultCenter().post(fnd::MemoryPressureWatcher::kMemoryWarningName);
    // The count is read right after the post, so the cache has to be empty by the time post
    // returns.
    EXPECT_EQ(m_layer.imageCache()->count(), 0);
    const QImage second = tile();
    EXPECT_EQ(m_layer.imageCache()->count(), 1) << "loaded again";
    EXPECT_EQ(boxOf(second, QColor(20, 160, 40)).size(), QSize(330, 165));
}

TEST_F(MindMapTiledLayerTest, ATileThatCannotDrawStillEndsAndDatesTheDrawing)
{
    // The layer is built in the test body, after the fixture's SetUp. m_layer is constructed with
    // the fixture object, before SetUp runs.
    MindMapTiledLayer layer;
    EXPECT_EQ(layer.lastRenderDate(), kNow) << "dated at construction";
    // Moving the clock makes the date of the failed drawing differ from the date of construction;
    // otherwise the last check would pass without an update.
    fnd::Clock::advance(5000);
    // A QPainter without a paint device is not active, which is the way this tile fails.
    QPainter inactive;
    EXPECT_FALSE(layer.drawInContext(inactive, { QRectF(0, 0, 100, 100), 1, 0 }, layer.snapshot()));
    // The counter has to return to 0 on the failing path as well, or the layer would seem to be
    // drawing for good.
    EXPECT_EQ(layer.renderRef(), 0);
    EXPECT_EQ(layer.lastRenderDate(), kNow.addMSecs(5000));
}

TEST_F(MindMapTiledLayerTest, TheTiledViewDrawsTheMapBackgroundLinksAndNodesOnItsWorkers)
{
    auto a = node(note("a", 0, { { "notetitle", "Alpha" } }), 300);
    auto b = node(note("b", 1, { { "notetitle", "Beta" } }), 300);
    b->setFrame(QRectF(QPointF(900, 0), b->frame().size()));
    // Declared before the view, the workers are destroyed after it, so the pointer the view holds
    // stays valid for the view's whole life.
    ui::TileWorkers workers(2);
    MindMapTiledView view(QRectF(0, 0, 1400, 600), 1);
    view.setWorkers(&workers);
    EXPECT_EQ(view.tileSize(), QSize(512, 512));
    EXPECT_EQ(view.levelsOfDetail(), 20);
    view.layer()->setNotes({ a, b });
    view.layer()->setLinks({ { a, b, "next" } }, {});
    view.refreshTiles();
    // Drawn straight from the source the tiles get: the background, the line, both nodes.
    ASSERT_TRUE(view.tileSource());
    QImage shot(1400, 600, QImage::Format_ARGB32);
    shot.fill(Qt::black);
    {
        // The inner block ends the painter before the image is saved and its pixels are read.
        QPainter painter(&shot);
        // The rectangle is larger than one 512 tile, so a single call covers both nodes and the
        // link between them.
        EXPECT_TRUE(view.tileSource()->drawTile(painter, { QRectF(0, 0, 1400, 600), 1, 0 }));
    }
    keep(shot, "tile-map");
    const QColor background = [] {
        const RgbaColor c = MindMapTiledLayer::backgroundColor();
        return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
    }();
    EXPECT_EQ(pixelsNot(shot, QRect(1300, 500, 50, 50), background), 0) << "map background";
    EXPECT_GT(vltest::darkPixels(shot, a->titleFrame().toRect()), 20) << "first node's title";
    EXPECT_GT(vltest::darkPixels(shot, b->titleFrame().toRect()), 20) << "second node's title";
    const qreal lineY = a->frame().center().y();
    EXPECT_GT(pixelsNot(shot, QRect(400, int(lineY) - 3, 400, 6), background), 100) << "the link between";
    EXPECT_EQ(view.layer()->renderRef(), 0);
}

TEST_F(MindMapTiledLayerTest, ATileDrawsWhereTheNodesStoodAtTheLastCaptureNotWhereLayoutMovedThem)
{
    auto a = node(note("a", 0, { { "notetitle", "Alpha" } }), 300);
    auto late = node(note("late", 1, { { "notetitle", "Late" } }), 300);
    m_layer.setNotes({ a });
    const MindMapTiledLayer::Snapshot captured = m_layer.snapshot();
    // The old title place is read before the frame changes; afterwards the node can no longer tell
    // it.
    const QRect before = a->titleFrame().toRect();
    // Layout moves the node and a child joins after the capture.
    a->setFrame(QRectF(QPointF(0, 400), a->frame().size()));
    a->setChildNotes({ late });
    const QSize size(1000, 800);
    auto tile = [&](const MindMapTiledLayer::Snapshot &snapshot) {
        QImage shot(size, QImage::Format_ARGB32);
        QPainter painter(&shot);
        m_layer.drawInContext(painter, { QRectF(QPointF(), size), 1, 0 }, snapshot);
        return shot;
    };
    const QImage old = tile(captured);
    EXPECT_GT(vltest::darkPixels(old, before), 20) << "at the captured place";
    // The node object is the same one the capture was made from, so this holds only if the
    // snapshot keeps its own copy of the places.
    EXPECT_EQ(vltest::darkPixels(old, a->titleFrame().toRect()), 0) << "not where it moved since";
    EXPECT_EQ(vltest::darkPixels(old, late->titleFrame().toRect()), 0) << "a child joined later waits";

    // setNotes is not called again. The layer still lists only the first node, and the late one is
    // reached as its child.
    const QImage fresh = tile(m_layer.snapshot());
    EXPECT_GT(vltest::darkPixels(fresh, a->titleFrame().toRect()), 20);
    EXPECT_GT(vltest::darkPixels(fresh, late->titleFrame().toRect()), 20);
}
