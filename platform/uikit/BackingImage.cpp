/*
 * Keeps a view's drawing in an image and repaints only what was marked out of date. An update
 * chooses between doing nothing, redrawing a part and allocating a new image, then calls the draw
 * function. Allocating and dropping both go through account, which keeps the shared budget's list
 * and total in step with the image.
 */
#include "platform/uikit/BackingImage.h"

#include <QPainter>
#include <cmath>

namespace ui {

BackingImage::~BackingImage()
{
    // The budget's list holds a plain pointer to this object, so it must be unlinked here.
    account(0);
}

QSize BackingImage::pixelSize(const QSizeF &b, qreal scale)
{
    // Rounded up so a partly covered edge gets its pixel: 10.3 points at scale 2 take 21. The
    // upper cap keeps the conversion within int.
    return QSize(std::max(1, int(std::min<qreal>(std::ceil(b.width() * scale), 1 << 30))),
        std::max(1, int(std::min<qreal>(std::ceil(b.height() * scale), 1 << 30))));
}

void BackingImage::account(qint64 bytes)
{
    BackingImageBudget &budget = BackingImageBudget::shared();
    // Removed with the same count it was added with, or the total would drift. m_entry is valid
    // only while m_bytes is not zero.
    if (m_bytes)
        budget.remove(m_entry, m_bytes);
    m_bytes = bytes;
    if (m_bytes)
        m_entry = budget.add(this, m_bytes);
}

void BackingImage::clear()
{
    m_image = QImage();
    m_dirty = true;
    m_dirtyRect = QRectF();
    account(0);
}

void BackingImage::invalidate()
{
    m_dirty = true;
    m_dirtyRect = QRectF();
}

void BackingImage::invalidateRect(const QRectF &rect)
{
    // Rectangles grow into one bounding box, so the space between two distant parts is redrawn
    // too.
    if (!m_dirty)
        m_dirtyRect = m_dirtyRect.isNull() ? rect : m_dirtyRect.united(rect);
}

void BackingImage::update(const QRectF &b, qreal scale, bool redrawOnResize, const DrawFunction &draw)
{
    if (b.isEmpty()) {
        clear();
        return;
    }
    BackingImageBudget &budget = BackingImageBudget::shared();
    // Recorded even if nothing needs drawing, so that trim does not drop an image in use.
    m_lastPass = budget.pass();
    if (m_bytes)
        budget.touch(m_entry);
    const QSize px = pixelSize(b.size(), scale);
    const bool fresh
        = m_image.isNull() || m_image.devicePixelRatio() != scale || (redrawOnResize && m_image.size() != px);
    if (!fresh && !m_dirty && m_dirtyRect.isNull())
        return;
    QRectF area = b;
    const bool whole = fresh || m_dirty;
    if (whole) {
        m_image = QImage(px, QImage::Format_ARGB32_Premultiplied);
        if (m_image.isNull()) { // out of memory: nothing is kept, nothing is drawn
            clear();
            return;
        }
        m_image.setDevicePixelRatio(scale);
        m_image.fill(Qt::transparent);
        m_size = b.size();
        account(m_image.sizeInBytes());
    } else {
        // A kept image covers only the size it was drawn for, so the part is cut to that.
        area = m_dirtyRect.intersected(QRectF(b.topLeft(), m_size));
    }
    // Reset before drawing, so an invalidation made by the draw function survives for the next
    // update.
    m_dirty = false;
    m_dirtyRect = QRectF();
    if (area.isEmpty())
        return;
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(-b.x(), -b.y());
    p.setClipRect(area);
    // A part drawn again starts clear, also when the part is the whole image: what was drawn there
    // before (an undone stroke under a transparent picture) must not show through.
    if (!whole) {
        // Source mode replaces pixels; painting transparent over them in the normal mode would
        // change nothing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    draw(p, area);
}

} // namespace ui
