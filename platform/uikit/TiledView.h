#pragma once
// A view whose content is drawn in tiles on worker threads (TileWorkers), at levels of detail that
// follow the current zoom. The content comes as a TileSource snapshot; workers hold the snapshot,
// never the view. Tiles under the visible rectangle go to the workers' screen lane, the others to
// their background lane (TileWorkers: held until the paint that asked for them is over, on at most
// half the threads), nearest first in each; tiles that scrolled out of reach before they started
// are cancelled. The tiles a paint asks for are asked once it has drawn every cached one. Finished tiles come
// back to the main thread through a weak guard, so a tile that finishes after its view went away, or after
// its rectangle was invalidated again, is dropped. Cached tiles stay under a byte budget: past it,
// the tiles farthest from the visible rectangle go first (other levels before the current one).
// Tiles are drawn on whole device pixels, so neighbours meet without seams at any zoom.
// When the level changes, the tiles of the previous levels stay on screen, scaled, under the new
// level's tiles as they arrive (the nearest level on top). A tile whose drawing fails counts as
// finished and is drawn again at the next invalidation that touches it.
// With drawsVisiblePartFirst, a new tile the window shows only in part is drawn in two steps: the
// part on screen first (a smaller image, so the window fills sooner), then, at the next paint, the
// rest around it in the background, into the whole tile that replaces the part.
// Thread contract: main thread only, except tilesInFlight and lastTileFinishMs, which any thread
// may read (a watcher waits for the drawing to go quiet); the source's drawTile runs on worker
// threads.
#include "platform/uikit/TileSource.h"
#include "platform/uikit/View.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <atomic>
#include <memory>

namespace ui {

class TileWorkers;

class TiledView : public View
{
public:
    explicit TiledView(const QRectF &frame = {});
    ~TiledView() override;

    // The content snapshot tiles are drawn from (none: nothing is drawn). Replacing it keeps the
    // cached tiles: invalidate what changed (or everything) after setting the new snapshot.
    const std::shared_ptr<const TileSource> &tileSource() const { return m_source; }
    void setTileSource(std::shared_ptr<const TileSource> source);

    // Tile edge in device pixels.
    QSize tileSize() const { return m_tileSize; }
    void setTileSize(const QSize &size);
    // Levels of detail above and below 1: level L draws at scale 2^L (levels in [-minus, plus]).
    int levelsOfDetail() const { return m_levels; }
    void setLevelsOfDetail(int levels);
    int levelsOfDetailBias() const { return m_bias; }
    void setLevelsOfDetailBias(int bias);
    // The zoom the view is shown at (the host scroll view's zoom scale), which picks the level.
    qreal zoomScale() const { return m_zoom; }
    void setZoomScale(qreal zoom);
    // The level used for the current zoom: ceil(log2 zoom), within [-(levels - 1), bias].
    int currentLevel() const;
    // Device pixels per point at a level (2^level times the window's screen scale), and the points
    // one tile covers there.
    qreal levelScale(int level) const;
    QSizeF tileSpan(int level) const;
    // The rectangles (bounds coordinates) of the tiles cached at a level.
    QList<QRectF> cachedTileRects(int level) const;

    // Bytes the cached tiles may hold (64 MB by default).
    qint64 tileCacheBudget() const { return m_budget; }
    void setTileCacheBudget(qint64 bytes);
    qint64 tileCacheBytes() const { return m_bytes; }

    // The current level's tiles that touch rect (bounds coordinates) are drawn again (the old ones
    // show until the new ones arrive); other levels' tiles touching it are dropped, so they never
    // come back on screen with the old content.
    void invalidateTiles(const QRectF &rect);
    void invalidateAllTiles();

    // Whether a new, partly visible tile draws its visible part first (off by default).
    bool drawsVisiblePartFirst() const { return m_visiblePartFirst; }
    void setDrawsVisiblePartFirst(bool first) { m_visiblePartFirst = first; }

    // Workers the tiles draw on (TileWorkers::shared() by default); they must outlive the view's
    // tiles in flight.
    void setWorkers(TileWorkers *workers) { m_workers = workers; }
    TileWorkers &workers() const;
    // Blocks until every queued tile has been drawn and delivered (tests, shutdown).
    void waitForTiles();
    int pendingTiles() const { return int(m_pending.size()); }
    // Tiles queued or drawing, and when (fnd::Clock::monotonicMs) the last drawing ended, failed
    // or not (0: none yet). Any thread.
    int tilesInFlight() const;
    qint64 lastTileFinishMs() const;
    // Tiles taken into any tiled view's cache in this process (tests count deliveries).
    static int tilesDelivered();

    void drawRect(QPainter &painter, const QRectF &rect) override;

    // Cancels queued tiles and waits for running ones (shutdown; never needed for safety).
    void stopTileWork();

private:
    struct Key
    {
        int level, col, row;
        bool operator==(const Key &o) const { return level == o.level && col == o.col && row == o.row; }
    };
    friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.level, k.col, k.row); }
    struct Guard;
    struct Pending
    {
        quint64 generation;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    QRectF tileRect(const Key &key) const;
    // Where a cached tile's image goes: the whole tile, or the part a first step drew.
    QRectF imageRect(const Key &key) const;
    // The tile's pixels the window shows, when it is worth drawing them first (else empty).
    QRect visiblePart(const Key &key) const;
    // Queues a tile: `part` (tile pixels) alone when not empty; with `drawn`, the whole tile around
    // that image of the part a first step drew.
    // `onScreen`: drawn for what the window shows now (else ahead of need, in the background).
    void requestTile(
        const Key &key, int priority, bool onScreen, const QRect &part = {}, const QImage &drawn = {});
    void deliverTile(const Key &key, quint64 generation, const QImage &image, bool drawn, const QRect &part);
    void dropPending(const Key &key);
    void storeTile(const Key &key, const QImage &image);
    void removeTile(const Key &key);
    // Drops the farthest tiles until the cache fits its budget.
    void trimCache();
    // The part of the bounds the window shows (clipped by every clipping ancestor).
    QRectF visibleBounds() const;

    std::shared_ptr<const TileSource> m_source;
    QSize m_tileSize { 256, 256 };
    int m_levels = 1;
    int m_bias = 0;
    qreal m_zoom = 1;
    qint64 m_budget = 64 << 20;
    qint64 m_bytes = 0;
    TileWorkers *m_workers = nullptr;
    QHash<Key, QImage> m_tiles;
    QHash<Key, Pending> m_pending;
    QHash<Key, quint64> m_generation;
    QSet<Key> m_stale;
    QSet<Key> m_failed; // drawn without success; asked again only after an invalidation
    QHash<Key, QRect> m_partial; // tiles cached as their visible part only (tile pixels)
    bool m_visiblePartFirst = false;
    QRectF m_visible; // as of the last paint
    qreal m_tileScale = 0; // screen scale the cached tiles were keyed for
    std::shared_ptr<Guard> m_guard;
    std::shared_ptr<TiledView *> m_self; // deliveries hold it weakly
};

} // namespace ui
