#include "platform/uikit/TiledView.h"

#include "platform/foundation/Clock.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TileWorkers.h"
#include "platform/uikit/Window.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace ui {

namespace {
int g_delivered = 0;
// A visible part larger than this share of its tile is not worth a second step.
constexpr qreal kPartFirstShare = 0.75;

qreal distance(const QRectF &a, const QRectF &b)
{
    const qreal dx = std::max<qreal>({ 0, a.left() - b.right(), b.left() - a.right() });
    const qreal dy = std::max<qreal>({ 0, a.top() - b.bottom(), b.top() - a.bottom() });
    return std::hypot(dx, dy);
}
} // namespace

// Shared between the view and its tile tasks, which hold it strongly: `cancelled` makes every
// queued task of the view skip its work once the view is gone; `running` lets stopTileWork and
// waitForTiles wait for tasks in flight.
struct TiledView::Guard
{
    std::atomic<bool> cancelled { false };
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    std::atomic<int> inFlight { 0 };
    std::atomic<qint64> lastFinishMs { 0 };
};

TiledView::TiledView(const QRectF &frame)
    : View(frame)
    , m_guard(std::make_shared<Guard>())
    , m_self(std::make_shared<TiledView *>(this))
{
    setDrawsWithoutBackingImage(true);
}

TiledView::~TiledView()
{
    // Tasks in flight hold the snapshot and the guard, not the view: nothing to wait for.
    m_guard->cancelled = true;
}

TileWorkers &TiledView::workers() const
{
    return m_workers ? *m_workers : TileWorkers::shared();
}

int TiledView::tilesDelivered()
{
    return g_delivered;
}

void TiledView::stopTileWork()
{
    m_guard->cancelled = true;
    // Held background tiles count as running until they have run (and skipped their work).
    workers().releaseBackground();
    std::unique_lock lock(m_guard->mutex);
    m_guard->idle.wait(lock, [this] { return m_guard->running == 0; });
}

void TiledView::setTileSource(std::shared_ptr<const TileSource> source)
{
    m_source = std::move(source);
}

void TiledView::setTileSize(const QSize &size)
{
    if (size == m_tileSize || size.isEmpty())
        return;
    m_tileSize = size;
    invalidateAllTiles();
}

void TiledView::setLevelsOfDetail(int levels)
{
    m_levels = std::max(1, levels);
    setNeedsDisplay();
}

void TiledView::setLevelsOfDetailBias(int bias)
{
    m_bias = std::max(0, bias);
    setNeedsDisplay();
}

void TiledView::setZoomScale(qreal zoom)
{
    if (zoom == m_zoom || zoom <= 0)
        return;
    m_zoom = zoom;
    invalidateAll();
}

void TiledView::setTileCacheBudget(qint64 bytes)
{
    m_budget = std::max<qint64>(0, bytes);
    trimCache();
}

int TiledView::currentLevel() const
{
    const int level = int(std::ceil(std::log2(std::max<qreal>(m_zoom, 1e-6)) - 1e-9));
    return std::clamp(level, -(m_levels - 1), m_bias);
}

qreal TiledView::levelScale(int level) const
{
    return std::ldexp(1.0, level) * (window() ? window()->screenScale() : 1.0);
}

QSizeF TiledView::tileSpan(int level) const
{
    const qreal scale = levelScale(level);
    return QSizeF(m_tileSize.width() / scale, m_tileSize.height() / scale);
}

QRectF TiledView::tileRect(const Key &key) const
{
    const QSizeF span = tileSpan(key.level);
    return QRectF(key.col * span.width(), key.row * span.height(), span.width(), span.height());
}

QRectF TiledView::imageRect(const Key &key) const
{
    const QRectF r = tileRect(key);
    const auto part = m_partial.constFind(key);
    if (part == m_partial.cend())
        return r;
    const qreal scale = m_tileSize.width() / r.width();
    return QRectF(r.topLeft() + QPointF(part->topLeft()) / scale, QSizeF(part->size()) / scale);
}

