/*
 * Lays a book's pages out as equal slots along one axis and keeps page containers for the slots in
 * or near view. The slot from frameForPageAtIndex is the base for the content size, the tiling,
 * the kept position and the relayout. tile drops containers outside the range, fills the gaps and
 * answers the centre page, which tilePages stores as the current index. keepPosition has to run
 * before the geometry changes, because reLayout restores the scroll offset from what it kept.
 * m_lockTilePages holds tiling back while a relayout is changing sizes.
 */
#include "reader/PageLayout.h"

#include "base/AppServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/StoreQuery.h"
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/ScrollView.h"
#include "reader/PDFPageScrollView.h"

#include <QHash>

#include <cmath>

PageLayout::PageLayout(std::unique_ptr<PageLayoutPages> pages)
    : m_pages(std::move(pages))
{
}

PageLayout::~PageLayout() = default;

void PageLayout::setViews(ui::ScrollView *scrollView, ui::View *zoomView)
{
    m_scrollView = scrollView;
    m_zoomView = zoomView;
}

// ---- Slots --------------------------------------------------------------------------------------

bool PageLayout::verticalSlots() const
{
    return m_pages->showsPdf() && isVertical() && m_scrollView && !m_scrollView->isPagingEnabled();
}

// Slots are measured without the column's zoom; callers that work in scroll offsets multiply it
// in. In a PDF column 800 wide with a page ratio of 1.25 a slot is 1000 high, so index 3 starts at
// y = 3000. In the paged layout index 3 starts at x = 2400.
QRectF PageLayout::frameForPageAtIndex(int index) const
{
    if (!m_scrollView)
        return {};
    const QRectF bounds = m_scrollView->bounds();
    const qreal w = bounds.width();
    const qreal h = verticalSlots() ? w * m_verticalPageRatio : bounds.height();
    if (!isVertical())
        return { index * w, bounds.y(), w, h };
    return { 0, index * h, w, h };
}

QSizeF PageLayout::contentSize() const
{
    if (!m_scrollView)
        return {};
    const QSizeF slot = frameForPageAtIndex(0).size();
    const int n = m_pages->pageCount();
    if (!isVertical())
        return { slot.width() * n, slot.height() };
    // The column's content grows with its zoom in both directions: ten slots of 800 by 1000 at
    // zoom 2 make 1600 by 20000.
    const qreal z = m_scrollView->zoomScale();
    return { slot.width() * z, n * slot.height() * z };
}

double PageLayout::columnZoom() const
{
    if (!isVertical() || !m_scrollView)
        return 1;
    // A zoom of zero or below reads as 1, so the page length in keepPosition and keptOffset does
    // not collapse to zero or turn negative.
    const double zoom = m_scrollView->zoomScale();
    return zoom > 0 ? zoom : 1;
}

void PageLayout::placeZoomView(const QSizeF &content)
{
    if (!m_zoomView)
        return;
    const qreal scale = m_zoomView->transform().m11();
    const qreal s = scale > 0 ? scale : 1;
    // Bounds are in the view's own units, before its transform, so the scale is divided out. For
    // content 1600 wide at scale 2 the bounds are 800 wide and the view still covers 1600. The
    // centre is in the parent's units and is not divided.
    m_zoomView->setBounds(QRectF(QPointF(), QSizeF(content.width() / s, content.height() / s)));
    m_zoomView->setCenter(QPointF(content.width() / 2, content.height() / 2));
}

ui::View *PageLayout::containerParent() const
{
    // Column pages sit inside the zoom view so that they scale together. tile therefore measures
    // the visible area in that view's coordinates.
    if (isVertical() && m_pages->showsPdf() && m_zoomView)
        return m_zoomView;
    return m_scrollView;
}

// ---- Tiling -------------------------------------------------------------------------------------

