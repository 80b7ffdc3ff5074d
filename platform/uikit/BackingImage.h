#pragma once
// The cached image of a view's own drawing. Invariant: image() holds everything drawn for the
// current bounds except the parts marked dirty; a whole-image invalidation drops the pixels on
// the next update, a rectangle invalidation redraws that part only (clipped, cleared first).
// Thread contract: main thread only.
#include <QImage>
#include <QRectF>
#include <functional>

class QPainter;

namespace ui {

class BackingImage
{
public:
    using DrawFunction = std::function<void(QPainter &painter, const QRectF &rect)>;

    const QImage &image() const { return m_image; }
    void invalidate();
    void invalidateRect(const QRectF &rect);
    void clear() { m_image = QImage(); }

    // Redraws what is dirty through `draw`, whose painter is in bounds coordinates and clipped to
    // the rectangle it gets. A new bounds size redraws everything only with redrawOnResize; else
    // the old image is kept and placed by the view's content mode.
    void update(const QRectF &bounds, qreal scale, bool redrawOnResize, const DrawFunction &draw);

private:
    QImage m_image;
    QSizeF m_size; // bounds size the image was drawn for
    bool m_dirty = true;
    QRectF m_dirtyRect;
};

} // namespace ui
