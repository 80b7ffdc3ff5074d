#include "platform/uikit/ImageView.h"

#include <QPainter>

namespace ui {

ImageView::ImageView(const QRectF &frame)
    : View(frame)
{
    setOpaque(false);
    setUserInteractionEnabled(false);
    // The picture is drawn from its own pixels under the window's transform, never through an
    // image of the bounds, so a zoomed picture stays as sharp as its source.
    setDrawsWithoutBackingImage(true);
}

ImageView::ImageView(const Image &image)
    : ImageView(QRectF(QPointF(0, 0), image.size()))
{
    m_image = image;
}

void ImageView::setImage(const Image &image)
{
    if (m_image == image)
        return;
    m_image = image;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const Image &image)
{
    m_highlightedImage = image;
    if (m_highlighted)
        setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

const Image &ImageView::shownImage() const
{
    return m_highlighted && !m_highlightedImage.isNull() ? m_highlightedImage : m_image;
}

QSizeF ImageView::sizeThatFits(const QSizeF &) const
{
    return shownImage().isNull() ? QSizeF(0, 0) : shownImage().size();
}

QRectF ImageView::imageRect(const QSizeF &s, const QRectF &b, ContentMode mode)
{
    if (s.isEmpty())
        return b;
    const qreal w = s.width(), h = s.height();
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        const qreal kx = b.width() / w, ky = b.height() / h;
        const qreal k = mode == ContentMode::ScaleAspectFit ? qMin(kx, ky) : qMax(kx, ky);
        const QSizeF d(w * k, h * k);
        return QRectF(b.center().x() - d.width() / 2, b.center().y() - d.height() / 2, d.width(), d.height());
    }
    case ContentMode::Center:
        return QRectF(b.center().x() - w / 2, b.center().y() - h / 2, w, h);
    case ContentMode::Top:
        return QRectF(b.center().x() - w / 2, b.top(), w, h);
    case ContentMode::Bottom:
        return QRectF(b.center().x() - w / 2, b.bottom() - h, w, h);
    case ContentMode::Left:
        return QRectF(b.left(), b.center().y() - h / 2, w, h);
    case ContentMode::Right:
        return QRectF(b.right() - w, b.center().y() - h / 2, w, h);
    case ContentMode::TopLeft:
        return QRectF(b.left(), b.top(), w, h);
    case ContentMode::TopRight:
        return QRectF(b.right() - w, b.top(), w, h);
    case ContentMode::BottomLeft:
        return QRectF(b.left(), b.bottom() - h, w, h);
    case ContentMode::BottomRight:
        return QRectF(b.right() - w, b.bottom() - h, w, h);
    }
    return b;
}

void ImageView::drawRect(QPainter &painter, const QRectF &)
{
    const Image &shown = shownImage();
    if (shown.isNull())
        return;
    const QColor tint = tintColor();
    const bool tinted = shown.renderingMode() == Image::RenderingMode::AlwaysTemplate && tint.isValid();
    if (tinted && (m_tintedColor != tint || !(m_tintedSource == shown))) {
        m_tinted = shown.imageWithTintColor(tint);
        m_tintedSource = shown;
        m_tintedColor = tint;
    }
    const Image &img = tinted ? m_tinted : shown;
    painter.save();
    if (contentMode() == ContentMode::ScaleAspectFill)
        painter.setClipRect(bounds(), Qt::IntersectClip);
    img.drawInRect(painter, imageRect(img.size(), bounds(), contentMode()), tint);
    painter.restore();
}

} // namespace ui
