#pragma once
// The cached image of a view's own drawing. Invariant: image() holds everything drawn for the
// current bounds except the parts marked dirty; a whole-image invalidation drops the pixels on
// the next update, a rectangle invalidation redraws that part only (clipped, cleared first).
// Every allocated image counts against BackingImageBudget, which may drop it (clear()) after a
// paint pass that did not use it; the next update then draws it again.
// Thread contract: main thread only.
#include "platform/uikit/BackingImageBudget.h"

#include <QImage>
#include <QRectF>
#include <functional>

class QPainter;

namespace ui {

class BackingImage
{
public:
    using DrawFunction = std::function<void(QPainter &painter, const QRectF &rect)>;

    BackingImage() = default;
    ~BackingImage();
    BackingImage(const BackingImage &) = delete;
    BackingImage &operator=(const BackingImage &) = delete;

    const QImage &image() const { return m_image; }
    void invalidate();
    void invalidateRect(const QRectF &rect);
    // Drops the pixels (and their share of the budget); the next update draws everything.
    void clear();

    // Redraws what is dirty through `draw`, whose painter is in bounds coordinates and clipped to
    // the rectangle it gets. A new bounds size redraws everything only with redrawOnResize; else
    // the old image is kept and placed by the view's content mode. Marks the image as used in
    // the current paint pass.
    void update(const QRectF &bounds, qreal scale, bool redrawOnResize, const DrawFunction &draw);

    // Device pixels an image of these bounds takes at a scale.
    static QSize pixelSize(const QSizeF &bounds, qreal scale);
    // Images above this many device pixels are not kept: their views draw straight into the
    // window's painter, clipped to the damage.
    static constexpr qint64 kMaxPixels = 4096 * 2048;

    quint64 lastPass() const { return m_lastPass; }

private:
    void account(qint64 bytes);

    QImage m_image;
    QSizeF m_size; // bounds size the image was drawn for
    bool m_dirty = true;
    QRectF m_dirtyRect;
    qint64 m_bytes = 0; // counted in the budget; 0 means not on its list
    BackingImageBudget::Entry m_entry;
    quint64 m_lastPass = 0;
};

} // namespace ui
