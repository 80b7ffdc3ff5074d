/*
 * Walks the book's files in a hidden web view and turns what the page's script lists into result
 * notifications. refreshPages() sets the layout and starts m_pass after a delay; m_pass asks for
 * files through passLoadPage(). A loaded file passes through the script's answer, a settle wait
 * and one picture per entry to fileDone(), which reports back to m_pass. The asynchronous steps
 * carry the view and the m_generation they began with, and isCurrent() drops them once either has
 * changed.
 */
#include "epub/EpubSearch.h"

#include "epub/EPubWebView.h"
#include "epub/EpubPackageHandle.h"
#include "epub/EpubSearchOwner.h"
#include "epub/EpubSearchPictures.h"
#include "model/CvBook.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/ScrollView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

std::unique_ptr<EpubSearch> EpubSearch::initWithFilename(const QString &folder, std::shared_ptr<CvBook> book)
{
    auto package = EpubPackageHandle::open(folder);
    if (!package)
        return nullptr;
    return std::unique_ptr<EpubSearch>(new EpubSearch(std::move(package), folder, std::move(book)));
}

EpubSearch::EpubSearch(
    std::shared_ptr<const EpubPackageHandle> package, const QString &folder, std::shared_ptr<CvBook> book)
    : m_package(std::move(package))
    , m_book(std::move(book))
    , m_folder(folder)
    , m_pass(*this)
{
}

EpubSearch::~EpubSearch()
{
    *m_alive = false;
    stopRefresh();
    // A waiting settle step captures this without looking at m_alive, so it has to be dropped
    // here; stopRefresh() cancels only startRefresh.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

// ---- The package ----------------------------------------------------------------------------------

int EpubSearch::pageCount() const
{
    return m_package->pageCount();
}

QString EpubSearch::getPageUrl(int position) const
{
    return m_package->pageUrl(position, true);
}

QString EpubSearch::getCoverUrl() const
{
    return m_package->coverUrl(true);
}

int EpubSearch::findUrlIndex(const QString &path) const
{
    return m_package->findUrlIndex(path);
}

int EpubSearch::transPageToDB(int position) const
{
    return m_package->transPageToDB(position);
}

int EpubSearch::transPageToMem(int spine) const
{
    return m_package->transPageToMem(spine);
}

QString EpubSearch::searchText() const
{
    return m_owner ? m_owner->searchText() : QString();
}

void EpubSearch::progress(bool shown, double value)
{
    // Kept even without an owner, because fileDone() adds its share to this value.
    m_progress = value;
    if (m_owner)
        m_owner->searchProgress(shown, value);
}

// ---- The pass -------------------------------------------------------------------------------------

void EpubSearch::refreshPages(
    const QSizeF &size, int fontSize, const QString &fontName, qreal marginPro, double delaySeconds)
{
    stopRefresh();
    m_layout = { QRectF(QPointF(0, 0), size), qreal(fontSize), fontName, marginPro };
    m_webView = EpubPassView::make(m_layout, m_folder, this);
    // Page numbers run on from pass to pass, so a request left from an earlier pass falls below
    // m_startIndex. With 12 files the first pass covers 12 to 23 and the second 24 to 35.
    m_startIndex += pageCount();
    progress(true, 0);
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "startRefresh", {}, int(std::lround(delaySeconds * 1000)), [this] {
            fnd::DelayedCalls::cancel(static_cast<const void *>(this), "startRefresh", {});
            m_pass.start(pageCount(), m_startIndex);
        });
    fnd::NotificationCenter::defaultCenter().post(notif::kInitSearchResult, static_cast<const void *>(this));
}

void EpubSearch::stopRefresh()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "startRefresh", {});
    m_pass.stop();
    // Scripts, pictures and settle steps already under way are not called back; the new number
    // makes isCurrent() turn them away. m_startIndex is not reset, since old page numbers must
    // stay below it.
    ++m_generation;
    m_pageCountLoaded = 0;
    m_bookpageCountLoaded = 0;
    EpubPassView::close(m_webView);
}

void EpubSearch::passLoadPage(int number)
{
    if (number < m_startIndex)
        return;
    // The layout is taken from the view about to close, so its present state carries over to the
    // next file.
    if (m_webView)
        m_layout = EpubPassView::layoutOf(*m_webView);
    EpubPassView::close(m_webView);
    m_webView = EpubPassView::make(m_layout, m_folder, this);
    const QString url = getPageUrl(number - m_startIndex);
    // Both URLs can be null, and two null strings compare equal; without the null test such a page
    // would load with the cover's flag.
    m_webView->loadUrl(url, !url.isNull() && url == getCoverUrl() ? 1 : 0);
}

void EpubSearch::passOver()
{
    progress(false, m_progress);
    EpubPassView::close(m_webView);
    m_pass.overDone();
}

bool EpubSearch::isCurrent(const EPubWebView *view, int generation) const
{
    // A null view never matches, even while m_webView is null. The generation is needed as well,
    // because a view of a later pass may get the address of a closed one.
    return view && view == m_webView.get() && generation == m_generation;
}

// ---- One file -------------------------------------------------------------------------------------

void EpubSearch::webViewLoadedWithSuccess(EPubWebView &view, bool)
{
    if (&view != m_webView.get())
        return;
    // Whatever the load did, the page answers its list and the file is done.
    const int generation = m_generation;
    // The expiry of alive is tested first, since isCurrent() already reads members of this.
    view.call(QStringLiteral("highlightSearchResultList"), {},
        [this, alive = std::weak_ptr<bool>(m_alive), generation, v = &view](const QString &answer) {
            if (!alive.expired() && isCurrent(v, generation))
                listed(answer);
        });
}

