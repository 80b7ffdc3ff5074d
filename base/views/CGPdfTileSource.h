#pragma once
// CGPdfTileSource: what the tiles of a CGPdfTiledView draw, fixed when the view makes it on the
// main thread: the document (or the file and its password), the page, the page area that fills
// the view's bounds, and the reading theme of that moment. Pool threads draw tiles from it while
// the view may already have moved on to a newer snapshot.
//
// A document serialises every call on its own lock, so tiles drawn from a file each borrow an open
// document of their own from the snapshot: one per tile drawing at the same time (at most one per
// worker thread), given back after the tile for the next one; they close with the snapshot. A
// document handed in by the caller is shared by every tile.
//
// Thread contract: made on the main thread, then immutable but for the borrowed documents, which
// are guarded by m_mutex; drawTile on any number of pool threads at once.
#include "base/views/PageTheme.h"

#include "platform/uikit/TileSource.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace pdfkit {
class PdfDocument;
class PdfPage;
} // namespace pdfkit

class CGPdfTileSource : public ui::TileSource
{
public:
    struct Content
    {
        std::shared_ptr<pdfkit::PdfDocument> pdf; // used when set, else the file at path
        std::shared_ptr<const pdfkit::PdfPage> page; // used when set, else page pageNo
        QString path;
        QString password; // UTF-8 when unlocking; empty: none kept for the file
        qint64 pageNo = 0;
        QRectF mediaRect;
        QRectF bounds; // the view's bounds: the page area fills them
        PageTheme theme;
    };

    explicit CGPdfTileSource(Content content);
    ~CGPdfTileSource() override;

    const Content &content() const { return m_content; }

    // White, then the page, then the theme; draws nothing but white when called on the main
    // thread (pages are never drawn there: a large page would stall the interface). A page that
    // cannot be opened gives a blank, tinted tile, which counts as drawn.
    bool drawTile(QPainter &painter, const ui::TileDrawContext &context) const override;

    // Documents opened from the file so far (tests check the reuse).
    int openedDocuments() const;

private:
    // An idle document of the file, or a newly opened (and unlocked) one when every open one is
    // in use; null when the file cannot be opened (not tried again for this snapshot).
    std::unique_ptr<pdfkit::PdfDocument> borrowDocument() const;
    void returnDocument(std::unique_ptr<pdfkit::PdfDocument> document) const;

    const Content m_content;
    mutable std::mutex m_mutex;
    mutable std::vector<std::unique_ptr<pdfkit::PdfDocument>> m_idle;
    mutable int m_opened = 0;
    mutable bool m_unopenable = false;
};
