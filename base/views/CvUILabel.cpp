#include "base/views/CvUILabel.h"

#include <QPaintEngine>
#include <QPainter>

namespace {
std::function<bool()> &pdfRenderingReader()
{
    static std::function<bool()> reader;
    return reader;
}
} // namespace

CvUILabel::CvUILabel(const QRectF &frame) : ui::Label(frame) {}

void CvUILabel::setPdfRenderingReader(std::function<bool()> reader) { pdfRenderingReader() = std::move(reader); }

bool CvUILabel::pdfRendering() { return pdfRenderingReader() && pdfRenderingReader()(); }

bool CvUILabel::drawLayerInContext(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const bool pdf = engine && engine->type() == QPaintEngine::Pdf;
    if (pdf && pdfRendering() && !m_shouldRasterize) {
        drawRect(painter, bounds());
        return true;
    }
    updateBackingImage(painter.device() ? painter.device()->devicePixelRatioF() : 1);
    const QImage &img = backingImage();
    if (!img.isNull())
        painter.drawImage(bounds(), img);
    return false;
}