PageLayout::TileRange PageLayout::tileRange(
    double slotLength, double minV, double maxV, int pageCount, bool lowMemory, bool pdf, bool vertical)
{
    TileRange range;
    const double length = slotLength;
    const int n = pageCount;
    // Written as a negated test so that a NaN length is turned away as well.
    if (!(length > 0) || n <= 0)
        return range;
    // Half a slot of margin on both sides gets neighbours ready early. Take slots of 1000 and a
    // view from 2300 to 3100: first is floor(1.8) = 1 and last is floor(3.599) = 3. In low memory
    // mode a PDF drops both margins and gets 2 to 3, while other books keep the leading one.
    double lead = length / 2, trail = length / 2;
    if (lowMemory) {
        trail = 0;
        if (pdf)
            lead = 0;
    }
    const double firstD = std::floor((minV - lead) / length);
    // The 1 taken off keeps a view that ends exactly on a slot border from counting the next slot:
    // without a margin, an end at 3000 gives floor(2.999) = 2, not 3.
    const double lastD = std::floor((maxV - 1 + trail) / length);
    // first may reach n and last may fall to -1. A view wholly past either end thus gives first >
    // last, and the loop in tile places nothing.
    range.first = int(qBound<double>(0, firstD, n));
    range.last = int(qBound<double>(-1, lastD, n - 1));
    range.leading = int(qBound<double>(-1, std::floor(minV / length), n));
    // The halving works in single precision and truncates, as the centre always has.
    const float before = float((minV - length / 2) / length);
    const float after = float((maxV - 1 + length / 2) / length);
    // The column averages first and rounds down once; the paged layout rounds both ends down
    // first. Midway between pages 0 and 1 the paged result is (0 + 1) / 2 = 0.5, which the int
    // cast below turns into 0.
    const float c
        = vertical ? std::floor((after + before) / 2) : (std::floor(before) + std::floor(after)) / 2;
    range.centre = int(qBound<float>(0, c, float(n - 1)));
    return range;
}

void PageLayout::tilePages()
{
    // A negative answer, as when tiling is locked, there is no scroll view or the book has no
    // pages, leaves the current index as it was.
    if (const int centre = tile(m_pages->currentIndex()); centre >= 0)
        m_pages->setCurrentIndex(centre);
}

int PageLayout::tile(int currentIndex)
{
    if (m_lockTilePages || !m_scrollView)
        return -1;
    const bool vertical = isVertical();
    const bool pdf = m_pages->showsPdf();
    QRectF visible = m_scrollView->bounds();
    // The slots carry no zoom, so the visible area has to lose it too: at zoom 2 an offset of 4000
    // lies at 2000 in the zoom view.
    if (vertical && pdf && m_zoomView)
        visible = m_scrollView->convertRectTo(visible, m_zoomView);
    const QRectF slot = frameForPageAtIndex(currentIndex);
    const int n = m_pages->pageCount();
    const TileRange range
        = tileRange(vertical ? slot.height() : slot.width(), vertical ? visible.top() : visible.left(),
            vertical ? visible.bottom() : visible.right(), n, m_lowMemoryMode, pdf, vertical);

    QList<std::shared_ptr<PDFPageScrollView>> kept;
    for (const auto &page : std::as_const(m_visiblePages)) {
        // The comparison is signed because range.last can be -1. Unsigned, that would be a huge
        // number and no page would count as past the end.
        if (qint64(page->index()) < range.first || qint64(page->index()) > range.last) {
            m_recycledPages.append(page);
            page->removeFromSuperview();
        } else {
            kept.append(page);
        }
    }
    m_visiblePages = kept;
    m_recycledPages.clear();

    const auto place = [this](const std::shared_ptr<PDFPageScrollView> &page, int index) {
        if (ui::View *parent = containerParent())
            parent->addSubview(page);
        // configurePage also adopts the container into m_visiblePages, which is how isDisplaying
        // finds it on the next pass.
        configurePage(page, index);
    };
    QHash<int, std::shared_ptr<PDFPageScrollView>> waiting;
    for (int i = range.first; i <= range.last; ++i) {
        if (isDisplaying(i))
            continue;
        std::shared_ptr<PDFPageScrollView> page = dequeueRecycledPage();
        if (!page && pdf)
            page = std::make_shared<PDFPageScrollView>();
        if (!page)
            continue;
        // The page at the view's leading edge is placed at once and the others wait until the loop
        // is done. QHash gives those back in no fixed order, so nothing may rely on which of them
        // comes next.
        if (i == range.leading)
            place(page, i);
        else
            waiting.insert(i, page);
    }
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        place(it.value(), it.key());
    if (!pdf)
        m_pages->tileOtherPages(range.first, range.last, range.leading);
    return n > 0 ? range.centre : -1;
}

