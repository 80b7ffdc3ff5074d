/*
 * Runs a search on a worker thread and turns each text hit or listed page into a record with a PNG
 * picture. The engine handle supplies hits, page boxes and rotations, while the pictures come from
 * a second document opened from the book's file and shared by the whole run. Records, progress and
 * the start and end signals are queued to the main thread, where they become notifications. The
 * worker checks for cancellation and a changed active document after each drawing, and
 * appendSearchResult() checks again before posting.
 */
#include "reader/PDFSearchQueryOperation.h"
#include "reader/ReaderDocument.h"

#include "base/views/PageDrawing.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"

#include "base/AppServices.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pdfkit/BitmapContext.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "platform/uikit/Image.h"
#include "reader/ReaderNotifications.h"

#include <QSet>
#include <QtMath>

#include <algorithm>

const QString PDFSearchQueryOperation::kSkimQuery = QStringLiteral("###SKIM###");
const QString PDFSearchQueryOperation::kMarkQuery = QStringLiteral("###MARK###");

namespace {

const QString kProgress = QStringLiteral("progress");

// The strip's proportion, the same as kStripSize's 700 : 154, so hits are not distorted.
constexpr double kStripWidth = 200;
constexpr double kStripHeight = 44;

QRectF pageBox(PdfModel *pdf, int pageNo)
{
    // The zeros matter when the engine writes nothing: the box is then empty, thumbnailSize()
    // returns no size and renderPage() a null image.
    double x = 0, y = 0, w = 0, h = 0;
    PdfViewGetPageMediabox2(pdf, pageNo, &x, &y, &w, &h);
    return QRectF(x, y, w, h);
}

int pageRotation(PdfModel *pdf, int pageNo)
{
    // Brings any angle into 0 to 359: -90 becomes 270 and 450 becomes 90. An angle that is no
    // quarter turn, such as 45, counts as 0.
    const int r = ((PdfViewGetPageRotation(pdf, pageNo) % 360) + 360) % 360;
    return r % 90 == 0 ? r : 0;
}

int pageCount(PdfModel *pdf)
{
    int count = 0;
    PdfViewGetPageCount(pdf, &count);
    return count;
}

bool isTurned(int rotation)
{
    return rotation == 90 || rotation == 270;
}

} // namespace

PDFSearchQueryOperation::PDFSearchQueryOperation(const QString &query, PdfModel *pdf)
    : word_(query)
    , pdf_(pdf)
{
    // Paired with the release in the destructor; the handle stays valid for steps still queued
    // after the worker has finished.
    if (pdf_)
        PdfViewRetain(pdf_);
    if (const auto reader = ActiveReader::reader()) {
        // These come from the active reader, not from the handle, so both must belong to the same
        // book when the operation is made. Without a reader the URL stays empty and the pictures
        // transparent.
        pdfDocumentURL = reader->document().url();
        if (const auto book = reader->currBook())
            pdfBookMd5 = book->md5real();
    }
}

PDFSearchQueryOperation::~PDFSearchQueryOperation()
{
    if (pdf_)
        PdfViewRelease(pdf_);
}

QSizeF PDFSearchQueryOperation::thumbnailSize(const QRectF &box, int rotation)
{
    if (!(box.width() > 0 && box.height() > 0))
        return {};
    const double w = isTurned(rotation) ? box.height() : box.width();
    const double h = isTurned(rotation) ? box.width() : box.height();
    // A 612 x 792 box gives about 197.8 x 256 unturned and 256 x 197.8 at 90 degrees.
    if (w > h)
        return { kThumbnailSide, h * kThumbnailSide / w };
    return { w * kThumbnailSide / h, kThumbnailSide };
}

QRectF PDFSearchQueryOperation::stripRect(const QRectF &hit, const QRectF &box, int rotation)
{
    // For a box 612 wide the strip is 306 x 67.32, or about 306 x 1390.9 when turned, because page
    // width then runs down the picture. A hit at x 100 and 50 wide puts the strip's left edge at
    // 100 - 128 = -28, beyond the page.
    const double a = box.width() / 2;
    const double b = isTurned(rotation) ? a * kStripWidth / kStripHeight : a * kStripHeight / kStripWidth;
    return QRectF(hit.x() - (a - hit.width()) / 2, hit.y() - (b - hit.height()) / 2, a, b);
}

