#pragma once
// The system's label base class. Its only addition: while a PDF page is being rendered
// (pdfRendering set by the page renderers) and the painter writes PDF, it draws its text straight
// into that painter instead of through its cached bitmap, so the text stays text in the PDF.
// Thread contract: main thread only.
#include "platform/uikit/Label.h"

class QPainter;

class CvUILabel : public ui::Label
{
public:
    explicit CvUILabel(const QRectF &frame = {});

    // The application's pdfRendering flag (AppServices, set by the page-to-PDF renderers); NO
    // without the application's services.
    static bool pdfRendering();

    bool shouldRasterize() const { return m_shouldRasterize; }
    void setShouldRasterize(bool on) { m_shouldRasterize = on; }

    // The layer drawing of this label into `painter` (bounds coordinates): the text itself when
    // the painter writes PDF, pdfRendering is set and the layer does not rasterize; otherwise the
    // base label's cached drawing. Answers whether the text was drawn directly. The renderer calls
    // it for every PDF painter.
    bool drawLayerInContext(QPainter &painter) override;

private:
    bool m_shouldRasterize = false;
};