bool PageLayout::isDisplaying(int index) const
{
    for (const auto &page : m_visiblePages)
        if (page->index() == quint64(index))
            return true;
    return false;
}

QList<std::shared_ptr<PDFPageScrollView>> PageLayout::visiblePages() const
{
    QList<std::shared_ptr<PDFPageScrollView>> pages;
    for (const auto &page : m_visiblePages)
        if (page->superview())
            pages.append(page);
    return pages;
}

void PageLayout::configurePage(const std::shared_ptr<PDFPageScrollView> &container, int index)
{
    if (!container)
        return;
    m_pages->configurePage(container, index);
    adopt(container);
}

bool PageLayout::isDisplayingPageForIndex(int index) const
{
    return m_pages->showsBook() && isDisplaying(index);
}

void PageLayout::setPageAtIndex(int index)
{
    if (!m_scrollView)
        return;
    const QRectF slot = frameForPageAtIndex(qMax(0, index));
    const QPointF before = m_scrollView->contentOffset();
    // The slot's y is unscaled, so the zoom is applied here: a slot at 3000 is scrolled to 4500 at
    // zoom 1.5. The column keeps its horizontal offset.
    const QPointF to
        = !isVertical() ? QPointF(slot.x(), 0) : QPointF(before.x(), slot.y() * m_scrollView->zoomScale());
    m_scrollView->setContentOffset(to, false);
    if (m_scrollView->contentOffset() != before)
        tilePages();
}

void PageLayout::rePaint()
{
    if (!m_pages->showsPdf())
        return;
    for (const auto &page : visiblePages())
        page->rePaint();
}

void PageLayout::adopt(const std::shared_ptr<PDFPageScrollView> &container)
{
    if (container && !m_visiblePages.contains(container))
        m_visiblePages.append(container);
}

void PageLayout::clearPages()
{
    // This leaves no PDF container on screen. transLayoutDir and RefreshTheme both call tilePages
    // afterwards to build the pages anew.
    for (const auto &page : std::as_const(m_visiblePages))
        page->removeFromSuperview();
    m_visiblePages.clear();
    m_recycledPages.clear();
    m_pages->clearOtherPages();
}

std::shared_ptr<PDFPageScrollView> PageLayout::dequeueRecycledPage()
{
    if (m_recycledPages.isEmpty())
        return nullptr;
    return m_recycledPages.takeFirst();
}

// ---- The kept position ----------------------------------------------------------------------------

void PageLayout::keepPosition()
{
    if (!m_scrollView)
        return;
    const QRectF slot = frameForPageAtIndex(0);
    const double length = isVertical() ? slot.height() * columnZoom() : slot.width();
    const QPointF offset = m_scrollView->contentOffset();
    const double o = isVertical() ? offset.y() : offset.x();
    // Overscroll before the first page stays on page 0 with a negative fraction; rounding down
    // would give page -1.
    if (o < 0) {
        m_firstVisiblePageIndex = 0;
        m_fractionIntoFirstPage = length != 0 ? o / length : 0;
    } else if (length != 0) {
        // The place is kept as a page and a fraction so that it survives a change of page length.
        // With a length of 1500, an offset of 3450 is page 2 and fraction 0.3; if the length
        // becomes 900, keptOffset answers 2 * 900 + 0.3 * 900 = 2070.
        m_firstVisiblePageIndex = int(std::floor(o / length));
        m_fractionIntoFirstPage = (o - m_firstVisiblePageIndex * length) / length;
    } else {
        m_firstVisiblePageIndex = 0;
        m_fractionIntoFirstPage = 0;
    }
}

QPointF PageLayout::keptOffset(const QSizeF &content, double horizontalFraction) const
{
    const QRectF slot = frameForPageAtIndex(0);
    const double length = isVertical() ? slot.height() * columnZoom() : slot.width();
    double offset = length * m_fractionIntoFirstPage + m_firstVisiblePageIndex * length;
    if (std::isnan(offset))
        offset = 0;
    if (!isVertical())
        return { offset, 0 };
    return { content.width() * horizontalFraction, offset };
}

// ---- The views and the engine's viewport as a book opens -------------------------------------------

