/*
 * Draws in layers: white paper, then the page fitted to the bounds, then the theme over the
 * result. The setters redraw only on a real change, and both drawRect forms end in the const one,
 * so screen and file output match.
 */
#include "reader/CGPdfView.h"

#include "base/views/PageDrawing.h"
#include "base/views/PageTheme.h"

#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"

#include <QPainter>

CGPdfView::CGPdfView(const QRectF &frame)
    : View(frame)
{
}

CGPdfView::~CGPdfView() = default;

void CGPdfView::setPdf(std::shared_ptr<pdfkit::PdfDocument> pdf)
{
    if (pdf == m_pdf)
        return;
    m_pdf = std::move(pdf);
    setNeedsDisplay();
}

void CGPdfView::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    setNeedsDisplay();
}

void CGPdfView::setMediaRect(const QRectF &rect)
{
    if (rect == m_mediaRect)
        return;
    m_mediaRect = rect;
    setNeedsDisplay();
}

void CGPdfView::drawRect(QPainter &painter, const QRectF &rect)
{
    drawRect(rect, painter);
}

void CGPdfView::drawRect(const QRectF &rect, QPainter &ctx) const
{
    ctx.fillRect(rect, Qt::white);
    // Without a document or a page the white fill is all that is drawn, with no theme.
    const std::unique_ptr<pdfkit::PdfPage> page = m_pdf ? m_pdf->page(m_page) : nullptr;
    if (!page)
        return;
    ctx.save();
    ctx.translate(bounds().topLeft()); // bounds coordinates may start anywhere; the page fills them
    PageDrawing::draw(ctx, page.get(), bounds().size(), m_mediaRect);
    ctx.restore();
    // Runs after restore because `rect` is in untranslated bounds coordinates.
    PageTheme::current(PageTheme::PageColour::Ignore).apply(ctx, rect);
}
