#include "platform/uikit/ShadowCache.h"

#include "platform/uikit/Layer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {
// Images kept before the least recently used goes (every popover shape, every card radius).
constexpr int kMaxImages = 32;

qint64 fixed(qreal v)
{
    return qint64(std::llround(v * 64));
}

// One box pass of half-width k along rows (horizontal) or columns, edge pixels treated as zero.
void boxPass(std::vector<float> &data, int w, int h, int k, bool horizontal)
{
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    const int step = horizontal ? 1 : w;
    std::vector<float> line(static_cast<size_t>(n));
    const float norm = 1.0f / float(2 * k + 1);
    for (int l = 0; l < lines; ++l) {
        float *base = data.data() + (horizontal ? size_t(l) * w : size_t(l));
        for (int i = 0; i < n; ++i)
            line[size_t(i)] = base[size_t(i) * step];
        float sum = 0;
        for (int i = -k; i <= k; ++i)
            sum += (i >= 0 && i < n) ? line[size_t(i)] : 0.0f;
        for (int i = 0; i < n; ++i) {
            base[size_t(i) * step] = sum * norm;
            const int out = i - k, in = i + k + 1;
            sum += (in < n ? line[size_t(in)] : 0.0f) - (out >= 0 ? line[size_t(out)] : 0.0f);
        }
    }
}
} // namespace

ShadowCache &ShadowCache::shared()
{
    static ShadowCache cache;
    return cache;
}

void ShadowCache::clear()
{
    m_images.clear();
    m_order.clear();
}

// The shape filled at `margin` from the image's edges, blurred so it fades out within the margin.
QImage ShadowCache::blurred(
    const QPainterPath &shape, const QSizeF &size, qreal margin, qreal scale, const QColor &color)
{
    const int w = std::max(1, int(std::ceil((size.width() + 2 * margin) * scale)));
    const int h = std::max(1, int(std::ceil((size.height() + 2 * margin) * scale)));
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(margin, margin);
        p.fillPath(shape, Qt::black);
    }
    return tinted(mask, margin, scale, color);
}

// The mask blurred so that it fades out within `margin`, in the colour.
QImage ShadowCache::tinted(const QImage &mask, qreal margin, qreal scale, const QColor &color)
{
    const int w = mask.width(), h = mask.height();
    std::vector<float> a(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = row[x] / 255.0f;
    }
    // Three passes of half-width k reach 3k: the margin.
    const int k = std::max(0, int(std::floor(margin * scale / 3)));
    if (k > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(a, w, h, k, true);
            boxPass(a, w, h, k, false);
        }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const float alpha = float(color.alphaF());
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float v = std::clamp(a[size_t(y) * w + x] * alpha, 0.0f, 1.0f);
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(v * 255))));
        }
    }
    out.setDevicePixelRatio(scale);
    return out;
}

QImage ShadowCache::blurredImage(
    const QImage &image, const QSizeF &size, qreal radius, qreal scale, const QColor &color)
{
    // A blur under three device pixels would round to no blur at all: it gets one box step.
    const qreal margin = radius > 0 ? qMax(reach(radius), 3 / scale) : 0;
    const int w = std::max(1, int(std::ceil((size.width() + 2 * margin) * scale)));
    const int h = std::max(1, int(std::ceil((size.height() + 2 * margin) * scale)));
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(scale, scale);
        p.drawImage(QRectF(QPointF(margin, margin), size), image);
    }
    return tinted(mask, margin, scale, color);
}

const QImage &ShadowCache::image(const Key &key, const QPainterPath &shape, qreal margin, const QSizeF &size,
    qreal scale, const QColor &color)
{
    auto it = m_images.find(key);
    if (it != m_images.end()) {
        m_order.remove(key);
        m_order.push_front(key);
        return it.value();
    }
    ++m_builds;
    if (int(m_order.size()) >= kMaxImages) {
        m_images.remove(m_order.back());
        m_order.pop_back();
    }
    m_order.push_front(key);
    return m_images.insert(key, blurred(shape, size, margin, scale, color)).value();
}

