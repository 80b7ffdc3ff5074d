#include "platform/uikit/BackingImage.h"

#include <QPainter>
#include <cmath>

namespace ui {

void BackingImage::invalidate()
{
    m_dirty = true;
    m_dirtyRect = QRectF();
}

void BackingImage::invalidateRect(const QRectF &rect)
{
    if (!m_dirty)
        m_dirtyRect = m_dirtyRect.isNull() ? rect : m_dirtyRect.united(rect);
}

void BackingImage::update(const QRectF &b, qreal scale, bool redrawOnResize, const DrawFunction &draw)
{
    if (b.isEmpty()) {
        m_image = QImage();
        return;
    }
    const QSize px(
        std::max(1, int(std::ceil(b.width() * scale))), std::max(1, int(std::ceil(b.height() * scale))));
    const bool fresh
        = m_image.isNull() || m_image.devicePixelRatio() != scale || (redrawOnResize && m_image.size() != px);
    if (!fresh && !m_dirty && m_dirtyRect.isNull())
        return;
    QRectF area = b;
    if (fresh || m_dirty) {
        m_image = QImage(px, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(scale);
        m_image.fill(Qt::transparent);
        m_size = b.size();
    } else {
        area = m_dirtyRect.intersected(QRectF(b.topLeft(), m_size));
    }
    m_dirty = false;
    m_dirtyRect = QRectF();
    if (area.isEmpty())
        return;
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(-b.x(), -b.y());
    p.setClipRect(area);
    if (area != b) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    draw(p, area);
}

} // namespace ui