QRect TiledView::visiblePart(const Key &key) const
{
    const QRectF r = tileRect(key);
    const QRectF shown = m_visible.intersected(r);
    if (!m_visiblePartFirst || shown.isEmpty())
        return {};
    const qreal scale = m_tileSize.width() / r.width();
    const QRectF px((shown.topLeft() - r.topLeft()) * scale, shown.size() * scale);
    const QRect part = QRect(QPoint(int(std::floor(px.left())), int(std::floor(px.top()))),
        QPoint(int(std::ceil(px.right())) - 1, int(std::ceil(px.bottom())) - 1))
                           .intersected(QRect(QPoint(), m_tileSize));
    const qreal whole = qreal(m_tileSize.width()) * m_tileSize.height();
    if (part.isEmpty() || qreal(part.width()) * part.height() > kPartFirstShare * whole)
        return {};
    return part;
}

QList<QRectF> TiledView::cachedTileRects(int level) const
{
    QList<QRectF> rects;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (it.key().level == level)
            rects.append(tileRect(it.key()));
    }
    std::sort(rects.begin(), rects.end(), [](const QRectF &a, const QRectF &b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return rects;
}

int TiledView::tilesInFlight() const
{
    return m_guard->inFlight.load();
}

qint64 TiledView::lastTileFinishMs() const
{
    return m_guard->lastFinishMs.load();
}

QRectF TiledView::visibleBounds() const
{
    if (!window())
        return bounds();
    // Down from the window through every clipping ancestor, as damage goes up.
    QRectF r = layer()->presentationBounds();
    for (const View *v = this; v->superview(); v = v->superview()) {
        r = v->layer()->transformToParent(true).mapRect(r);
        const View *up = v->superview();
        if (up->clipsToBounds() || !up->superview())
            r = r.intersected(up->layer()->presentationBounds());
        if (r.isEmpty())
            return {};
    }
    return transformToWindow(true).inverted().mapRect(r).intersected(bounds());
}

void TiledView::dropPending(const Key &key)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end())
        return;
    it->cancelled->store(true);
    ++m_generation[key]; // a result already on its way is outdated
    m_pending.erase(it);
}

void TiledView::storeTile(const Key &key, const QImage &image)
{
    removeTile(key);
    m_tiles.insert(key, image);
    m_bytes += image.sizeInBytes();
}

void TiledView::removeTile(const Key &key)
{
    auto it = m_tiles.find(key);
    if (it == m_tiles.end())
        return;
    m_bytes -= it->sizeInBytes();
    m_tiles.erase(it);
    m_stale.remove(key);
    m_partial.remove(key);
}

void TiledView::invalidateTiles(const QRectF &rect)
{
    const int level = currentLevel();
    QList<Key> dropped;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (!tileRect(it.key()).intersects(rect))
            continue;
        if (it.key().level == level)
            m_stale.insert(it.key());
        else
            dropped.append(it.key());
    }
    for (const Key &k : dropped)
        removeTile(k);
    for (auto it = m_failed.begin(); it != m_failed.end();) {
        if (tileRect(*it).intersects(rect))
            it = m_failed.erase(it);
        else
            ++it;
    }
    QList<Key> outdated;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (tileRect(it.key()).intersects(rect))
            outdated.append(it.key());
    }
    for (const Key &k : outdated)
        dropPending(k);
    invalidate(rect);
}

void TiledView::invalidateAllTiles()
{
    invalidateTiles(QRectF(-1e12, -1e12, 2e12, 2e12));
    m_tiles.clear();
    m_partial.clear();
    m_stale.clear();
    m_failed.clear();
    m_bytes = 0;
    invalidateAll();
}

