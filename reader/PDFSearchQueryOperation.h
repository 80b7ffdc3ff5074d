#pragma once
// PDFSearchQueryOperation: the background search behind the reader pane's result list for a PDF
// book. It finds the hits of a text through the engine bridge and makes a picture strip of each,
// or, for the two page-list queries, a thumbnail of every page ("###SKIM###") or of every page
// that starts a bookmark of the book ("###MARK###"), and streams the records to the main thread.
//
// What reaches the main thread, in the order scheduled (fnd::MainThread::async):
// - "InitSearchResult" (sender: the operation, no user info), once at the start;
// - "AppendSearchResult" (sender: the operation, user info: the record) per hit or page, only
//   while the operation is not cancelled and its handle is still the active reader's;
// - "SearchProgress" (sender: the operation, {"progress": double 0..1}) after a page or a batch;
// - "SearchOver" (sender: the operation), always last.
// The pane's result view listens (the reader folder cannot reach the pane). A record is a
// SearchRecord in its value form: a text hit carries the bridge's rectangle, a listed page none.
//
// Cancellation: cancel() (fnd::Operation's atomic flag) is read by the worker before each record
// and again on the main thread before posting, so a record of a cancelled search is never posted
// after cancel() returned. Because the pane's search queue is serial and every step is queued to
// the main thread in order, nothing of an earlier search follows a later search's
// "InitSearchResult".
//
// Pictures are drawn from the book's file through the platform PDF document (unlocked with the
// password the application keeps for the file, as the page pictures are); a file that cannot be
// opened or unlocked gives transparent pictures, whose records are still posted.
//
// Thread contract: made on the main thread (it reads the active reader); main() on the search
// queue; the handle and the bridge are shared with the reader, relying on the engine's locks.
#include "platform/foundation/Operation.h"
#include "reader/SearchRecord.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class PdfModel;
namespace pdfkit {
class PdfDocument;
}

class PDFSearchQueryOperation : public fnd::Operation,
                                public std::enable_shared_from_this<PDFSearchQueryOperation>
{
public:
    static const QString kSkimQuery; // "###SKIM###"
    static const QString kMarkQuery; // "###MARK###"
    // Size of the picture of a text hit, and of the page thumbnails' longer side (points, drawn at
    // scale 1).
    static constexpr QSizeF kStripSize { 700, 154 };
    static constexpr double kThumbnailSide = 256;

    // Takes a use count of `pdf` for the operation's life; reads the document's URL and the book
    // identity of the active reader.
    PDFSearchQueryOperation(const QString &query, PdfModel *pdf);
    ~PDFSearchQueryOperation() override;

    QString query() const { return word_; }
    PdfModel *pdfHandle() const { return pdf_; }

    // The picture of page `pageNo` showing rectangle `rect` (page coordinates, after the crop) in
    // an image of `size`, turned by the page's rotation, with `focusRect` filled yellow in multiply
    // mode (an empty one marks nothing). Transparent where the page is not, and wholly transparent
    // when the file cannot be opened or the page does not exist. Worker thread.
    QImage renderPage(qint64 pageNo, const QSizeF &size, const QRectF &rect, const QRectF &focusRect);

    // Thumbnail size of a page box (after the crop) of that rotation: the longer displayed side is
    // kThumbnailSide. Empty for an empty box.
    static QSizeF thumbnailSize(const QRectF &box, int rotation);
    // The page rectangle a strip shows around a hit: half the box's width wide, in the strip's
    // proportion (turned for 90 and 270), centred on the hit and not clipped to the page.
    static QRectF stripRect(const QRectF &hit, const QRectF &box, int rotation);

protected:
    void main() override;

private:
    void searchPages(bool bookmarkedOnly);
    void searchText();
    // Stop conditions read on the worker and again on the main thread.
    bool stillWanted() const;
    SearchRecord pageRecord(int pageNo, const QRectF &rect, const QRectF &focusRect, const QSizeF &size);

    // Main-thread steps, each queued without waiting.
    void initSearchResult();
    void appendSearchResult(const SearchRecord &record);
    void searchProgress(double progress);
    void searchOver();
    void post(const QString &name, const QVariantMap &userInfo = {});

    QString word_;
    PdfModel *pdf_;
    QUrl pdfDocumentURL;
    QString pdfBookMd5;
    // The document the pictures are drawn from, opened at the first picture; worker thread only.
    std::unique_ptr<pdfkit::PdfDocument> m_document;
    bool m_documentTried = false;
};
