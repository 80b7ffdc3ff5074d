#pragma once
// CGPdfView: one PDF page drawn whole by the platform PDF document, without the engine. Page views
// use it in place of their pictures when the reader draws pages for a file instead of the screen.
// `mediaRect` (page coordinates) fills the view's bounds, turned by the page's rotation; the "Gray"
// theme inverts the page (other themes leave it as it is: the written file keeps its colours).
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <memory>

namespace pdfkit {
class PdfDocument;
}

class CGPdfView : public ui::View
{
public:
    explicit CGPdfView(const QRectF &frame = {});
    ~CGPdfView() override;

    const std::shared_ptr<pdfkit::PdfDocument> &pdf() const { return m_pdf; }
    void setPdf(std::shared_ptr<pdfkit::PdfDocument> pdf);
    // 1-based; a number the document does not have draws a white page.
    int page() const { return m_page; }
    void setPage(int page);
    QRectF mediaRect() const { return m_mediaRect; }
    void setMediaRect(const QRectF &rect);

    void drawRect(QPainter &painter, const QRectF &rect) override;
    // Draws the page into any painter whose coordinates are this view's bounds (a PDF being written).
    void drawRect(const QRectF &rect, QPainter &ctx) const;

private:
    std::shared_ptr<pdfkit::PdfDocument> m_pdf;
    int m_page = 0;
    QRectF m_mediaRect;
};