void TiledView::requestTile(
    const Key &key, int priority, bool onScreen, const QRect &part, const QImage &drawn)
{
    if (m_pending.contains(key) || !m_source)
        return;
    const quint64 gen = ++m_generation[key];
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_pending.insert(key, { gen, cancelled });
    const QRectF rect = tileRect(key);
    const QSize px = m_tileSize;
    const qreal scale = px.width() / rect.width();
    // The part drawn before, when this completes a tile around it.
    const QRect drawnPart = drawn.isNull() ? QRect() : m_partial.value(key);
    std::shared_ptr<Guard> guard = m_guard;
    std::weak_ptr<TiledView *> self = m_self;
    std::shared_ptr<const TileSource> source = m_source;
    {
        std::lock_guard lock(guard->mutex);
        ++guard->running;
    }
    ++guard->inFlight;
    TileWorkers *workers = &this->workers();
    workers->start(
        [workers, guard, self, source, cancelled, key, gen, rect, px, scale, part, drawn, drawnPart] {
            if (!guard->cancelled && !*cancelled) {
                const QRect target = part.isEmpty() ? QRect(QPoint(), px) : part;
                QImage image(target.size(), QImage::Format_ARGB32_Premultiplied);
                // Transparent is all zero bytes in this format. Clearing was the largest single cost
                // of a tile after the drawing itself; memset does it with the C library's bulk stores
                // instead of QImage::fill's pixel loop.
                if (!image.isNull())
                    std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
                const QRectF clip(
                    rect.topLeft() + QPointF(target.topLeft()) / scale, QSizeF(target.size()) / scale);
                bool done;
                {
                    QPainter p(&image);
                    if (!drawnPart.isEmpty()) {
                        // The part on screen is already drawn: copied in, and only the rest drawn.
                        p.setCompositionMode(QPainter::CompositionMode_Source);
                        p.drawImage(drawnPart.topLeft(), drawn);
                        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                        p.setClipRegion(QRegion(target).subtracted(drawnPart));
                    }
                    p.setRenderHint(QPainter::Antialiasing);
                    p.translate(-target.topLeft());
                    p.scale(scale, scale);
                    p.translate(-rect.x(), -rect.y());
                    p.setClipRect(clip, drawnPart.isEmpty() ? Qt::ReplaceClip : Qt::IntersectClip);
                    done = source->drawTile(p, { clip, scale, key.level, TileDrawContext::Target::Tile });
                }
                if (!done)
                    image = QImage();
                guard->lastFinishMs = std::max<qint64>(1, fnd::Clock::monotonicMs());
                workers->deliverOnMainThread([self, key, gen, image = std::move(image), done, part] {
                    if (auto view = self.lock())
                        (*view)->deliverTile(key, gen, image, done, part);
                });
            }
            --guard->inFlight;
            std::lock_guard lock(guard->mutex);
            if (--guard->running == 0)
                guard->idle.notify_all();
        },
        priority, onScreen ? TileWorkers::Lane::Screen : TileWorkers::Lane::Background);
}

void TiledView::deliverTile(
    const Key &key, quint64 generation, const QImage &image, bool drawn, const QRect &part)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end() || it->generation != generation)
        return; // invalidated or cancelled meanwhile
    m_pending.erase(it);
    if (!drawn) {
        // Not asked again on every paint (it would fail in a loop): an invalidation clears it. A
        // stale tile of the old content keeps showing meanwhile.
        m_failed.insert(key);
        return;
    }
    if (image.isNull())
        return;
    storeTile(key, image);
    if (!part.isEmpty())
        m_partial.insert(key, part);
    m_stale.remove(key);
    ++g_delivered;
    trimCache();
    invalidate(imageRect(key));
}

void TiledView::trimCache()
{
    if (m_bytes <= m_budget)
        return;
    const int level = currentLevel();
    const QRectF visible = m_visible;
    // Other levels first, then by distance from what is visible; visible tiles of the current
    // level are never dropped (they would only be drawn again at once).
    QList<std::pair<qreal, Key>> order;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        const QRectF r = tileRect(it.key());
        const bool current = it.key().level == level;
        if (current && r.intersects(visible))
            continue;
        order.append({ (current ? 0 : 1e15) + distance(r, visible), it.key() });
    }
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &entry : order) {
        if (m_bytes <= m_budget)
            break;
        removeTile(entry.second);
    }
}

void TiledView::waitForTiles()
{
    if (m_pending.isEmpty())
        return;
    workers().releaseBackground(); // the tiles asked for ahead of need are waited for too
    {
        std::unique_lock lock(m_guard->mutex);
        m_guard->idle.wait(lock, [this] { return m_guard->running == 0; });
    }
    // Every finished task handed its result over before it stopped running: deliver them.
    // Delivering never queues new tiles (painting does); what is still pending was cancelled and
    // never comes.
    workers().deliverFinished();
    const QList<Key> gone = m_pending.keys();
    for (const Key &k : gone)
        dropPending(k);
}