void PageLayout::resetPagingScrollView()
{
    if (!m_scrollView)
        return;
    m_scrollView->setContentInset(ui::EdgeInsets {});
    // The frame is set before contentSize() is asked, because the slots are derived from the
    // scroll view's bounds.
    m_scrollView->setFrame(m_pages->viewFrame());
    const QSizeF content = contentSize();
    m_scrollView->setContentSize(content);
    placeZoomView(content);
    m_scrollView->setContentOffset(QPointF(0, 0));
}

void PageLayout::resizeVerticalViewport()
{
    if (!m_pages->showsPdf())
        return;
    const double width = readerViewSize().width();
    m_pages->resizeViewport(QSizeF(width, width * m_verticalPageRatio));
}

QSizeF PageLayout::readerViewSize() const
{
    return m_pages->viewSize();
}

double PageLayout::screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

// ---- Relayout, rotation, layout switch and theme ------------------------------------------------

void PageLayout::reLayout(bool force)
{
    if (!m_scrollView)
        return;
    ui::ScrollView &scroll = *m_scrollView;
    const QRectF frame = m_pages->viewFrame();
    if (!force) {
        // An unforced call under the layout lock takes over the new frame and leaves the content,
        // the pages and the offset alone.
        if (m_lockLayout) {
            scroll.setFrame(frame);
            return;
        }
        if (frame == scroll.frame() || frame.width() < kMinimumLayoutWidth)
            return;
    }
    const bool pdf = m_pages->showsPdf();
    // Setting the frame and content size can move the scroll view, and tiling then would work from
    // half-changed geometry. The lock is released once the sizes agree.
    m_lockTilePages = true;
    scroll.setFrame(frame);
    if (pdf) {
        const double w = scroll.bounds().width();
        const double h = isVertical() ? m_verticalPageRatio * w : scroll.bounds().height();
        m_pages->resizeViewport(QSizeF(w, h));
    }
    const QSizeF content = contentSize();
    scroll.setContentSize(content);
    placeZoomView(content);
    m_lockTilePages = false;

    if (pdf) {
        // The loop runs over a copy because configurePage goes through adopt, which can append to
        // m_visiblePages.
        const auto pages = m_visiblePages;
        for (const auto &page : pages) {
            // Centre and scale are read before the new frame is set, since they describe what the
            // page shows at its old size. The zoom limits are renewed before both are restored.
            const QPointF centre = page->pointToCenterAfterRotation();
            const qreal scale = page->scaleToRestoreAfterRotation();
            page->setFrame(frameForPageAtIndex(int(page->index())));
            page->setMaxMinZoomScalesForCurrentBounds();
            page->restoreCenterPoint(centre, scale);
            page->setCacheImage(true);
            configurePage(page, int(page->index()));
            page->setCacheImage(false);
        }
    }

    if (!pdf)
        m_pages->otherPagesResized();
    // The offset comes after the new content size and reflects the last keepPosition call, so a
    // caller that skips that call scrolls to an older place.
    scroll.setContentOffset(keptOffset(content, m_pages->horizontalFraction()));
    m_pages->pagesLaidOut();
}

void PageLayout::layoutBookView(bool force)
{
    keepPosition();
    reLayout(force);
}

void PageLayout::willRotateToInterfaceOrientation(int, double)
{
    // Rotation works in two steps: the place is kept here while the old geometry still holds, and
    // the relayout follows in willAnimateRotationToInterfaceOrientation.
    keepPosition();
}

void PageLayout::willAnimateRotationToInterfaceOrientation(int, double)
{
    reLayout(true);
}

