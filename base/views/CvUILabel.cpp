#include "base/views/CvUILabel.h"

#include "platform/uikit/GraphicsContext.h"

#include <QPainter>

namespace {
std::function<bool()> &pdfRenderingReader()
{
    static std::function<bool()> reader;
    return reader;
}
} // namespace

CvUILabel::CvUILabel(const QRectF &frame)
    : ui::Label(frame)
{
}

void CvUILabel::setPdfRenderingReader(std::function<bool()> reader)
{
    pdfRenderingReader() = std::move(reader);
}

bool CvUILabel::pdfRendering()
{
    return pdfRenderingReader() && pdfRenderingReader()();
}

bool CvUILabel::drawLayerInContext(QPainter &painter)
{
    if (ui::GraphicsContext::writesPdf(painter) && pdfRendering() && !m_shouldRasterize) {
        drawRect(painter, bounds());
        return true;
    }
    return ui::Label::drawLayerInContext(painter);
}
