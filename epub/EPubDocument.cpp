/*
 * Serves an open book's package data and measures how many screen pages each spine file fills in
 * one layout. The package getters pass straight through to the shared handle. A count begins in
 * refreshPages(), which either takes finished ranges from the cache or arms a delayed start. The
 * pass then asks passLoadPage() for a file, webViewLoadedWithSuccess() appends that file's range,
 * and passOver() marks the list complete. m_startIndex tells one count's load numbers from
 * another's.
 */
#include "epub/EPubDocument.h"

#include "epub/EPubWebView.h"
#include "epub/EpubPackageHandle.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "platform/foundation/DelayedCalls.h"

#include <cmath>

std::unique_ptr<EPubDocument> EPubDocument::initWithFilename(
    const QString &folder, std::shared_ptr<CvBook> book)
{
    auto package = EpubPackageHandle::open(folder);
    if (!package)
        return nullptr;
    // make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<EPubDocument>(new EPubDocument(std::move(package), folder, std::move(book)));
}

EPubDocument::EPubDocument(
    std::shared_ptr<const EpubPackageHandle> package, const QString &folder, std::shared_ptr<CvBook> book)
    : m_package(std::move(package))
    , m_book(std::move(book))
    , m_fileURL(folder)
    , m_pass(*this)
{
}

EPubDocument::~EPubDocument()
{
    stopRefresh();
    // The delayed start captures this, so a call left pending would run on a destroyed object.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

// ---- The package ----------------------------------------------------------------------------------

int EPubDocument::pageCount() const
{
    return m_package->pageCount();
}

QString EPubDocument::getPageUrl(int position) const
{
    return m_package->pageUrl(position);
}

QString EPubDocument::getCoverUrl() const
{
    return m_package->coverUrl();
}

int EPubDocument::findUrlIndex(const QString &path) const
{
    return m_package->findUrlIndex(path);
}

const std::vector<EpubTocEntry> &EPubDocument::getTOC() const
{
    return m_package->toc();
}

int EPubDocument::transPageToDB(int position) const
{
    return m_package->transPageToDB(position);
}

int EPubDocument::transPageToMem(int spine) const
{
    return m_package->transPageToMem(spine);
}

QString EPubDocument::getSourceUrl() const
{
    return m_package->sourceUrl();
}

// ---- Counting -------------------------------------------------------------------------------------

store::Context *EPubDocument::context() const
{
    // A context given through the setter wins; callers test the borrowed pointer for null before
    // using it.
    if (m_context)
        return m_context.get();
    return CvModelTool::sharedInstance()->managedObjectContext().get();
}

EpubRangeKey EPubDocument::cacheKey() const
{
    EpubRangeKey key;
    // Without a book md5 and md5real keep their defaults; refreshPages() and passOver() skip the
    // cache in that case.
    if (m_book) {
        key.md5 = m_book->md5();
        key.md5real = m_book->md5real();
    }
    key.width = m_layout.frame.width();
    key.height = m_layout.frame.height();
    key.fontSize = m_layout.fontSize;
    key.fontName = m_layout.fontName.isNull() ? QStringLiteral("") : m_layout.fontName; // "" is no nil
    return key;
}

void EPubDocument::refreshPages(
    const QSizeF &size, int fontSize, const QString &fontName, qreal marginPro, double delaySeconds)
{
    stopRefresh();
    m_layout = { QRectF(QPointF(0, 0), size), qreal(fontSize), fontName, marginPro };
    // With 12 files the first call numbers its loads from 12 and the second from 24, so a late
    // request for 15 falls below the new start and passLoadPage() drops it.
    m_startIndex += pageCount();
    m_anyFailed = false;

    // A cache hit needs no counting view at all.
    store::Context *store = context();
    if (store && m_book) {
        if (auto cached = EpubRangeCache::lookup(*store, cacheKey(), pageCount())) {
            m_pageRangeLst = *cached;
            m_pageRangeOK = true;
            return;
        }
    }
    m_webView = EpubPassView::make(m_layout, m_fileURL, this);
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "startRefresh", {},
        int(std::lround(delaySeconds * 1000)), [this] { startRefresh(); });
}

void EPubDocument::startRefresh()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "startRefresh", {});
    m_pass.start(pageCount(), m_startIndex);
}

void EPubDocument::stopRefresh()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "startRefresh", {});
    m_pass.stop();
    m_pageRangeLst.clear();
    m_pageRangeOK = false;
    EpubPassView::close(m_webView);
}

void EPubDocument::passLoadPage(int number)
{
    if (number < m_startIndex)
        return;
    // The layout is read back from the outgoing view, so the next view and the cache key both
    // follow it; with no view the layout from refreshPages() stands.
    if (m_webView)
        m_layout = EpubPassView::layoutOf(*m_webView);
    EpubPassView::close(m_webView);
    m_webView = EpubPassView::make(m_layout, m_fileURL, this);
    const int position = number - m_startIndex;
    const QString url = getPageUrl(position);
    m_webView->loadUrl(url, url == getCoverUrl() ? 1 : 0);
}

void EPubDocument::webViewLoadedWithSuccess(EPubWebView &view, bool success)
{
    // A load reported after completion must not lengthen the finished list.
    if (m_pageRangeOK)
        return;
    if (!success)
        m_anyFailed = true;
    // Each range starts where the last one ends: after {0, 5} and {5, 3} the next location is 8.
    const int location
        = m_pageRangeLst.isEmpty() ? 0 : m_pageRangeLst.last().location + m_pageRangeLst.last().length;
    m_pageRangeLst.append({ location, int(view.pageCount()) });
    // Progress is the list's size, so a failed load also appends a range and counts as a file
    // done.
    m_pass.setFilesDone(int(m_pageRangeLst.size()));
}

void EPubDocument::passOver()
{
    m_pageRangeOK = true;
    store::Context *store = context();
    // A book with a file that did not load is counted again when it opens next.
    if (store && m_book && !m_anyFailed)
        EpubRangeCache::store(*store, cacheKey(), m_pageRangeLst);
    EpubPassView::close(m_webView);
    m_pass.overDone();
}

void EPubDocument::correctRange(int position, int length)
{
    if (position < 0 || position >= m_pageRangeLst.size() || length < 0)
        return;
    m_pageRangeLst[position].length = length;
    // Lengths 4, 3, 5 start at 0, 4, 7; correcting position 1 to length 6 moves the last start to
    // 10.
    for (qsizetype i = position + 1; i < m_pageRangeLst.size(); ++i)
        m_pageRangeLst[i].location = m_pageRangeLst[i - 1].location + m_pageRangeLst[i - 1].length;
}
