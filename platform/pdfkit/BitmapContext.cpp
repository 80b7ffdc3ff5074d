/*
 * Wraps an image and a painter opened on it. The constructor leaves the painter inactive when
 * there is no image to paint on, and the setters then do nothing; takeImage() ends painting and
 * hands the image out, which puts the context into that same null state.
 */
#include "platform/pdfkit/BitmapContext.h"

#include "platform/pdfkit/PixelBufferPool.h"

#include <utility>

namespace pdfkit {

BitmapContext::BitmapContext(QSize size, const QColor &background)
{
    if (size.isEmpty())
        return;
    m_image = PixelBufferPool::image(size, QImage::Format_ARGB32_Premultiplied);
    if (m_image.isNull())
        return;
    m_image.fill(background);
    m_painter.begin(&m_image);
}

BitmapContext::~BitmapContext()
{
    // Painting ends before the image goes away, since QPainter needs its device alive while
    // active; after takeImage() there is nothing left to end.
    if (m_painter.isActive())
        m_painter.end();
}

void BitmapContext::setBlendMode(BlendMode mode)
{
    if (!m_painter.isActive())
        return;
    switch (mode) {
    case BlendMode::Normal:
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case BlendMode::Multiply:
        m_painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        break;
    case BlendMode::Difference:
        m_painter.setCompositionMode(QPainter::CompositionMode_Difference);
        break;
    }
}

void BitmapContext::setInterpolation(Interpolation quality)
{
    if (m_painter.isActive())
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, quality == Interpolation::Medium);
}

QImage BitmapContext::makeImage()
{
    // The raster engine paints straight into m_image, so a deep copy sees every finished call.
    return m_image.copy();
}

QImage BitmapContext::takeImage()
{
    // The painter lets go first, so the image leaves with nothing still painting on it.
    if (m_painter.isActive())
        m_painter.end();
    return std::exchange(m_image, QImage());
}

bool BitmapContext::writePng(const QImage &image, const QString &path)
{
    return !image.isNull() && image.save(path, "PNG");
}

} // namespace pdfkit