QImage PDFSearchQueryOperation::renderPage(
    qint64 pageNo, const QSizeF &size, const QRectF &rect, const QRectF &focusRect)
{
    if (!(size.width() > 0 && size.height() > 0))
        return {};
    const QSize pixels(qCeil(size.width() - 1e-9), qCeil(size.height() - 1e-9));
    pdfkit::BitmapContext context(pixels); // transparent
    if (context.isNull())
        return {};
    context.setInterpolation(pdfkit::BitmapContext::Interpolation::Medium);

    // One document for the whole search: opening the file again for every picture would cost
    // more than drawing a thumbnail. A locked file stays locked when the password map has none.
    if (!m_documentTried) {
        // Set before the attempt, so a file that fails to open is not tried again for every
        // picture.
        m_documentTried = true;
        const QString path = pdfDocumentURL.isLocalFile() ? pdfDocumentURL.toLocalFile() : QString();
        if (!path.isEmpty())
            m_document = pdfkit::PdfDocument::open(path);
        const AppServices *services = AppServices::current();
        if (m_document && m_document->isLocked() && services)
            m_document->unlock(services->passwordForFile(path).toUtf8());
    }
    const std::unique_ptr<pdfkit::PdfPage> page = m_document ? m_document->page(int(pageNo)) : nullptr;
    // A refused password leaves the document locked; the picture then stays transparent but is
    // still returned at full size.
    if (page && !m_document->isLocked() && rect.width() > 0 && rect.height() > 0) {
        QPainter &painter = context.painter();
        // The paper is white; beyond the page (a strip around a hit near its edge) stays clear.
        const QTransform toImage = PageDrawing::pageTransform(PageDrawing::rotation(*page), size, rect);
        painter.fillRect(toImage.mapRect(PageDrawing::visibleBox(*page)), Qt::white);
        PageDrawing::draw(painter, page.get(), size, rect);
        if (!focusRect.isEmpty()) {
            painter.save();
            painter.setWorldTransform(toImage);
            // Multiplying turns white paper yellow and keeps black text black, where a normal fill
            // would hide the words.
            context.setBlendMode(pdfkit::BitmapContext::BlendMode::Multiply);
            painter.fillRect(focusRect, Qt::yellow);
            context.setBlendMode(pdfkit::BitmapContext::BlendMode::Normal);
            painter.restore();
        }
    }
    return context.takeImage();
}

SearchRecord PDFSearchQueryOperation::pageRecord(
    int pageNo, const QRectF &rect, const QRectF &focusRect, const QSizeF &size)
{
    return {
        .page = pageNo, .rect = {}, .image = ui::Image(renderPage(pageNo, size, rect, focusRect)).pngData()
    };
}

bool PDFSearchQueryOperation::stillWanted() const
{
    // Comparing addresses is enough, since the use count held on pdf_ keeps its address from being
    // reused for another document.
    return !isCancelled() && ActiveReader::pdfHandle() == pdf_;
}

void PDFSearchQueryOperation::main()
{
    {
        // Each queued step holds a shared reference, so the operation outlives the last of them.
        // It must already be owned by a shared_ptr when main() runs.
        const auto self = shared_from_this();
        fnd::MainThread::async([self] { self->initSearchResult(); });
    }
    // Without a handle or a query the search is skipped, yet the start and end signals are still
    // sent.
    if (pdf_ && !word_.isEmpty()) {
        if (word_ == kSkimQuery || word_ == kMarkQuery)
            searchPages(word_ == kMarkQuery);
        else
            searchText();
    }
    // Released here rather than when the operation goes: the file may be large.
    m_document.reset();
    // Reached on every path, as the search methods merely return early when they are stopped.
    const auto self = shared_from_this();
    fnd::MainThread::async([self] { self->searchOver(); });
}

