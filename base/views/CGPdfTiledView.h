#pragma once
// CGPdfTiledView: a zoomed-in PDF page drawn sharply at any scale, tile by tile on pool threads
// (ui::TiledView), by the platform PDF document rather than the engine. `mediaRect` (page
// coordinates) fills the bounds, turned by the page's rotation, tinted for the reading theme.
//
// Workers never see the view: whenever what it draws changes (document, file, page, media
// rectangle, bounds, theme) the view makes a new immutable snapshot (CGPdfTileSource) on the main
// thread and redraws every tile from it. The password for the file is read from the application
// when the snapshot is made.
//
// Thread contract: main thread only; tiles draw on the pool.
#include "platform/uikit/TiledView.h"

#include <QUrl>

#include <memory>

namespace pdfkit {
class PdfDocument;
class PdfPage;
} // namespace pdfkit

class CGPdfTiledView : public ui::TiledView
{
public:
    // Levels of detail above scale 1 (each doubles the scale).
    static constexpr int kLevelsAboveOne = 5;

    explicit CGPdfTiledView(const QRectF &frame = {});
    ~CGPdfTiledView() override;

    // An open document to draw from (may be null: then the file at pdfURL is opened, once per
    // worker thread).
    const std::shared_ptr<pdfkit::PdfDocument> &pdf() const { return m_pdf; }
    void setPdf(std::shared_ptr<pdfkit::PdfDocument> pdf);
    // A page to draw (may be null: then page pageNo of the document).
    const std::shared_ptr<const pdfkit::PdfPage> &page() const { return m_page; }
    void setPage(std::shared_ptr<const pdfkit::PdfPage> page);
    QUrl pdfURL() const { return m_pdfURL; }
    void setPdfURL(const QUrl &url);
    // 1-based.
    qint64 pageNo() const { return m_pageNo; }
    void setPageNo(qint64 pageNo);
    QRectF mediaRect() const { return m_mediaRect; }
    void setMediaRect(const QRectF &rect);

    // Makes the snapshot again (the theme or the file's password may have changed) and redraws
    // every tile.
    void refreshTiles();

protected:
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    std::shared_ptr<pdfkit::PdfDocument> m_pdf;
    std::shared_ptr<const pdfkit::PdfPage> m_page;
    QUrl m_pdfURL;
    qint64 m_pageNo = 0;
    QRectF m_mediaRect;
};