void ShadowCache::paint(QPainter &p, const Layer &layer, const QRectF &bounds, qreal scale)
{
    QColor color = layer.shadowColor();
    color.setAlphaF(float(std::clamp<qreal>(layer.presentationShadowOpacity(), 0, 1) * color.alphaF()));
    if (color.alpha() == 0 || bounds.isEmpty())
        return;
    scale = std::max<qreal>(scale, 0.25);
    // Whole device pixels: the slices' edges and the source's middle pixel fall on the grid.
    const qreal margin = std::ceil(reach(std::max<qreal>(0, layer.shadowRadius())) * scale) / scale;
    const QPointF offset(layer.presentationShadowOffset().width(), layer.presentationShadowOffset().height());
    p.save();
    // Slices meet on whole device pixels without antialiased edges, so no seam shows between them.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!layer.shadowPath().isEmpty()) {
        const QPainterPath &path = layer.shadowPath();
        const QRectF box = path.boundingRect();
        size_t hash = 0;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            hash = qHashMulti(hash, fixed(e.x - box.x()), fixed(e.y - box.y()), int(e.type));
        }
        const Key key { color.rgba(), 1, fixed(margin * scale), fixed(scale), qint64(hash), 0 };
        const QImage &img = image(key, path.translated(-box.topLeft()), margin, box.size(), scale, color);
        p.drawImage(box.topLeft() + offset - QPointF(margin, margin), img);
        p.restore();
        return;
    }
    const qreal corner
        = std::ceil(std::clamp<qreal>(layer.cornerRadius(), 0, std::min(bounds.width(), bounds.height()) / 2)
              * scale)
        / scale;
    // The source: a square whose corners hold the rounded corner with its fade, and whose middle
    // row and column (one device pixel) are what the edges and middle stretch.
    const qreal edge = 2 * margin + corner; // from the image's edge to where the fade ends inside
    const qreal unit = 1 / scale;
    const QRectF target = bounds.translated(offset).adjusted(-margin, -margin, margin, margin);
    if (target.width() < 2 * edge + unit || target.height() < 2 * edge + unit) {
        // Too small to slice: blur the whole shape at its size (still cached).
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(), bounds.size()), corner, corner);
        const Key key { color.rgba(), 1, fixed(margin * scale), fixed(scale), fixed(bounds.width()),
            fixed(bounds.height()) + (fixed(corner) << 32) };
        p.drawImage(target.topLeft(), image(key, shape, margin, bounds.size(), scale, color));
        p.restore();
        return;
    }
    const qreal side = 2 * (edge - margin) + unit; // shape size of the source
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, side, side), corner, corner);
    const Key key { color.rgba(), 0, fixed(margin * scale), fixed(scale), fixed(corner), 0 };
    const QImage &img = image(key, shape, margin, QSizeF(side, side), scale, color);
    const int cut = int(std::lround(edge * scale)); // device pixels of a corner slice
    const int mid = std::max(1, img.width() - 2 * cut);
    // Destination columns and rows, rounded to device pixels of the painter's device so that
    // neighbouring slices share their edges exactly.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
    const auto snap = [dpr](qreal v) { return std::round(v * dpr) / dpr; };
    const QTransform world = p.worldTransform();
    const bool translateOnly = world.type() <= QTransform::TxTranslate;
    const auto sx = [&](qreal v) { return translateOnly ? snap(v + world.dx()) - world.dx() : v; };
    const auto sy = [&](qreal v) { return translateOnly ? snap(v + world.dy()) - world.dy() : v; };
    const qreal xs[4]
        = { sx(target.left()), sx(target.left() + edge), sx(target.right() - edge), sx(target.right()) };
    const qreal ys[4]
        = { sy(target.top()), sy(target.top() + edge), sy(target.bottom() - edge), sy(target.bottom()) };
    const int us[4] = { 0, cut, cut + mid, img.width() };
    const int vs[4] = { 0, cut, cut + mid, img.height() };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QRectF dst(QPointF(xs[c], ys[r]), QPointF(xs[c + 1], ys[r + 1]));
            const QRect src(QPoint(us[c], vs[r]), QPoint(us[c + 1] - 1, vs[r + 1] - 1));
            if (!dst.isEmpty() && !src.isEmpty())
                p.drawImage(dst, img, src);
        }
    }
    p.restore();
}

} // namespace ui
