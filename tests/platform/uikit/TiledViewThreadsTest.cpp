// Tiles drawn on workers while the main thread keeps replacing the content, invalidating parts of
// it and changing the zoom, with deliveries running in between (also run under ThreadSanitizer in
// the tsan build: every hand-over between the threads passes a lock it can see). Once the drawing
// is quiet, every tile on screen shows the last content: a tile drawn from an older snapshot that
// arrives after an invalidation is never taken for the new one.
#include "platform/uikit/TileWorkers.h"
#include "platform/uikit/TiledView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace ui;

namespace {

QColor colourOf(int version)
{
    return QColor::fromHsv((version * 47) % 360, 255, 220);
}

// Content of one version: a few hundred boxes the workers read while they draw, so the snapshot's
// memory really is shared between the threads.
class VersionSource : public TileSource
{
public:
    explicit VersionSource(int version)
        : m_version(version)
    {
        for (int i = 0; i < 300; ++i)
            m_boxes.push_back(QRectF((i * 37) % 400, (i * 53) % 300, 3, 3));
    }
    bool drawTile(QPainter &p, const TileDrawContext &c) const override
    {
        p.fillRect(c.clip, colourOf(m_version));
        int inside = 0;
        for (const QRectF &box : m_boxes)
            inside += box.intersects(c.clip) ? 1 : 0;
        return inside >= 0;
    }

private:
    const int m_version;
    std::vector<QRectF> m_boxes;
};

} // namespace

TEST(TiledViewThreads, DrawingWhileTheMainThreadInvalidatesEndsWithTheLastContent)
{
    for (const bool partFirst : { false, true }) {
        SCOPED_TRACE(partFirst ? "visible parts first" : "whole tiles");
        TileWorkers workers(4);
        auto window = std::make_shared<Window>(QRectF(0, 0, 400, 300));
        auto tiles = std::make_shared<TiledView>(QRectF(0, 0, 400, 300));
        tiles->setWorkers(&workers);
        tiles->setTileSize(QSize(64, 64));
        tiles->setLevelsOfDetail(2);
        tiles->setDrawsVisiblePartFirst(partFirst); // the edge tiles show in part
        window->addSubview(tiles);
        ViewRenderer renderer(1);

        std::mt19937 random(53);
        std::uniform_real_distribution<qreal> x(0, 400), y(0, 300), size(10, 200);
        int version = 0;
        for (int round = 0; round < 300; ++round) {
            tiles->setTileSource(std::make_shared<VersionSource>(++version));
            if (round % 50 == 25)
                tiles->setZoomScale(tiles->zoomScale() == 1 ? 0.5 : 1);
            tiles->invalidateTiles(QRectF(x(random), y(random), size(random), size(random)));
            renderer.renderToImage(*window, 1); // queues what is missing or stale
            if (round % 3 == 0)
                QCoreApplication::processEvents(); // deliveries land between invalidations
        }
        // The last content everywhere; the zoom back at 1 so the level is the first one drawn.
        tiles->setZoomScale(1);
        tiles->setTileSource(std::make_shared<VersionSource>(++version));
        tiles->invalidateTiles(tiles->bounds());
        renderer.renderToImage(*window, 1);
        tiles->waitForTiles();
        const QImage shown = renderer.renderToImage(*window, 1);
        tiles->waitForTiles();

        EXPECT_EQ(tiles->tilesInFlight(), 0);
        EXPECT_GT(tiles->lastTileFinishMs(), 0);
        EXPECT_EQ(tiles->pendingTiles(), 0);
        for (int ty = 0; ty < 300; ty += 64) {
            for (int tx = 0; tx < 400; tx += 64) {
                SCOPED_TRACE(testing::Message() << "tile at " << tx << "," << ty);
                EXPECT_EQ(QColor(shown.pixel(tx + 10, ty + 10)).name(), colourOf(version).toRgb().name());
            }
        }
    }
}
