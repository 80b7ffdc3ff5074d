// Tiled content: tiles drawn on a pool from a content snapshot, levels of detail, invalidation by
// rectangle, seamless tiles at fractional zooms, a bounded cache, priority and cancellation, and
// results that arrive after their view is gone.
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TileWorkers.h"
#include "platform/uikit/TiledView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSemaphore>
#include <atomic>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// A snapshot filling every tile with one colour; counts the tiles it drew (shared with the test).
class SolidSource : public TileSource
{
public:
    // With a gate, each tile announces itself on `entered` and then waits for the gate.
    SolidSource(QColor color, std::shared_ptr<std::atomic<int>> draws, QSemaphore *gate = nullptr,
        QSemaphore *entered = nullptr)
        : m_color(color)
        , m_draws(std::move(draws))
        , m_gate(gate)
        , m_entered(entered)
    {
    }
    bool drawTile(QPainter &p, const TileDrawContext &c) const override
    {
        const QRectF rect = c.clip;
        if (m_entered)
            m_entered->release();
        if (m_gate)
            m_gate->acquire();
        ++*m_draws;
        p.fillRect(rect, m_color);
        if (m_gate)
            m_gate->release();
        return true;
    }

private:
    const QColor m_color;
    const std::shared_ptr<std::atomic<int>> m_draws;
    QSemaphore *const m_gate;
    QSemaphore *const m_entered;
};

class SolidTiles : public TiledView
{
public:
    explicit SolidTiles(const QRectF &frame, QColor color = Qt::red, QSemaphore *gate = nullptr,
        QSemaphore *entered = nullptr)
        : TiledView(frame)
    {
        setColor(color, gate, entered);
    }
    // A new snapshot; the caller invalidates what changed.
    void setColor(QColor color, QSemaphore *gate = nullptr, QSemaphore *entered = nullptr)
    {
        setTileSource(std::make_shared<SolidSource>(color, draws, gate, entered));
    }
    std::shared_ptr<std::atomic<int>> draws = std::make_shared<std::atomic<int>>(0);
};

QImage paint(Window &w, qreal scale = 1)
{
    return ViewRenderer(scale).renderToImage(w, scale);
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
    EXPECT_EQ(tiles->draws->load(), 4);
    EXPECT_EQ(paint(*window).pixelColor(75, 75), QColor(Qt::red));
    EXPECT_EQ(tiles->pendingTiles(), 0) << "a full cache queues nothing";

    tiles->setColor(Qt::blue);
    tiles->invalidateTiles(QRectF(60, 60, 10, 10));
    const QImage stale = paint(*window);
    EXPECT_EQ(stale.pixelColor(75, 75), QColor(Qt::red)) << "the old tile shows until the new one arrives";
    tiles->waitForTiles();
    EXPECT_EQ(tiles->draws->load(), 5);
    const QImage fresh = paint(*window);
    EXPECT_EQ(fresh.pixelColor(75, 75), QColor(Qt::blue));
    EXPECT_EQ(fresh.pixelColor(25, 25), QColor(Qt::red)) << "untouched tiles keep the old snapshot's pixels";
}

TEST(TiledView, ResultAfterTheViewIsGoneIsDropped)
{
    QSemaphore gate; // closed: the first tile blocks inside its drawing
    QSemaphore entered;
    TileWorkers pool(1);
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    auto tiles = std::make_shared<SolidTiles>(QRectF(0, 0, 100, 100), Qt::red, &gate, &entered);
    tiles->setTileSize(QSize(50, 50));
    tiles->setWorkers(&pool);
    window->addSubview(tiles);
    paint(*window);
    ASSERT_EQ(tiles->pendingTiles(), 4);
    entered.acquire(); // the first tile is running now
    const auto draws = tiles->draws;
    const int delivered = TiledView::tilesDelivered();
    tiles->removeFromSuperview();
    tiles.reset(); // does not wait: the running tile holds the snapshot, not the view
    gate.release();
    pool.waitForDone(); // and runs what the finished tiles handed over
    EXPECT_EQ(draws->load(), 1) << "the running tile finished; the queued ones were skipped";
    EXPECT_EQ(TiledView::tilesDelivered(), delivered) << "nothing reached a view that is gone";
}

TEST(TiledView, SolidFillHasNoSeamsAtFractionalZooms)
{
    const qreal zooms[] = { 0.73, 1.37, 2.9 };
    const qreal scales[] = { 1, 2 };
    for (const qreal scale : scales) {
        for (const qreal zoom : zooms) {
            SCOPED_TRACE(QString("zoom %1 at scale %2").arg(zoom).arg(scale).toStdString());
            auto window = std::make_shared<Window>(QRectF(0, 0, 300, 300));
            window->setBackgroundColor(Qt::white);
            window->setScreenScale(scale);
            // Tiles of 60 device pixels: many edges land between pixels at these zooms.
            auto tiles = std::make_shared<SolidTiles>(QRectF(0, 0, 200, 200), QColor(20, 90, 200));
            tiles->setTileSize(QSize(60, 60));
            tiles->setLevelsOfDetail(3);
            tiles->setLevelsOfDetailBias(2);
            tiles->setZoomScale(zoom);
            tiles->setTransform(QTransform::fromScale(zoom, zoom));
            tiles->setCenter(QPointF(150.3, 149.6));
            window->addSubview(tiles);
            paint(*window, scale);
            tiles->waitForTiles();
            const QImage img = paint(*window, scale);
            const QRect shown
                = QRectF(tiles->convertRectTo(tiles->bounds(), nullptr).intersected(window->bounds()))
                      .adjusted(1, 1, -1, -1) // edge pixels are partly outside the view
                      .toAlignedRect();
            const QRect px(shown.topLeft() * scale, shown.size() * scale);
            int off = 0;
            for (int y = px.top(); y <= px.bottom(); ++y) {
                for (int x = px.left(); x <= px.right(); ++x)
                    off += img.pixel(x, y) != QColor(20, 90, 200).rgba();
            }
            EXPECT_EQ(off, 0) << "of " << px.width() * px.height() << " pixels";
        }
    }
}

