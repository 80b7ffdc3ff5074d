/*
 * Keeps a stack of current painters for each thread, so that drawing code can look up its painter
 * instead of being handed one, and draws offscreen. A Scope pushes a painter and its destructor
 * pops the top entry, so scopes must close in reverse order on the thread that opened them. Masked
 * drawing runs a callback on a temporary layer under such a scope, cuts the layer by the mask's
 * coverage and puts the result on the real painter. An image context bundles an image, its painter
 * and a scope, so that painter is current from construction to destruction.
 */
#include "platform/uikit/GraphicsContext.h"

#include "platform/uikit/ShadowCache.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <vector>

namespace ui {

namespace {
// Each thread has its own current painters: image contexts may be drawn off the main thread.
std::vector<QPainter *> &stack()
{
    thread_local std::vector<QPainter *> s;
    return s;
}
} // namespace

QPainter *GraphicsContext::current()
{
    return stack().empty() ? nullptr : stack().back();
}

bool GraphicsContext::writesPdf(const QPainter &painter)
{
    // An inactive painter has no engine and counts as not writing a PDF.
    const QPaintEngine *engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf;
}

QImage GraphicsContext::maskCoverage(const QImage &mask)
{
    if (mask.isNull())
        return {};
    if (mask.hasAlphaChannel())
        return mask.convertToFormat(QImage::Format_Alpha8);
    // A grey mask: the grey level becomes the alpha, byte for byte.
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    QImage alpha(grey.size(), QImage::Format_Alpha8);
    // Copied row by row and only the width in bytes, since scan lines may end in padding.
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(alpha.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
    return alpha;
}

void GraphicsContext::drawClippedToMask(
    QPainter &painter, const QRectF &rect, const QImage &mask, const std::function<void(QPainter &)> &draw)
{
    if (rect.isEmpty() || mask.isNull())
        return;
    const QTransform world = painter.worldTransform();
    // Device coordinates, rounded outwards so that partly covered edge pixels stay in the layer.
    QRect target = world.mapRect(rect).toAlignedRect();
    if (painter.hasClipping())
        target = target.intersected(world.mapRect(painter.clipBoundingRect()).toAlignedRect());
    if (target.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    QImage layer((QSizeF(target.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(painter.renderHints());
        // Moves the target's corner to the layer's origin: with a world translation of (5, 0), a
        // rect at (10, 10) has its target at (15, 10) and lands at (0, 0).
        const QTransform toLayer = world * QTransform::fromTranslate(-target.x(), -target.y());
        lp.setTransform(toLayer);
        lp.setClipRect(rect);
        {
            Scope scope(&lp);
            draw(lp);
        }
        // Keep the layer only where the mask covers it: destination-in with the mask's alpha.
        lp.setClipping(false);
        // The callback may have left another transform, and the mask must land exactly on the
        // rect.
        lp.setTransform(toLayer);
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        lp.drawImage(rect, maskCoverage(mask));
    }
    painter.save();
    // The layer already contains the world transform; keeping it here would apply it twice.
    painter.resetTransform();
    painter.drawImage(target.topLeft(), layer);
    painter.restore();
}

GraphicsContext::Scope::Scope(QPainter *painter)
{
    stack().push_back(painter);
}

GraphicsContext::Scope::~Scope()
{
    stack().pop_back();
}

GraphicsContext::ImageContext::ImageContext(const QSizeF &size, bool opaque, qreal scale)
{
    scale = scale > 0 ? scale : 1;
    // Rounded up so that fractional sizes are not cut off: 10.2 points at scale 2 give 21 pixels.
    // An empty size still gets one pixel, as a painter cannot open on a null image.
    const QSize px(std::max(1, int(std::ceil(size.width() * scale))),
        std::max(1, int(std::ceil(size.height() * scale))));
    m_image = QImage(px, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    m_scale = scale;
    m_image.setDevicePixelRatio(scale);
    m_image.fill(opaque ? Qt::white : Qt::transparent);
    m_painter = new QPainter(&m_image);
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_scope = new Scope(m_painter);
}

GraphicsContext::ImageContext::~ImageContext()
{
    // The scope goes first so that the stack does not keep a deleted painter; the painter must end
    // before its image is destroyed.
    delete m_scope;
    delete m_painter;
}

QPainter &GraphicsContext::ImageContext::painter()
{
    return *m_painter;
}

QImage GraphicsContext::ImageContext::image() const
{
    // The raster engine draws straight into the image memory, so a copy holds everything drawn.
    QImage copy = m_image.copy();
    copy.setDevicePixelRatio(m_image.devicePixelRatio());
    return copy;
}

void GraphicsContext::ImageContext::flipVertically()
{
    // In points: 100 pixels at scale 2 are 50 high, so y = 10 then lands at 40 from the top.
    const qreal height = m_image.height() / m_scale;
    m_painter->translate(0, height);
    m_painter->scale(1, -1);
}

void GraphicsContext::ImageContext::setShadow(const QPointF &offset, qreal blur, const QColor &color)
{
    m_shadowOffset = offset;
    // Clamped because a negative blur means that no shadow is set; zero is a sharp shadow.
    m_shadowBlur = qMax<qreal>(0, blur);
    m_shadowColor = color;
}

void GraphicsContext::ImageContext::clearShadow()
{
    m_shadowBlur = -1;
}

void GraphicsContext::ImageContext::drawImage(const QRectF &rect, const QImage &image)
{
    if (image.isNull() || rect.isEmpty())
        return;
    QPainter &p = *m_painter;
    p.save();
    // Under a y-up transform the picture would land upside down: flip it back about its own box.
    const bool flipped = p.worldTransform().m22() < 0;
    if (flipped) {
        // Maps y to top + bottom - y: in a box from 10 to 30, 10 and 30 change places.
        p.translate(0, rect.top() + rect.bottom());
        p.scale(1, -1);
    }
    if (m_shadowBlur >= 0 && m_shadowColor.alpha() > 0) {
        const QImage shadow
            = ShadowCache::blurredImage(image, rect.size(), m_shadowBlur, m_scale, m_shadowColor);
        // The margin the blur adds on each side, in points: 240 pixels at scale 2 around a box 100
        // wide give 10.
        const qreal reach = (shadow.width() / m_scale - rect.width()) / 2;
        // The offset is given in the context's coordinates, in which the box is flipped back.
        const qreal dy = flipped ? -m_shadowOffset.y() : m_shadowOffset.y();
        p.drawImage(QRectF(rect.left() - reach + m_shadowOffset.x(), rect.top() - reach + dy,
                        shadow.width() / m_scale, shadow.height() / m_scale),
            shadow);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect, image);
    p.restore();
}

} // namespace ui
