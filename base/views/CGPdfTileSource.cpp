/*
 * Draws one tile of a PDF page from content fixed at construction. drawTile paints white, takes
 * the page from the ready page, the shared document or a document borrowed for the file, then
 * draws it and lays the theme on top. Borrowed documents pass through m_idle under m_mutex, so two
 * tiles never hold the same one at once.
 */
#include "base/views/CGPdfTileSource.h"

#include "base/views/PageDrawing.h"

#include "platform/foundation/MainThread.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"

#include <QPainter>

CGPdfTileSource::CGPdfTileSource(Content content)
    : m_content(std::move(content))
{
}

CGPdfTileSource::~CGPdfTileSource() = default;

int CGPdfTileSource::openedDocuments() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

std::unique_ptr<pdfkit::PdfDocument> CGPdfTileSource::borrowDocument() const
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<pdfkit::PdfDocument> document = std::move(m_idle.back());
            m_idle.pop_back();
            return document;
        }
        if (m_unopenable)
            return nullptr;
    }
    // Opened outside the lock: the other tiles go on drawing meanwhile.
    std::unique_ptr<pdfkit::PdfDocument> document = pdfkit::PdfDocument::open(m_content.path);
    if (document && !m_content.password.isEmpty())
        document->unlock(m_content.password.toUtf8());
    // Several threads may have found m_idle empty and opened a document each; m_opened counts them
    // all.
    std::lock_guard lock(m_mutex);
    if (document)
        ++m_opened;
    else
        m_unopenable = true;
    return document;
}

void CGPdfTileSource::returnDocument(std::unique_ptr<pdfkit::PdfDocument> document) const
{
    // Null means that the tile borrowed nothing or the file did not open; stored in m_idle, it
    // would later be handed out as a document.
    if (!document)
        return;
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(document));
}

bool CGPdfTileSource::drawTile(QPainter &painter, const ui::TileDrawContext &context) const
{
    const QRectF rect = context.clip;
    painter.fillRect(rect, Qt::white);
    if (fnd::MainThread::isMainThread())
        return true;
    std::unique_ptr<pdfkit::PdfDocument> borrowed;
    std::shared_ptr<const pdfkit::PdfPage> page = m_content.page;
    if (!page) {
        if (!m_content.pdf)
            borrowed = borrowDocument();
        const pdfkit::PdfDocument *document = m_content.pdf ? m_content.pdf.get() : borrowed.get();
        // The range is checked before the cast to int; with 12 pages, 1 to 12 pass, and the
        // default 0 leaves the page null.
        if (document && m_content.pageNo >= 1 && m_content.pageNo <= document->pageCount())
            page = document->page(int(m_content.pageNo));
    }
    // Without a page only the theme applies (a blank, tinted tile).
    painter.save();
    // PageDrawing gets only a size, so the origin moves to the bounds' corner; restore() undoes
    // this before the theme is applied to the clip.
    painter.translate(m_content.bounds.topLeft());
    PageDrawing::draw(painter, page.get(), m_content.bounds.size(), m_content.mediaRect);
    painter.restore();
    m_content.theme.apply(painter, rect);
    page.reset(); // a page keeps its document's data alive, not the document object
    returnDocument(std::move(borrowed));
    return true;
}
