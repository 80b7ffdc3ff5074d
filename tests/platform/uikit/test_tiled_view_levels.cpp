// Tiled content across levels of detail: the scale and span of each level, invalidation that
// redraws the current level and drops the others, tiles in flight and the last finish, drawings
// that fail, and the previous level kept on screen while the new one draws.
#include "platform/foundation/Clock.h"
#include "platform/uikit/TileWorkers.h"
#include "platform/uikit/TiledView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <QSemaphore>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace ui;

namespace {

// Fills each tile with its level's colour and writes down the clips it drew. Tiles whose clip
// meets `failing` fail; levels below `gatedBelow` wait for the gate first.
class LevelSource : public TileSource
{
public:
    // Held through a shared pointer, so the const drawTile can append to it and a copied
    // LevelSource goes on writing to the same list under the same mutex.
    struct Log
    {
        std::mutex mutex;
        QList<QRectF> drawn;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();
    QRectF failing;
    int gatedBelow = -1000;
    QSemaphore *gate = nullptr;

    static QColor colorOf(int level) { return level >= 0 ? QColor(Qt::red) : QColor(Qt::blue); }
    bool drawTile(QPainter &p, const TileDrawContext &c) const override
    {
        if (gate && c.level < gatedBelow) {
            // Takes a permit and hands it straight back, so a single permit holds the gate open
            // for however many tiles come. With no permit the drawing blocks here and its tile
            // stays in flight.
            gate->acquire();
            gate->release();
        }
        {
            // Logged before the failure check, so takeDrawn also counts the tiles that fail.
            std::lock_guard lock(log->mutex);
            log->drawn.append(c.clip);
        }
        // The default `failing` is a null rectangle, which intersects nothing, so no tile fails
        // until a test sets one.
        if (c.clip.intersects(failing))
            return false;
        p.fillRect(c.clip, colorOf(c.level));
        return true;
    }
};

// With 50-pixel tiles the 100-point view takes four tiles at level 0 and a single 100-point tile
// at level -1, which zoom 0.5 selects.
struct Stage
{
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    std::shared_ptr<TiledView> tiles = std::make_shared<TiledView>(QRectF(0, 0, 100, 100));
    std::shared_ptr<LevelSource> source = std::make_shared<LevelSource>();
    Stage()
    {
        tiles->setTileSize(QSize(50, 50));
        tiles->setLevelsOfDetail(2);
        tiles->setTileSource(source);
        window->addSubview(tiles);
    }
    QImage paint() { return ViewRenderer(1).renderToImage(*window, 1); }
    // Nothing is painted after the wait, so tiles that arrive during it show in the next paint().
    void paintAndWait()
    {
        paint();
        tiles->waitForTiles();
    }
    // Hands over what was drawn since the last call and empties the log, so a check sees its own
    // step alone. Sorting by top, then left, makes the lists comparable whatever order the workers
    // finish in.
    QList<QRectF> takeDrawn()
    {
        std::lock_guard lock(source->log->mutex);
        QList<QRectF> d = source->log->drawn;
        source->log->drawn.clear();
        std::sort(d.begin(), d.end(), [](const QRectF &a, const QRectF &b) {
            return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
        });
        return d;
    }
};

} // namespace

TEST(TiledViewLevels, LevelScaleAndTileSpanFollowTheZoom)
{
    // The level is log2 of the zoom rounded up and held at 0 or below: 0.3 gives -1.74, so level
    // -1. The scale is 2 times 2 to the level, and the span is 1,024 pixels over that scale: at
    // level -6, 1024 / (2 / 64) = 32,768 = 512 * 64 points.
    struct Case
    {
        qreal zoom;
        int level;
        qreal scale, span;
    };
    // 512-point tiles at screen scale 2 (1,024 device pixels), bias 0, levels enough for the canvas.
    const Case cases[] = {
        { 2, 0, 2, 512 },
        { 1, 0, 2, 512 },
        { 0.5, -1, 1, 1024 },
        { 0.3, -1, 1, 1024 },
        { 0.01, -6, 2.0 / 64, 512 * 64 },
        { 0.0008, -10, 2.0 / 1024, 512 * 1024 },
    };
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    window->setScreenScale(2);
    auto tiles = std::make_shared<TiledView>(QRectF(0, 0, 1'000'000, 1'000'000));
    window->addSubview(tiles);
    tiles->setTileSize(QSize(1024, 1024));
    tiles->setLevelsOfDetail(14);
    tiles->setLevelsOfDetailBias(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        tiles->setZoomScale(c.zoom);
        EXPECT_EQ(tiles->currentLevel(), c.level);
        EXPECT_DOUBLE_EQ(tiles->levelScale(tiles->currentLevel()), c.scale);
        EXPECT_DOUBLE_EQ(tiles->tileSpan(tiles->currentLevel()).width(), c.span);
        EXPECT_DOUBLE_EQ(tiles->tileSpan(tiles->currentLevel()).height(), c.span);
    }
}

TEST(TiledViewLevels, InvalidationRedrawsTheCurrentLevelAndDropsTheOthers)
{
    // The point (60, 60) lies in the level 0 tile at (50, 50), so the other three tiles stay. The
    // level -1 tile spans the whole view, so a hit anywhere inside redraws it in full.
    struct Case
    {
        const char *why;
        QRectF rect;
        QList<QRectF> redrawn; // level -1 (current): one tile of 100 points
        QList<QRectF> kept; // level 0: tiles of 50 points
    };
    const QRectF whole(0, 0, 100, 100);
    const Case cases[] = {
        { "one corner", { 60, 60, 10, 10 }, { whole },
            { { 0, 0, 50, 50 }, { 50, 0, 50, 50 }, { 0, 50, 50, 50 } } },
        { "the top strip", { 0, 0, 100, 10 }, { whole }, { { 0, 50, 50, 50 }, { 50, 50, 50, 50 } } },
        { "everything", whole, { whole }, {} },
        { "outside", { 300, 300, 10, 10 }, {},
            { { 0, 0, 50, 50 }, { 50, 0, 50, 50 }, { 0, 50, 50, 50 }, { 50, 50, 50, 50 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.paintAndWait();
        s.tiles->setZoomScale(0.5);
        s.paintAndWait();
        ASSERT_EQ(s.tiles->cachedTileRects(0).size(), 4);
        ASSERT_EQ(s.tiles->cachedTileRects(-1), QList<QRectF> { whole });
        s.takeDrawn();
        s.tiles->invalidateTiles(c.rect);
        // This paint is still at zoom 0.5 and asks for level -1, so the dropped level 0 tiles do
        // not come back before they are checked.
        s.paintAndWait();
        EXPECT_EQ(s.takeDrawn(), c.redrawn);
        EXPECT_EQ(s.tiles->cachedTileRects(0), c.kept);
        EXPECT_EQ(s.tiles->cachedTileRects(-1), QList<QRectF> { whole });
    }
}

TEST(TiledViewLevels, InFlightRisesAndReturnsAndAFailedDrawingWaitsForInvalidation)
{
    fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    // The gate and the pool are declared before the stage, so they are destroyed after the view
    // and the source that hold pointers to them.
    QSemaphore gate;
    TileWorkers pool(1);
    Stage s;
    s.tiles->setWorkers(&pool);
    s.source->failing = QRectF(75, 75, 1, 1);
    s.source->gate = &gate;
    s.source->gatedBelow = 1; // every level waits
    EXPECT_EQ(s.tiles->tilesInFlight(), 0);
    EXPECT_EQ(s.tiles->lastTileFinishMs(), 0);
    s.paint();
    EXPECT_EQ(s.tiles->tilesInFlight(), 4);
    // The clock moves while the tiles are still blocked, so the finish time expected below differs
    // from the time they were asked for.
    fnd::Clock::advance(1500);
    const qint64 finished = fnd::Clock::monotonicMs();
    gate.release();
    s.tiles->waitForTiles();
    EXPECT_EQ(s.tiles->tilesInFlight(), 0);
    EXPECT_EQ(s.tiles->lastTileFinishMs(), finished);
    EXPECT_EQ(s.takeDrawn().size(), 4) << "the failing tile counts as finished";
    QImage img = s.paint();
    EXPECT_EQ(img.pixelColor(25, 25), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(75, 75), QColor(Qt::red)) << "a failed tile shows nothing";
    EXPECT_EQ(s.tiles->pendingTiles(), 0) << "and is not asked again on every paint";

    // The copy shares the log and the gate, which is open by now, so takeDrawn goes on reading the
    // same list. Setting the new source does not redraw the tiles already settled: the failed one
    // waits for an invalidation that meets it.
    auto fixed = std::make_shared<LevelSource>(*s.source);
    fixed->failing = QRectF();
    s.source = fixed;
    s.tiles->setTileSource(fixed);
    s.tiles->invalidateTiles(QRectF(10, 10, 1, 1));
    s.paintAndWait();
    EXPECT_EQ(s.takeDrawn(), QList<QRectF> { QRectF(0, 0, 50, 50) }) << "an invalidation elsewhere leaves it";
    s.tiles->invalidateTiles(QRectF(60, 60, 1, 1));
    s.paintAndWait();
    EXPECT_EQ(s.takeDrawn(), QList<QRectF> { QRectF(50, 50, 50, 50) });
    EXPECT_EQ(s.paint().pixelColor(75, 75), QColor(Qt::red));
    pool.waitForDone();
    fnd::Clock::setSystem();
}

TEST(TiledViewLevels, ThePreviousLevelStaysScaledWhileTheNewOneDraws)
{
    QSemaphore gate;
    TileWorkers pool(1);
    Stage s;
    s.tiles->setWorkers(&pool);
    s.source->gate = &gate;
    // Level 0 draws freely, since 0 < 0 is false. Level -1 stops at the gate once the permit is
    // taken back below.
    s.source->gatedBelow = 0; // level -1 waits
    gate.release();
    s.paintAndWait();
    gate.acquire(); // closed again
    s.tiles->setZoomScale(0.5);
    QImage img = s.paint();
    EXPECT_EQ(s.tiles->tilesInFlight(), 1);
    EXPECT_EQ(img.pixelColor(25, 25), QColor(Qt::red)) << "level 0 shows while level -1 draws";
    EXPECT_EQ(img.pixelColor(75, 75), QColor(Qt::red));
    // This meets the level -1 tile in flight and the level 0 tile at (50, 50). The corner at (75,
    // 75) loses its substitute, while (25, 25) still shows level 0.
    s.tiles->invalidateTiles(QRectF(60, 60, 1, 1));
    img = s.paint();
    EXPECT_EQ(img.pixelColor(25, 25), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(75, 75), QColor(Qt::red))
        << "an invalidated tile of another level never shows again";
    gate.release();
    s.tiles->waitForTiles();
    img = s.paint();
    EXPECT_EQ(img.pixelColor(25, 25), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(75, 75), QColor(Qt::blue));
    pool.waitForDone();
}