TEST(TiledView, CacheStaysUnderItsBudgetOverALongScroll)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto scroll = std::make_shared<ScrollView>(window->bounds());
    auto tiles = std::make_shared<SolidTiles>(QRectF(0, 0, 800, 100000));
    const qint64 budget = 8 << 20; // 32 tiles of 256 x 256; one screen needs 16
    tiles->setTileCacheBudget(budget);
    scroll->addSubview(tiles);
    scroll->setContentSize(tiles->bounds().size());
    window->addSubview(scroll);
    qint64 peak = 0;
    int steps = 0;
    for (qreal y = 0; y < 100000 - 600; y += 550, ++steps) {
        scroll->setContentOffset(QPointF(0, y));
        paint(*window);
        tiles->waitForTiles();
        const QImage img = paint(*window);
        ASSERT_EQ(img.pixelColor(400, 300), QColor(Qt::red)) << "the visible tiles are there at " << y;
        peak = std::max(peak, tiles->tileCacheBytes());
    }
    EXPECT_GT(steps, 150);
    EXPECT_LE(peak, budget);
    EXPECT_GT(peak, budget / 2) << "the budget is used, not a tiny cache that redraws everything";
}

TEST(TiledView, TilesThatScrolledAwayBeforeTheyStartAreCancelled)
{
    QSemaphore gate;
    QSemaphore entered;
    TileWorkers pool(1);
    auto window = std::make_shared<Window>(QRectF(0, 0, 400, 300));
    auto scroll = std::make_shared<ScrollView>(window->bounds());
    auto tiles = std::make_shared<SolidTiles>(QRectF(0, 0, 400, 20000), Qt::red, &gate, &entered);
    tiles->setWorkers(&pool);
    tiles->setTileSize(QSize(100, 100));
    scroll->addSubview(tiles);
    scroll->setContentSize(tiles->bounds().size());
    window->addSubview(scroll);
    paint(*window); // 12 tiles queued at the top, the first blocked in the gate
    ASSERT_EQ(tiles->pendingTiles(), 12);
    entered.acquire(); // the first one is running: the other eleven wait in the pool's queue
    scroll->setContentOffset(QPointF(0, 10000));
    paint(*window); // the top ones are out of reach now
    EXPECT_EQ(tiles->pendingTiles(), 12) << "only the tiles on screen now wait";
    gate.release();
    tiles->waitForTiles();
    EXPECT_EQ(tiles->draws->load(), 13) << "the blocked tile, then the 12 visible; 11 were skipped";
    EXPECT_EQ(paint(*window).pixelColor(200, 150), QColor(Qt::red));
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

namespace {
// Antialiased rings across a tile's visible edge, so a seam or a pixel drawn twice would show.
class RingsSource : public TileSource
{
public:
    bool drawTile(QPainter &p, const TileDrawContext &) const override
    {
        p.setPen(QPen(QColor(30, 60, 200), 3.3));
        for (qreal r = 7; r < 180; r += 9.5)
            p.drawEllipse(QPointF(97.3, 101.6), r, r * 0.8);
        return true;
    }
};
} // namespace

TEST(TiledView, AHalfVisibleTileShowsItsVisiblePartFirstAndTheWholeTileMatchesOneStep)
{
    // A 100-point window onto a 300-point view of 128-pixel tiles: the first tile shows only its
    // top-left 100 x 100 pixels.
    const auto shown = [](bool partFirst, std::shared_ptr<TiledView> *out) {
        auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
        window->setBackgroundColor(Qt::white);
        auto tiles = std::make_shared<TiledView>(QRectF(0, 0, 300, 300));
        tiles->setTileSize(QSize(128, 128));
        tiles->setTileSource(std::make_shared<RingsSource>());
        tiles->setDrawsVisiblePartFirst(partFirst);
        window->addSubview(tiles);
        *out = tiles;
        return window;
    };
    std::shared_ptr<TiledView> twoSteps, oneStep;
    const auto window = shown(true, &twoSteps);
    const auto reference = shown(false, &oneStep);
    for (const auto &[w, t] : { std::pair { window, twoSteps }, std::pair { reference, oneStep } }) {
        paint(*w);
        t->waitForTiles();
    }
    EXPECT_EQ(twoSteps->tileCacheBytes(), 100 * 100 * 4) << "only the visible part was drawn";
    EXPECT_EQ(oneStep->tileCacheBytes(), 128 * 128 * 4);
    EXPECT_EQ(paint(*window), paint(*reference)) << "the window shows the same either way";

    twoSteps->waitForTiles(); // the paint above asked for the rest of the tile
    EXPECT_EQ(twoSteps->tileCacheBytes(), 128 * 128 * 4) << "the whole tile replaced its part";
    for (const auto &[w, t] : { std::pair { window, twoSteps }, std::pair { reference, oneStep } })
        t->setFrame(QRectF(-28, -28, 300, 300)); // the rest of the tile comes into the window
    const int draws = TiledView::tilesDelivered();
    EXPECT_EQ(paint(*window), paint(*reference)) << "the rest of the tile is drawn as in one step";
    EXPECT_EQ(twoSteps->pendingTiles(), oneStep->pendingTiles()) << "only the new neighbours are asked";
    EXPECT_EQ(TiledView::tilesDelivered(), draws);
}
