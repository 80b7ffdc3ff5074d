#include "platform/uikit/GraphicsContext.h"

#include <QPaintEngine>
#include <QPainter>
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