void EpubSearch::listed(const QString &answer)
{
    const int generation = m_generation;
    const EPubWebView *view = m_webView.get();
    auto later = [this, generation, view](std::function<void()> step) {
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "settle", generation, kSettleMs,
            [this, generation, view, step = std::move(step)] {
                if (isCurrent(view, generation))
                    step();
            });
    };
    if (searchText() == kSkimText) {
        later([this] { delayGeneratePageSkim(); });
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    if (!doc.isArray()) {
        // An answer that is no array counts as no hits, so the file still reaches fileDone().
        later([this] { webViewDelayLoad(std::nullopt); });
        return;
    }
    const QJsonArray entries = doc.array();
    const qreal width = m_webView->frame().width();
    if (!entries.isEmpty() && width > 0) {
        const qreal left = entries.first()
                               .toObject()
                               .value(QStringLiteral("_offset"))
                               .toObject()
                               .value(QStringLiteral("left"))
                               .toDouble();
        // Goes to the first hit's screen page before the wait, so the view settles on what is
        // pictured first. At width 400 a hit at 950 gives floor(2.375) = 2 and an offset of 800.
        if (ui::ScrollView *scroll = m_webView->innerScrollView())
            scroll->setContentOffset(QPointF(width * std::floor(left / width), 0));
    }
    later([this, entries] { webViewDelayLoad(entries); });
}

void EpubSearch::delayGeneratePageSkim()
{
    const qreal width = m_webView->frame().width();
    ui::ScrollView *scroll = m_webView->innerScrollView();
    // Only whole screen pages count: content 1200 wide in a view of 400 gives 3. With no scroll
    // view or no width there are no entries, and the file ends without a picture.
    const int pages = scroll && width > 0 ? int(scroll->contentSize().width() / width) : 0;
    webViewDelayLoad(
        QJsonArray::fromVariantList(EpubSearchPictures::skimEntries(pages, m_webView->frame().size())));
}

void EpubSearch::webViewDelayLoad(const std::optional<QJsonArray> &entries)
{
    renderNext(entries.value_or(QJsonArray()), 0);
}

// Handles one entry and goes on to the next from the picture's callback. The entries share one
// view and its scroll offset, so scrolling for another before the picture is taken could show the
// wrong page.
void EpubSearch::renderNext(const QJsonArray &entries, int next)
{
    if (next >= entries.size()) {
        fileDone();
        return;
    }
    const QJsonObject entry = entries.at(next).toObject();
    const QJsonObject offset = entry.value(QStringLiteral("_offset")).toObject();
    const QRectF hit(offset.value(QStringLiteral("left")).toDouble(),
        offset.value(QStringLiteral("top")).toDouble(), offset.value(QStringLiteral("width")).toDouble(),
        offset.value(QStringLiteral("height")).toDouble());
    const QSizeF viewSize = m_webView->frame().size();
    const int page = EpubSearchPictures::screenPage(hit.left(), viewSize.width());
    const qreal scrollX = viewSize.width() * page;
    if (ui::ScrollView *scroll = m_webView->innerScrollView())
        scroll->setContentOffset(QPointF(scrollX, 0));
    const int generation = m_generation;
    const EPubWebView *view = m_webView.get();
    const bool skim = searchText() == kSkimText;
    m_webView->settledPicture(viewSize.toSize(),
        [this, alive = std::weak_ptr<bool>(m_alive), generation, view, entries, next, entry, hit, page,
            scrollX, viewSize, skim](const QImage &picture) {
            if (alive.expired() || !isCurrent(view, generation))
                return;
            const QImage image = skim
                ? EpubSearchPictures::render(
                    picture, EpubSearchPictures::skimSize(viewSize), QRectF(QPointF(), viewSize))
                : EpubSearchPictures::render(picture, EpubSearchPictures::kHitPictureSize,
                    EpubSearchPictures::hitCrop(hit, scrollX, viewSize.width()));
            QVariantMap result = entry.toVariantMap();
            result.insert(QStringLiteral("image"), EpubSearchPictures::png(image));
            // fileDone() has not counted this file yet, so m_pageCountLoaded is its own 0-based
            // position and m_bookpageCountLoaded the screen pages of the files before it. With 30
            // pages before, a hit on page 2 gets bookpage 33.
            result.insert(QStringLiteral("page"), transPageToDB(m_pageCountLoaded) + 1);
            result.insert(QStringLiteral("bookpage"), page + m_bookpageCountLoaded + 1);
            fnd::NotificationCenter::defaultCenter().post(
                notif::kAppendSearchResult, static_cast<const void *>(this), result);
            if (isCurrent(view, generation)) // an observer may have stopped the pass
                renderNext(entries, next + 1);
        });
}

void EpubSearch::fileDone()
{
    ++m_pageCountLoaded;
    // Read before m_pass hears that the file is done, because the next load closes this view.
    m_bookpageCountLoaded += int(m_webView->pageCount());
    m_pass.setFilesDone(m_pageCountLoaded);
    const int files = pageCount();
    // Each file adds an equal share whatever its length: with 4 files the bar goes to 0.25, 0.5,
    // 0.75 and 1.
    progress(true, files > 0 ? m_progress + 1.0 / files : 1);
}
