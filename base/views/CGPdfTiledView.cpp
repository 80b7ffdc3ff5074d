/*
 * Collects what a zoomed PDF page view shows and hands it to the tiles as a fresh snapshot. The
 * setters, a change of bounds size and the theme notification all lead to refreshTiles, which
 * copies the members into a new CGPdfTileSource. Setters return early on an equal value, which
 * saves a full redraw.
 */
#include "base/views/CGPdfTiledView.h"

#include "base/views/CGPdfTileSource.h"
#include "base/views/PageTheme.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "platform/foundation/NotificationCenter.h"

CGPdfTiledView::CGPdfTiledView(const QRectF &frame)
    : TiledView(frame)
{
    // Levels of detail up to 2^5 = 32 times: a page zooms up to 20 times in its scroll view.
    setLevelsOfDetailBias(kLevelsAboveOne);
    // Tiles keep the colours of the theme of their snapshot: a new theme needs a new snapshot.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        InterfaceTheme::kRefreshThemeName, nullptr, [this](const fnd::Notification &) { refreshTiles(); });
    // Installs a first source; its page number 0 is out of range, so tiles stay blank until a page
    // is set.
    refreshTiles();
}

CGPdfTiledView::~CGPdfTiledView()
{
    // The observer's lambda captures this, so it must go before the view does, under the same
    // pointer it was added with.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void CGPdfTiledView::setPdf(std::shared_ptr<pdfkit::PdfDocument> pdf)
{
    if (pdf == m_pdf)
        return;
    m_pdf = std::move(pdf);
    refreshTiles();
}

void CGPdfTiledView::setPage(std::shared_ptr<const pdfkit::PdfPage> page)
{
    if (page == m_page)
        return;
    m_page = std::move(page);
    refreshTiles();
}

void CGPdfTiledView::setPdfURL(const QUrl &url)
{
    if (url == m_pdfURL)
        return;
    m_pdfURL = url;
    refreshTiles();
}

// While a page object is set, a new number rebuilds the snapshot but the tiles still draw that
// object.
void CGPdfTiledView::setPageNo(qint64 pageNo)
{
    if (pageNo == m_pageNo)
        return;
    m_pageNo = pageNo;
    refreshTiles();
}

void CGPdfTiledView::setMediaRect(const QRectF &rect)
{
    if (rect == m_mediaRect)
        return;
    m_mediaRect = rect;
    refreshTiles();
}

void CGPdfTiledView::boundsSizeChanged(const QSizeF &)
{
    refreshTiles();
}

void CGPdfTiledView::refreshTiles()
{
    CGPdfTileSource::Content content;
    content.pdf = m_pdf;
    content.page = m_page;
    // Empty for a URL that is not a local file; no password is looked up then.
    content.path = m_pdfURL.toLocalFile();
    if (const AppServices *services = AppServices::current(); services && !content.path.isEmpty())
        content.password = services->passwordForFile(content.path);
    content.pageNo = m_pageNo;
    content.mediaRect = m_mediaRect;
    content.bounds = bounds();
    content.theme = PageTheme::current(PageTheme::PageColour::Multiply);
    // Installed before the tiles are invalidated, so that the redraw uses the new snapshot.
    setTileSource(std::make_shared<CGPdfTileSource>(std::move(content)));
    invalidateAllTiles();
}