void PDFSearchQueryOperation::searchPages(bool bookmarkedOnly)
{
    const int count = pageCount(pdf_);
    QSet<int> marked;
    if (bookmarkedOnly) {
        if (CvModelTool *tool = CvModelTool::sharedInstance()) {
            const QList<int> pages = tool->getBookmarkedPagesOfBook(pdfBookMd5);
            // The set drops duplicates, and the loop lists pages in ascending order whatever order
            // the bookmarks had. Without a tool it stays empty and no page is listed.
            marked = QSet<int>(pages.begin(), pages.end());
        }
    }
    const auto self = shared_from_this();
    for (int p = 1; p <= count; ++p) {
        if (bookmarkedOnly && !marked.contains(p))
            continue;
        const QRectF box = pageBox(pdf_, p);
        const SearchRecord record = pageRecord(p, box, {}, thumbnailSize(box, pageRotation(pdf_, p)));
        // Checked after drawing, the slow step, so a search stopped meanwhile queues neither this
        // record nor its progress.
        if (!stillWanted())
            return;
        fnd::MainThread::async([self, record] { self->appendSearchResult(record); });
        // The count again: the document may have been reloaded meanwhile.
        const int now = std::max(pageCount(pdf_), 1);
        // Progress follows the page number, not the number of records: with page 3 of 12 as the
        // only bookmark, the one value sent is 0.25.
        fnd::MainThread::async([self, progress = double(p) / now] { self->searchProgress(progress); });
    }
}

void PDFSearchQueryOperation::searchText()
{
    PdfObjCAPI api(pdf_);
    QList<SearchHit> batch = api.searchFirst(word_);
    const auto self = shared_from_this();
    // An empty batch ends the search. Cancellation is checked here as well, before the next batch
    // is drawn.
    while (!batch.isEmpty() && !isCancelled()) {
        int highestPage = 0;
        for (const SearchHit &found : std::as_const(batch)) {
            const int p = found.page;
            highestPage = std::max(highestPage, p);
            const QRectF hitRect = found.rect;
            const QRectF box = pageBox(pdf_, p);
            const QRectF shown = stripRect(hitRect, box, pageRotation(pdf_, p));
            const SearchRecord hit { .page = p,
                .rect = hitRect,
                .image = ui::Image(renderPage(p, kStripSize, shown, hitRect)).pngData() };
            if (!stillWanted())
                break;
            fnd::MainThread::async([self, hit] { self->appendSearchResult(hit); });
        }
        // The break above leaves only the inner loop; this return also skips the progress step and
        // the next engine search.
        if (!stillWanted())
            return;
        const int count = std::max(pageCount(pdf_), 1);
        // One step per batch, measured by its furthest page: hits on pages 4 to 6 of 20 give 0.3.
        fnd::MainThread::async(
            [self, progress = double(highestPage) / count] { self->searchProgress(progress); });
        batch = api.searchNext();
    }
}

// ---- Main-thread steps ---------------------------------------------------------------------

void PDFSearchQueryOperation::post(const QString &name, const QVariantMap &userInfo)
{
    // The sender is the address of this class's object; a listener should compare it with a
    // pointer of the same type, as a base part may lie elsewhere.
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(this), userInfo);
}

void PDFSearchQueryOperation::initSearchResult()
{
    post(notif::kInitSearchResult);
}

void PDFSearchQueryOperation::appendSearchResult(const SearchRecord &record)
{
    // Second filter: the record may have been queued just before cancel() or a switch of the
    // active document.
    if (stillWanted())
        post(notif::kAppendSearchResult, record.toMap());
}

void PDFSearchQueryOperation::searchProgress(double progress)
{
    // Not filtered by stillWanted(), unlike the records: progress queued before a cancel is still
    // posted.
    post(notif::kSearchProgress, { { kProgress, progress } });
}

void PDFSearchQueryOperation::searchOver()
{
    post(notif::kSearchOver);
}
