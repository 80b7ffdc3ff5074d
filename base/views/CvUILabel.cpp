/*
 * Chooses for each layer drawing between live text and the base label's path.
 */
#include "base/views/CvUILabel.h"

#include "base/AppServices.h"
#include "platform/uikit/GraphicsContext.h"

#include <QPainter>

CvUILabel::CvUILabel(const QRectF &frame)
    : ui::Label(frame)
{
}

bool CvUILabel::pdfRendering()
{
    const AppServices *services = AppServices::current();
    return services && services->pdfRendering();
}

bool CvUILabel::drawLayerInContext(QPainter &painter)
{
    // All three conditions must hold; a PDF painter outside a page rendering still gets the base
    // label's drawing.
    if (ui::GraphicsContext::writesPdf(painter) && pdfRendering() && !m_shouldRasterize) {
        drawRect(painter, bounds());
        return true;
    }
    return ui::Label::drawLayerInContext(painter);
}
