// Tiled content: tiles drawn on a pool, levels of detail, invalidation by rectangle, and results
// that arrive after their view is gone.
#include "platform/uikit/TiledView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

using namespace ui;

namespace {

class SolidTiles : public TiledView
{
public:
    using TiledView::TiledView;
    ~SolidTiles() override { stopTileWork(); } // drawTile reads m_color
    std::atomic<int> draws { 0 };
    QColor m_color = Qt::red;

protected:
    void drawTile(QPainter &p, const QRectF &rect, int) const override
    {
        const_cast<std::atomic<int> &>(draws)++;
        p.fillRect(rect, m_color);
    }
};

QImage paint(Window &w)
{
    return ViewRenderer().renderToImage(w);
}

} // namespace

TEST(TiledView, TilesArriveFromThePoolAndInvalidationRedrawsOnlyTouchedTiles)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    auto tiles = std::make_shared<SolidTiles>(QRectF(0, 0, 100, 100));
    tiles->setTileSize(QSize(50, 50));
    window->addSubview(tiles);

    paint(*window); // queues the four tiles
    EXPECT_EQ(tiles->pendingTiles(), 4);
    tiles->waitForTiles();
    EXPECT_EQ(tiles->draws.load(), 4);
    EXPECT_EQ(paint(*window).pixelColor(75, 75), QColor(Qt::red));
    EXPECT_EQ(tiles->pendingTiles(), 0) << "a full cache queues nothing";

    tiles->m_color = Qt::blue;
    tiles->invalidateTiles(QRectF(60, 60, 10, 10));
    const QImage stale = paint(*window);
    EXPECT_EQ(stale.pixelColor(75, 75), QColor(Qt::red)) << "the old tile shows until the new one arrives";
    tiles->waitForTiles();
    EXPECT_EQ(tiles->draws.load(), 5);
    const QImage fresh = paint(*window);
    EXPECT_EQ(fresh.pixelColor(75, 75), QColor(Qt::blue));
    EXPECT_EQ(fresh.pixelColor(25, 25), QColor(Qt::red));
}

TEST(TiledView, ResultAfterTheViewIsGoneIsDropped)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    auto tiles = std::make_shared<SolidTiles>(QRectF(0, 0, 100, 100));
    window->addSubview(tiles);
    paint(*window);
    tiles->removeFromSuperview();
    tiles.reset(); // waits for running tiles; their posted results must find nobody
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    SUCCEED();
}

TEST(TiledView, LevelOfDetailFollowsZoom)
{
    struct Case
    {
        const char *why;
        int levels, bias;
        qreal zoom;
        int level;
    } cases[] = {
        { "zoom 1 draws at level 0", 3, 0, 1.0, 0 },
        { "zoomed out, half scale is enough", 3, 0, 0.3, -1 },
        { "further out, quarter scale", 3, 0, 0.2, -2 },
        { "limited by levels of detail", 2, 0, 0.1, -1 },
        { "zoomed in, limited by the bias", 1, 1, 3.0, 1 },
        { "zoomed in within the bias", 1, 2, 3.0, 2 },
        { "zoomed in without bias stays at 0", 1, 0, 3.0, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        SolidTiles t(QRectF(0, 0, 10, 10));
        t.setLevelsOfDetail(c.levels);
        t.setLevelsOfDetailBias(c.bias);
        t.setZoomScale(c.zoom);
        EXPECT_EQ(t.currentLevel(), c.level);
    }
}
