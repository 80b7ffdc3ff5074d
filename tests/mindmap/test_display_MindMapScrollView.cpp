// The map on the X display as a user sees it: a notebook's map in a host window, filtered so
// that one node is dimmed, grabbed from the screen at three zooms (the whole map, half size and
// full size on the parent). Each shot shows the nodes' titles, the connection lines and the
// dashed link, and the dimmed node veiled. Shots are kept beside the test binary (shots/).
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "support/HostWidgetShot.h"

using namespace mindmaptest;

class MindMapScrollViewDisplayTest : public MindMapDrawTest
{
protected:
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        ui::View::setAnimationsEnabled(false);
    }
    void TearDown() override
    {
        ui::View::setAnimationsEnabled(true);
        MindMapDrawTest::TearDown();
    }
};

TEST_F(MindMapScrollViewDisplayTest, AFilteredMapShowsNodesLinksAndDimmedNodesAtThreeZooms)
{
    note("p", 1, { { "notetitle", "Rivers" }, { "mindlinks", "c1|c2" }, { "mindpos", "0,0;;;" } });
    note("c1", 2, { { "notetitle", "Seine" } });
    note("c2", 3, { { "notetitle", "Danube" } });
    note("l", 4,
        { { "notetitle", "Lakes" }, { "mindpos", "0,700;;;" },
            { "notes",
                QVariantList { QVariantMap {
                    { "type", "TextNote" }, { "text", "flows into revuvivudivud://note/c1" } } } } });
    ASSERT_TRUE(tool()->savedb());

    ui::HostWidget host;
    host.resize(900, 700);
    auto view = std::make_shared<MindMapScrollView>(QRectF(0, 0, 900, 700));
    view->setCurrBook(kBook);
    view->setCurrTopic("T1");
    host.window()->addSubview(view);
    host.show();
    view->initTemplate();
    // Everything but the danube stays lit.
    view->setSearchText("rivers|seine|lakes", false);
    const auto canvas = view->mindmapView();
    ASSERT_EQ(canvas->notes().size(), 4);
    ASSERT_EQ(canvas->links().size(), 1);
    const auto nodeOf = [&](const QString &id) {
        for (const auto &n : canvas->notes())
            if (n->noteid() == id)
                return n;
        return std::shared_ptr<MindMapNote>();
    };
    ASSERT_TRUE(nodeOf("c2")->deactive());
    const auto parent = nodeOf("p");

    const struct
    {
        const char *name;
        std::function<void()> zoom;
    } kZooms[] = {
        { "map-whole", [&] { view->zoomSelectionSet({}, false); } },
        { "map-half",
            [&] {
                view->setZoomScale(0.5);
                view->setContentOffset(parent->frame().topLeft() * 0.5 - QPointF(100, 100));
            } },
        { "map-full",
            [&] {
                view->setZoomScale(1);
                view->setContentOffset(parent->frame().topLeft() - QPointF(60, 60));
            } },
    };
    for (const auto &z : kZooms) {
        SCOPED_TRACE(z.name);
        z.zoom();
        host.window()->layoutIfNeeded();
        vltest::shootHost(host);
        canvas->tiledView()->waitForTiles();
        const QImage shot = vltest::shootHost(host);
        keep(shot, z.name);
        const auto onScreen = [&](const QRectF &canvasRect) {
            return canvas->convertRectTo(canvasRect, nullptr).toAlignedRect().intersected(shot.rect());
        };
        // Every lit title the window shows whole is drawn in full strength; the parent always shows.
        int whole = 0;
        for (const char *id : { "p", "c1", "l" }) {
            const QRectF title = canvas->convertRectTo(nodeOf(id)->titleFrame(), nullptr);
            if (!QRectF(shot.rect()).contains(title))
                continue;
            ++whole;
            EXPECT_GT(vltest::darkPixels(shot, title.toAlignedRect()), 5) << id << " lit";
        }
        EXPECT_GE(whole, 1);
        EXPECT_TRUE(QRectF(shot.rect()).contains(canvas->convertRectTo(parent->titleFrame(), nullptr)));
        const QRect dimmed = onScreen(nodeOf("c2")->titleFrame());
        ASSERT_FALSE(dimmed.isEmpty());
        EXPECT_EQ(vltest::darkPixels(shot, dimmed), 0) << "the dimmed title is veiled";
        EXPECT_GT(pixelsNot(shot, dimmed, shot.pixelColor(shot.width() - 2, shot.height() - 2)), 5)
            << "yet its node shows";
        // The connection line between the parent and its first child, and the dashed link that
        // runs from the lakes up to the seine.
        const QRectF p = parent->frame(), c = nodeOf("c1")->frame();
        const QRect gap = onScreen(QRectF(
            QPointF(p.right(), qMin(p.top(), c.top())), QPointF(c.left(), qMax(p.bottom(), c.bottom()))));
        EXPECT_GT(pixelsNot(shot, gap, shot.pixelColor(gap.topLeft())), 3) << "the connection line";
        const QRectF l = nodeOf("l")->frame();
        const QRect between = onScreen(QRectF(
            QPointF(qMin(l.left(), c.left()), c.bottom()), QPointF(qMax(l.right(), c.right()), l.top())));
        EXPECT_GT(pixelsNot(shot, between, shot.pixelColor(between.topLeft())), 3) << "the link";
    }
}
