// The page containers of an open EPUB book (see the header).
#include "reader/EpubPages.h"

#include "base/InterfaceTheme.h"
#include "epub/EPubDocument.h"
#include "epub/EPubWebView.h"
#include "epub/EpubPassView.h"
#include "platform/uikit/ScrollView.h"
#include "platform/web/WebView.h"

#include <QColor>
#include <QHash>

#include <cmath>

EpubPages::EpubPages(std::unique_ptr<Reader> reader)
    : m_reader(std::move(reader))
{
}

EpubPages::~EpubPages()
{
    // Each inner scroll view still points at the reader's delegate, so the containers go through
    // release(), which detaches it, rather than simply being destroyed with the list.
    clear();
}

QString EpubPages::pageColour(double red, double green, double blue)
{
    // Truncated, not rounded: 0.5 gives 127.5, then 127, then "7F". The clamp keeps a channel
    // outside 0-1 at two hex digits.
    const auto channel = [](double v) { return qBound(0, int(v * 255), 255); };
    return QStringLiteral("#%1%2%3")
        .arg(channel(red), 2, 16, QLatin1Char('0'))
        .arg(channel(green), 2, 16, QLatin1Char('0'))
        .arg(channel(blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

double EpubPages::marginFor(double viewWidth, bool noteLineShown)
{
    // The width is tested before the note line: 500 with the line shown gives 30, 501 gives 55.
    if (viewWidth <= 500)
        return 30;
    return noteLineShown ? 55 : 0;
}

// ---- Tiling ---------------------------------------------------------------------------------------

void EpubPages::release(const std::shared_ptr<EPubWebView> &view)
{
    // The delegate goes before the close, so scrolling during the teardown no longer reaches the
    // reader.
    if (ui::ScrollView *inner = view->innerScrollView())
        inner->setDelegate(nullptr);
    // close() works on a local copy of the pointer; the entry in m_pages stays, and tile() and
    // clear() drop it themselves.
    std::shared_ptr<EPubWebView> going = view;
    EpubPassView::close(going);
}

void EpubPages::tile(int first, int last, int leading)
{
    // Containers still in range survive untouched: with pages 2 to 4 present, tile(3, 5, 4)
    // releases 2, keeps 3 and 4 and makes 5. Releasing happens even without a document; only the
    // making needs one.
    QList<std::shared_ptr<EPubWebView>> kept;
    for (const auto &page : std::as_const(m_pages)) {
        if (int(page->index()) < first || int(page->index()) > last)
            release(page);
        else
            kept.append(page);
    }
    m_pages = kept;
    if (!m_reader->document())
        return;
    // The other missing pages wait so that the leading one starts loading first: with nothing
    // present, tile(3, 5, 4) makes 4, then 3, then 5.
    QList<int> waiting;
    for (int i = first; i <= last; ++i) {
        if (isDisplaying(i))
            continue;
        if (i == leading)
            configure(std::make_shared<EPubWebView>(m_reader->slotOf(i)), i);
        else
            waiting.append(i);
    }
    for (int i : std::as_const(waiting))
        configure(std::make_shared<EPubWebView>(m_reader->slotOf(i)), i);
}

void EpubPages::configure(const std::shared_ptr<EPubWebView> &view, int index)
{
    // Not checked here: tile(), the only caller, has returned already if there is no document.
    EPubDocument *document = m_reader->document();
    if (ui::View *parent = m_reader->containerParent())
        parent->addSubview(view);
    view->setIndex(unsigned(index));
    // The page number notes are stored under comes from the document's translation, so it need not
    // be index + 1. It serves the notes; slots, URLs and lookups go by the index.
    const int pageNo = document->transPageToDB(index) + 1;
    view->setPageNo(unsigned(pageNo));
    view->setFrame(m_reader->slotOf(index));
    const QString url = document->getPageUrl(index);
    view->setControllerThatObserves(m_reader->pageObserver());
    view->setBookFolder(m_reader->bookFolder());
    view->setRemotePicturesAllowed(!document->getSourceUrl().isEmpty());
    view->setFontSize(m_reader->fontSize());
    view->setFontName(m_reader->fontName());
    // Two setters with nearly the same name: this one makes the view itself see-through, while
    // setBackGroundColor() below takes the page colour as text.
    view->setBackgroundColor(Qt::transparent);
    view->setOpaque(false);
    const RgbaColor page = InterfaceTheme::defaultBookPageColor();
    view->setBackGroundColor(pageColour(page.red, page.green, page.blue));
    view->setBookNotes(m_reader->notesOfPage(pageNo));
    view->setPageLayout(m_reader->pageLayout());
    view->setMarginPro(marginFor(m_reader->viewWidth(), m_reader->noteLineShown()));
    // Listed before the load, so pageAt() already finds the container should the observer be
    // called while loading.
    m_pages.append(view);
    // The load comes after all the settings above, so the page starts with its font, notes, layout
    // and margin. The second argument is 1 for the cover only.
    view->loadUrl(url, url == document->getCoverUrl() ? 1 : 0);
    // The web view, and with it the inner scroll view, is made by the first load.
    if (ui::ScrollView *inner = view->innerScrollView())
        inner->setDelegate(m_reader->innerScrollDelegate());
    // A neighbour out of sight goes on drawing at its slot's size: its engine lays the page out
    // for that size (a hidden one would keep the engine's first guess) and it shows at once
    // when turned to.
    if (ui::WebView *web = view->sysWebView())
        web->setKeepsDrawingWhenHidden(true);
}

void EpubPages::settleAround(int currPage)
{
    // currPage is 1-based and index() 0-based: for currPage 5, index 3 goes to its end, index 5 to
    // its start, and index 4 keeps its place. Turning back thus arrives at a page's end.
    for (const auto &page : visiblePages()) {
        if (int(page->index()) < currPage - 1)
            page->setPercent(1.0);
        else if (int(page->index()) > currPage - 1)
            page->setPercent(0.0);
    }
    // The page is recorded only once its container took the focus; with an editor open or no
    // container yet, a later call tries again.
    if (currPage != m_lastFocusEpubPage && !m_reader->noteEditorOpen()) {
        if (EPubWebView *current = pageAt(currPage - 1)) {
            current->becomeFirstResponder();
            m_lastFocusEpubPage = currPage;
        }
    }
}

// Only the containers go; m_pageLoadingMap and m_lastFocusEpubPage keep their values until reset
// through their own methods.
void EpubPages::clear()
{
    for (const auto &page : std::as_const(m_pages))
        release(page);
    m_pages.clear();
}

QList<std::shared_ptr<EPubWebView>> EpubPages::visiblePages() const
{
    QList<std::shared_ptr<EPubWebView>> pages;
    for (const auto &page : m_pages)
        if (page->superview())
            pages.append(page);
    return pages;
}

EPubWebView *EpubPages::pageAt(int index) const
{
    // The pointer returned is borrowed from m_pages and must not be kept across tile() or clear().
    for (const auto &page : m_pages)
        if (int(page->index()) == index)
            return page.get();
    return nullptr;
}

void EpubPages::setFontSize(int size)
{
    // Containers made later need no update, as configure() asks the reader for the current size.
    for (const auto &page : visiblePages())
        page->setFontSize(size);
}

void EpubPages::setFontName(const QString &name)
{
    for (const auto &page : visiblePages())
        page->setFontName(name);
}

void EpubPages::relayout()
{
    const double margin = marginFor(m_reader->viewWidth(), m_reader->noteLineShown());
    for (const auto &page : visiblePages()) {
        // The frame and margin are set first so that rePaginate() works with the new values.
        page->setFrame(m_reader->slotOf(int(page->index())));
        page->setMarginPro(margin);
        page->rePaginate();
    }
}

// ---- What the containers told -------------------------------------------------------------------

void EpubPages::pageLoaded(const EPubWebView &view)
{
    // Keyed by index + 1, not by the translated number from configure(); loading a page again
    // replaces its count.
    m_pageLoadingMap.insert(int(view.index()) + 1, view.pageCount());
}

// ---- Taps -----------------------------------------------------------------------------------------

EpubPages::Turn EpubPages::turnForTap(
    double x, double x0, double width, double offsetX, double contentWidth, int currPage, int pageCount)
{
    // Also guards the divisions below against a zero width.
    if (!(width > 0))
        return Turn::ToggleBars;
    const double margin = width * kMarginShare;
    // Half a width is added to get the nearest column: offset 790 at width 400 gives 990 / 400,
    // column 2. With a content width of 1200 there are 3 columns, so that is the last and a right
    // tap leaves the spine page.
    const int column = int((offsetX + width / 2) / width);
    const double columns = contentWidth / width;
    if (x < x0 + margin) {
        if (column > 0)
            return Turn::PreviousColumn;
        return currPage > 1 ? Turn::PreviousPage : Turn::ToggleBars;
    }
    if (x > x0 + width - margin) {
        if (column < columns - 1)
            return Turn::NextColumn;
        return currPage < pageCount ? Turn::NextPage : Turn::ToggleBars;
    }
    return Turn::ToggleBars;
}

int EpubPages::columnOf(const EPubWebView &view)
{
    const ui::ScrollView *inner = view.innerScrollView();
    const double w = view.bounds().width();
    // Before the first load there is no inner scroll view, and the page counts as being in its
    // first column.
    if (!inner || !(w > 0))
        return 0;
    // The same rounding as in turnForTap(), so both agree on the column shown.
    return int((inner->contentOffset().x() + w / 2) / w);
}

void EpubPages::showColumn(EPubWebView &view, int column)
{
    // A negative column becomes 0, but there is no upper limit here: the caller keeps to the last
    // column.
    if (ui::ScrollView *inner = view.innerScrollView())
        inner->setContentOffset(QPointF(view.bounds().width() * qMax(0, column), 0), false);
}
