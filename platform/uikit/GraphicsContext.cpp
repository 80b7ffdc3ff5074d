#include "platform/uikit/GraphicsContext.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <vector>

namespace ui {

namespace {
std::vector<QPainter *> &stack()
{
    static std::vector<QPainter *> s;
    return s;
}
} // namespace

QPainter *GraphicsContext::current()
{
    return stack().empty() ? nullptr : stack().back();
}

bool GraphicsContext::writesPdf(const QPainter &painter)
{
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
        const QTransform toLayer = world * QTransform::fromTranslate(-target.x(), -target.y());
        lp.setTransform(toLayer);
        lp.setClipRect(rect);
        {
            Scope scope(&lp);
            draw(lp);
        }
        // Keep the layer only where the mask covers it: destination-in with the mask's alpha.
        lp.setClipping(false);
        lp.setTransform(toLayer);
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        lp.drawImage(rect, maskCoverage(mask));
    }
    painter.save();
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
    const QSize px(std::max(1, int(std::ceil(size.width() * scale))),
        std::max(1, int(std::ceil(size.height() * scale))));
    m_image = QImage(px, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(scale);
    m_image.fill(opaque ? Qt::white : Qt::transparent);
    m_painter = new QPainter(&m_image);
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_scope = new Scope(m_painter);
}

GraphicsContext::ImageContext::~ImageContext()
{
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

} // namespace ui