void PageLayout::transLayoutDir()
{
    // This must precede setViewmode, because keepPosition reads the offset along the axis of the
    // current layout.
    keepPosition();
    setViewmode(isVertical() ? 0 : 1);
    const bool vertical = isVertical();
    if (m_scrollView) {
        m_scrollView->setShowsVerticalScrollIndicator(vertical);
        m_scrollView->setMinimumZoomScale(vertical ? kVerticalMinimumZoom : 1);
        m_scrollView->setMaximumZoomScale(vertical ? kVerticalMaximumZoom : 1);
    }
    m_pages->viewmodeChosen(m_viewmode);
    if (m_pages->showsPdf() && m_scrollView) {
        ui::ScrollView &scroll = *m_scrollView;
        // Paging is switched before the relayout because verticalSlots looks at it to choose the
        // slot height.
        scroll.setPagingEnabled(!vertical);
        const bool zooms = m_zoomView && vertical;
        // The column's zoom is undone while its zoom view still zooms: hidden, it is no zooming
        // view, and the old scale would stay on the scroll view and the page pictures of the paged
        // layout. The delegate stays out of it: the book's zoom (pdfZoomScale) is what the paged
        // containers open at, not the column's to reset.
        const bool wasLocked = m_lockScrollDelegate;
        m_lockScrollDelegate = true;
        scroll.setMinimumZoomScale(1);
        scroll.setMaximumZoomScale(1);
        scroll.setZoomScale(1);
        if (m_zoomView)
            m_zoomView->setHidden(!vertical);
        scroll.setMinimumZoomScale(zooms ? kVerticalMinimumZoom : 1);
        scroll.setMaximumZoomScale(zooms ? kVerticalMaximumZoom : 1);
        // The column takes the book's zoom, laid out by the relayout below.
        if (zooms)
            scroll.setZoomScale(m_pdfZoomScale);
        // The earlier value is put back instead of false, so a lock already held by a caller stays
        // in force.
        m_lockScrollDelegate = wasLocked;
        scroll.setContentInset({});
    }
    // A paged view should rest on a page's start: with no fraction left, page 4 at a width of 800
    // lands on 3200.
    if (m_scrollView && m_scrollView->isPagingEnabled())
        dropFractionIntoPage();
    reLayout(true);
    // The containers are remade after the switch because the two layouts can use different
    // parents, the zoom view for a PDF column and the scroll view for pages.
    clearPages();
    tilePages();
    m_pages->layoutSwitched(vertical);
}

void PageLayout::RefreshTheme()
{
    clearPages();
    // Cached pictures go before tilePages runs, so the new containers cannot be filled from
    // pictures of the old theme.
    if (m_pages->showsPdf())
        m_pages->dropRenderCache();
    tilePages();
    m_pages->pagesRemade();
}

// ---- Notes of a page ----------------------------------------------------------------------------

// Identities travel as bound arguments: no hash, however odd, becomes predicate text.
QList<std::shared_ptr<CvBookNote>> PageLayout::getBookNotes(
    const QString &bookmd5, const QString &topicid, int pageNo)
{
    const auto context = CvModelTool::sharedInstance()->managedObjectContext();
    // A 32-character id also matches longer stored ids that begin with it. Another id matches
    // itself or its first 32 characters exactly. In both cases a note spanning pages 3 to 5 is
    // found for page 4.
    if (bookmd5.size() == 32)
        return StoreQuery(context, QStringLiteral("BookNote"),
            QStringLiteral("bookmd5 beginswith %@ and topicid = %@ and startpage <= %@ and endpage >= %@"),
            { bookmd5, topicid, pageNo, pageNo })
            .as<CvBookNote>();
    return StoreQuery(context, QStringLiteral("BookNote"),
        QStringLiteral(
            "(bookmd5 = %@ or bookmd5 = %@) and topicid = %@ and startpage <= %@ and endpage >= %@"),
        { bookmd5.left(32), bookmd5, topicid, pageNo, pageNo })
        .as<CvBookNote>();
}

// ---- The drag's zoom --------------------------------------------------------------------------------

void PageLayout::beginDrag(ui::ScrollView &scrollView)
{
    // Zero means that no limits were saved, which is how endDrag knows to leave them alone after a
    // drag that began inside a pinch.
    m_backMaxZoom = 0;
    m_backMinZoom = 0;
    // A drag that starts inside a pinch keeps the limits.
    if (!m_inZooming) {
        m_backMaxZoom = scrollView.maximumZoomScale();
        m_backMinZoom = scrollView.minimumZoomScale();
        // Both limits are set to the current zoom, so the drag cannot change it. With limits 1 and
        // 4 at zoom 2, both become 2 until endDrag puts 1 and 4 back.
        scrollView.setMinimumZoomScale(scrollView.zoomScale());
        scrollView.setMaximumZoomScale(scrollView.zoomScale());
    }
    m_inDragging = true;
}

void PageLayout::endDrag(ui::ScrollView &scrollView)
{
    m_inDragging = false;
    if (m_backMaxZoom > 0 && m_backMinZoom > 0) {
        scrollView.setMaximumZoomScale(m_backMaxZoom);
        scrollView.setMinimumZoomScale(m_backMinZoom);
    }
}
