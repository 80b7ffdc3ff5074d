/*
 * Draws a mark's handle in the order background, picture, border, all from one shared look. The
 * static handleRect() supplies the geometry for both painting and the member handleRect(), so the
 * two agree once the size is at rest. drawingOutsets() works out the overhang from the same
 * constants.
 */
#include "mindmap/SelContainLayer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QRectF SelContainLayer::handleRect(const QSizeF &size, qreal scale)
{
    // A mark of 100 by 60 at scale 1 gets a square from (88, 48) to (108, 68), 8 past the corner;
    // at scale 2 it spans (94, 54) to (104, 64).
    return QRectF(size.width() - kHandleInset / scale, size.height() - kHandleInset / scale,
        kHandleSide / scale, kHandleSide / scale);
}

void SelContainLayer::setHandle(std::shared_ptr<const ResizeHandleLook> look)
{
    if (look == m_handle || (look && m_handle && *look == *m_handle)) {
        // An equal look still replaces the pointer, so the old object can be released, but nothing
        // is redrawn.
        m_handle = std::move(look);
        return;
    }
    // The extent before and after: a handle taken away is painted over where it stood.
    setNeedsDisplay();
    m_handle = std::move(look);
    setNeedsDisplay();
}

QRectF SelContainLayer::handleRect() const
{
    if (!m_handle)
        return {};
    return handleRect(bounds().size(), m_handle->scale).translated(bounds().topLeft());
}

void SelContainLayer::drawInContext(QPainter &painter)
{
    if (!m_handle)
        return;
    const ResizeHandleLook &look = *m_handle;
    const QRectF b = presentationBounds();
    const QRectF r = handleRect(b.size(), look.scale).translated(b.topLeft());
    const qreal radius = kHandleRadius / look.scale;
    painter.save(); // the picture sets its own render hints
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.background.isValid() && look.background.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        painter.fillPath(path, look.background);
    }
    if (look.picture && !look.picture->isNull()) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
        look.picture->drawInRect(painter, r);
        painter.restore();
    }
    if (look.borderWidth > 0 && look.border.alpha() > 0) {
        const qreal w = look.borderWidth;
        QPainterPath path;
        // A stroke is centred on its path, so moving the path in by half the width keeps the
        // border inside r: width 2 at scale 1 gives radius 9.
        const qreal inner = std::max<qreal>(0, radius - w / 2);
        path.addRoundedRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), inner, inner);
        painter.setPen(QPen(look.border, w));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

QMarginsF SelContainLayer::drawingOutsets() const
{
    if (!m_handle)
        return {};
    // The handle's part past the corner, and a point for its antialiased edge.
    const qreal past = (kHandleSide - kHandleInset) / m_handle->scale + 1;
    return QMarginsF(0, 0, past, past);
}
