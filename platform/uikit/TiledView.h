#pragma once
// A view whose content is drawn in tiles on worker threads (QThreadPool), at levels of detail that
// follow the current zoom. Invalidating a rectangle drops the tiles it touches and queues them
// again; finished tiles come back to the main thread through a weak guard, so a tile that finishes
// after its view went away, or after its rectangle was invalidated again, is dropped.
// Thread contract: everything but drawTile runs on the main thread. drawTile runs on pool threads,
// may run for several tiles at once and must only read state that is safe to share (copies taken
// on the main thread, or data with its own lock).
#include "platform/uikit/View.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <atomic>
#include <memory>

class QThreadPool;

namespace ui {

class TiledView : public View
{
public:
    explicit TiledView(const QRectF &frame = {});
    ~TiledView() override;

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
    // The level used for the current zoom and screen scale.
    int currentLevel() const;

    // Drops the tiles that touch rect (bounds coordinates) and draws them again.
    void invalidateTiles(const QRectF &rect);
    void invalidateAllTiles();

    // Pool the tiles draw on (the global pool by default).
    void setThreadPool(QThreadPool *pool) { m_pool = pool; }
    // Blocks until every queued tile has been drawn and delivered (tests, shutdown).
    void waitForTiles();
    int pendingTiles() const { return int(m_pending.size()); }

    void drawRect(QPainter &painter, const QRectF &rect) override;

protected:
    // Stops queued tiles and waits for running ones. A subclass whose drawTile reads its own
    // members calls this first in its destructor (the base destructor runs too late for that).
    void stopTileWork();

    // Draws the content of `rect` (bounds coordinates) into a painter already scaled to the tile.
    // Runs on a pool thread.
    virtual void drawTile(QPainter &painter, const QRectF &rect, int level) const = 0;

private:
    struct Key
    {
        int level, col, row;
        bool operator==(const Key &o) const { return level == o.level && col == o.col && row == o.row; }
    };
    friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.level, k.col, k.row); }
    struct Guard;
    QRectF tileRect(const Key &key) const;
    void requestTile(const Key &key);
    void deliverTile(const Key &key, quint64 generation, const QImage &image);

    QSize m_tileSize { 256, 256 };
    int m_levels = 1;
    int m_bias = 0;
    qreal m_zoom = 1;
    QThreadPool *m_pool = nullptr;
    QHash<Key, QImage> m_tiles;
    QHash<Key, quint64> m_pending;
    QHash<Key, quint64> m_generation;
    QSet<Key> m_stale;
    qreal m_tileScale = 0; // screen scale the cached tiles were keyed for
    std::shared_ptr<Guard> m_guard;
};

} // namespace ui