void TiledView::drawRect(QPainter &painter, const QRectF &rect)
{
    // Tile keys depend on the screen scale: a window on another screen starts a new cache.
    const qreal scale = window() ? window()->screenScale() : 1.0;
    if (scale != m_tileScale) {
        m_tileScale = scale;
        m_tiles.clear();
        m_partial.clear();
        m_stale.clear();
        m_failed.clear();
        m_bytes = 0;
        const QList<Key> pending = m_pending.keys();
        for (const Key &k : pending)
            dropPending(k);
    }
    m_visible = visibleBounds();
    const int level = currentLevel();
    const QRectF area = rect.intersected(bounds());

    // Queued tiles that scrolled out of reach (beyond a tile's margin) are not worth drawing.
    const QRectF unit = tileRect({ level, 0, 0 });
    const QRectF reach = m_visible.adjusted(-unit.width(), -unit.height(), unit.width(), unit.height());
    QList<Key> away;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it.key().level != level || !tileRect(it.key()).intersects(reach))
            away.append(it.key());
    }
    for (const Key &k : away)
        dropPending(k);
    if (area.isEmpty())
        return;

    // Each tile goes to whole device pixels: its edges are computed once per column and row, so
    // neighbours share them exactly and no seam or overlap shows at fractional zooms.
    const QTransform world = painter.worldTransform();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const bool axisAligned = world.type() <= QTransform::TxScale;
    const auto snapX = [&](qreal x) { return std::round((world.m11() * x + world.dx()) * dpr) / dpr; };
    const auto snapY = [&](qreal y) { return std::round((world.m22() * y + world.dy()) * dpr) / dpr; };
    const auto drawTileImage = [&](const QRectF &r, const QImage &image) {
        if (!axisAligned) {
            painter.drawImage(r, image);
            return;
        }
        const QRectF device(
            QPointF(snapX(r.left()), snapY(r.top())), QPointF(snapX(r.right()), snapY(r.bottom())));
        if (device.isEmpty())
            return;
        painter.save();
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing, false);
        // A tile shown pixel for pixel needs no smoothing; without it the raster engine copies the
        // rows straight on this thread instead of handing spans to its own thread pool and waiting.
        if (device.normalized().size() == QSizeF(image.size()))
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(device.normalized(), image);
        painter.restore();
    };

    // Fallback first: tiles of other levels under the area, scaled, so nothing flashes empty; the
    // farthest levels below, the previous level (nearest the current one) on top.
    QList<Key> fallback;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (it.key().level != level && tileRect(it.key()).intersects(area))
            fallback.append(it.key());
    }
    std::sort(fallback.begin(), fallback.end(), [level](const Key &a, const Key &b) {
        return std::abs(a.level - level) > std::abs(b.level - level);
    });
    for (const Key &k : fallback)
        drawTileImage(imageRect(k), m_tiles.value(k));
    const int c0 = int(std::floor(area.left() / unit.width())),
              c1 = int(std::ceil(area.right() / unit.width()));
    const int r0 = int(std::floor(area.top() / unit.height())),
              r1 = int(std::ceil(area.bottom() / unit.height()));
    const QPointF centre = m_visible.isEmpty() ? area.center() : m_visible.center();
    // The tiles to ask for are asked once every cached one is drawn: a worker that starts at once
    // would take a core from the rest of this paint.
    QList<Key> wanted;
    for (int row = r0; row < r1; ++row) {
        for (int col = c0; col < c1; ++col) {
            const Key key { level, col, row };
            auto it = m_tiles.constFind(key);
            if (it != m_tiles.cend())
                drawTileImage(imageRect(key), it.value());
            const bool cached = it != m_tiles.cend();
            if ((!cached || m_stale.contains(key) || m_partial.contains(key)) && !m_failed.contains(key))
                wanted.append(key);
        }
    }
    for (const Key &key : std::as_const(wanted)) {
        const QRectF r = tileRect(key);
        auto it = m_tiles.constFind(key);
        const bool cached = it != m_tiles.cend(), stale = m_stale.contains(key);
        const bool partial = m_partial.contains(key);
        // Visible tiles on the workers' screen lane, the rest of a tile whose visible part shows
        // already and the tiles off screen in the background; the nearest to the middle of the view
        // first in each.
        const qreal far = QLineF(r.center(), centre).length() / std::max<qreal>(1, unit.width());
        const bool visible = r.intersects(m_visible) && !(partial && !stale);
        const int priority = -int(far);
        if (!cached)
            requestTile(key, priority, visible, visiblePart(key));
        else if (partial && !stale)
            requestTile(key, priority, visible, {}, it.value());
        else
            requestTile(key, priority, visible);
    }
    trimCache();
}

} // namespace ui
