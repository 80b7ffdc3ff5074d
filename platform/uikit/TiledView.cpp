#include "platform/uikit/TiledView.h"

#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThreadPool>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace ui {

namespace {
// Tiles of levels other than the current one kept for fallback drawing before they are dropped.
constexpr int kMaxCachedTiles = 512;
} // namespace

// Shared between the view and its tile tasks. The view drops its reference when it dies; tasks
// that finish later find the weak reference expired and throw their result away. `cancelled`
// makes queued tasks skip their work; `running` lets stopTileWork wait for tasks in flight.
struct TiledView::Guard
{
    TiledView *view;
    std::atomic<bool> cancelled { false };
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

TiledView::TiledView(const QRectF &frame)
    : View(frame)
    , m_guard(std::make_shared<Guard>())
{
    m_guard->view = this;
    setDrawsWithoutBackingImage(true);
}

TiledView::~TiledView()
{
    stopTileWork();
}

void TiledView::stopTileWork()
{
    if (!m_guard)
        return;
    m_guard->cancelled = true;
    std::unique_lock lock(m_guard->mutex);
    m_guard->idle.wait(lock, [this] { return m_guard->running == 0; });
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

int TiledView::currentLevel() const
{
    const int level = int(std::ceil(std::log2(std::max<qreal>(m_zoom, 1e-6)) - 1e-9));
    return std::clamp(level, -(m_levels - 1), m_bias);
}

QRectF TiledView::tileRect(const Key &key) const
{
    const qreal scale = std::ldexp(1.0, key.level) * (window() ? window()->screenScale() : 1.0);
    const qreal w = m_tileSize.width() / scale, h = m_tileSize.height() / scale;
    return QRectF(key.col * w, key.row * h, w, h);
}

void TiledView::invalidateTiles(const QRectF &rect)
{
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (tileRect(it.key()).intersects(rect))
            m_stale.insert(it.key());
    }
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (tileRect(it.key()).intersects(rect)) {
            ++m_generation[it.key()]; // the running result is outdated
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    invalidate(rect);
}

void TiledView::invalidateAllTiles()
{
    invalidateTiles(QRectF(-1e12, -1e12, 2e12, 2e12));
    m_tiles.clear();
    m_stale.clear();
    invalidateAll();
}

void TiledView::requestTile(const Key &key)
{
    if (m_pending.contains(key))
        return;
    const quint64 gen = ++m_generation[key];
    m_pending.insert(key, gen);
    const QRectF rect = tileRect(key);
    const QSize px = m_tileSize;
    const qreal scale = px.width() / rect.width();
    std::weak_ptr<Guard> weak = m_guard;
    Guard *guard = m_guard.get();
    {
        std::lock_guard lock(guard->mutex);
        ++guard->running;
    }
    QThreadPool *pool = m_pool ? m_pool : QThreadPool::globalInstance();
    // The guard pointer stays valid while `running` is above zero: stopTileWork waits for it.
    pool->start([weak, guard, key, gen, rect, px, scale] {
        QImage image;
        if (!guard->cancelled) {
            image = QImage(px, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            p.translate(-rect.x(), -rect.y());
            guard->view->drawTile(p, rect, key.level);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, key, gen, image] {
                if (auto g = weak.lock(); g && !g->cancelled)
                    g->view->deliverTile(key, gen, image);
            },
            Qt::QueuedConnection);
        std::lock_guard lock(guard->mutex);
        if (--guard->running == 0)
            guard->idle.notify_all();
    });
}

void TiledView::deliverTile(const Key &key, quint64 generation, const QImage &image)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end() || it.value() != generation)
        return; // invalidated again meanwhile: a newer request is on its way
    m_pending.erase(it);
    m_tiles.insert(key, image);
    m_stale.remove(key);
    if (m_tiles.size() > kMaxCachedTiles) {
        const int level = currentLevel();
        m_tiles.removeIf([level](const auto &entry) { return entry.key().level != level; });
    }
    invalidate(tileRect(key));
}

void TiledView::waitForTiles()
{
    // Each round delivers finished tiles; delivering never queues new ones, painting does.
    while (!m_pending.isEmpty()) {
        {
            std::unique_lock lock(m_guard->mutex);
            m_guard->idle.wait(lock, [this] { return m_guard->running == 0; });
        }
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }
}

void TiledView::drawRect(QPainter &painter, const QRectF &rect)
{
    // Tile keys depend on the screen scale: a window on another screen starts a new cache.
    const qreal scale = window() ? window()->screenScale() : 1.0;
    if (scale != m_tileScale) {
        m_tileScale = scale;
        m_tiles.clear();
        m_stale.clear();
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            ++m_generation[it.key()];
        m_pending.clear();
    }
    const int level = currentLevel();
    const QRectF area = rect.intersected(bounds());
    if (area.isEmpty())
        return;
    // Fallback first: tiles of other levels under the area, so nothing flashes empty.
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (it.key().level == level)
            continue;
        const QRectF r = tileRect(it.key());
        if (r.intersects(area))
            painter.drawImage(r, it.value());
    }
    const QRectF unit = tileRect({ level, 0, 0 });
    const int c0 = int(std::floor(area.left() / unit.width())),
              c1 = int(std::ceil(area.right() / unit.width()));
    const int r0 = int(std::floor(area.top() / unit.height())),
              r1 = int(std::ceil(area.bottom() / unit.height()));
    for (int row = r0; row < r1; ++row) {
        for (int col = c0; col < c1; ++col) {
            const Key key { level, col, row };
            auto it = m_tiles.constFind(key);
            if (it != m_tiles.cend())
                painter.drawImage(tileRect(key), it.value());
            if (it == m_tiles.cend() || m_stale.contains(key))
                requestTile(key);
        }
    }
}

} // namespace ui
