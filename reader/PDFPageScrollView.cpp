/*
 * Shows one page of a reader in a scroll view of its own, keeps its tiles requested and passes
 * scroll, zoom, fling and pen events on. displayImage() swaps the page view in and resets zoom,
 * limits and offset. The view is its own scroll delegate: each scroll or zoom callback renews the
 * tile requests, starts a poll that repeats while the tile source returns true, and then tells the
 * observer. Reader and observer can vanish, so they are checked at each use. The poll and the foot
 * badge delay are delayed calls keyed on this view, and the destructor cancels them.
 */
#include "reader/PDFPageScrollView.h"
#include "reader/NoteLineRefresh.h"

#include "drawing/HighlightViewController.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/NoteCommands.h"
#include "reader/PDFPageScrollViewDelegate.h"
#include "reader/PDFPageView.h"
#include "reader/PageTileRequests.h"
#include "reader/ReaderPane.h"
#include "reader/WheelZoomStep.h"

#include <cfloat>

namespace {
// Highlight modes from this one up are drawing tools (below: pan, text, area, lasso).
constexpr qint64 kFirstDrawingMode = 4;
// Each delayed call has its own key, so one can be cancelled without touching the other.
const QByteArray kDelayOpenFootBadge = QByteArrayLiteral("delayOpenFootBadge");
const QByteArray kTilePoll = QByteArrayLiteral("refreshTimer");
} // namespace

PDFPageScrollView::PDFPageScrollView(const QRectF &frame)
    : ui::ScrollView(frame)
{
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setBouncesZoom(true);
    setBounces(false);
    setDecelerationRate(kDecelerationRateNormal);
    // The scroll callbacks further down arrive because the view is its own delegate.
    setDelegate(this);
}

PDFPageScrollView::~PDFPageScrollView()
{
    stopTilePoll();
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The delegate is this object, so it is cleared before the base part is destroyed and could
    // still call it.
    setDelegate(nullptr);
}

PDFPageScrollViewDelegate *PDFPageScrollView::controllerThatObserves() const
{
    // The bare pointer may dangle once the observer's token has expired, so callers go through
    // this method and not through m_observer.
    return m_observerLifetime.expired() ? nullptr : m_observer;
}

void PDFPageScrollView::setControllerThatObserves(PDFPageScrollViewDelegate *observer)
{
    m_observer = observer;
    m_observerLifetime = observer ? observer->lifetime() : std::weak_ptr<const void>();
}

PageTileRequests *PDFPageScrollView::tileRequests() const
{
    // A tile source set explicitly wins; otherwise the page view serves if it implements the
    // interface. Without either the result is null, which callers must check.
    if (m_tileRequests)
        return m_tileRequests.get();
    return dynamic_cast<PageTileRequests *>(m_imageView.get());
}

qreal PDFPageScrollView::readerZoomScale() const
{
    // Falls back to 1 when there is no reader, its view is not loaded or that view does not
    // scroll, so the result can be used as a plain factor.
    BookViewController *reader = bookViewController();
    if (!reader || !reader->isViewLoaded())
        return 1;
    const auto *column = dynamic_cast<const ui::ScrollView *>(reader->view());
    return column ? column->zoomScale() : 1;
}

// ---- Page ---------------------------------------------------------------------------------------

void PDFPageScrollView::displayImage(PdfModel *pdfView, const QSizeF &pageSize)
{
    ui::Image kept;
    if (m_imageView) {
        // The old picture's cached image is taken before that view is dropped and given to the new
        // one, which then has something to show until its tiles arrive.
        if (m_cacheImage)
            kept = m_imageView->cachedImage();
        m_imageView->removeFromSuperview();
        m_imageView.reset();
    }
    const std::shared_ptr<BookViewController> reader = m_reader.lock();
    // m_index counts from 0 and page numbers from 1: index 4 shows page 5.
    auto page = std::make_shared<PDFPageView>(qint64(m_index) + 1, pdfView, pageSize, reader);
    if (!kept.isNull())
        page->setCachedImage(kept);
    page->setBackgroundColor(Qt::transparent);
    page->setCurrZoom(float(readerZoomScale() * zoomScale()));
    // The member is set before the calls below, since layoutSubviews() centres m_imageView and the
    // zoom callbacks use it.
    m_imageView = page;
    addSubview(page);
    page->refreshCGTiles();
    layoutSubviews();
    // pageSize is the unzoomed size, so the zoom returns to 1 before it is given as the content
    // size.
    setZoomScale(1);
    setContentSize(pageSize);
    setMaxMinZoomScalesForCurrentBounds();
    setZoomScale(1);
    // The offset kept from the old picture may lie past the new one (a relayout restores the old
    // centre before the picture is made again at the new size): it is brought back within it.
    setContentOffset(clampedOffset(contentOffset()));
}

void PDFPageScrollView::setMaxMinZoomScalesForCurrentBounds()
{
    const BookViewController *reader = bookViewController();
    setMinimumZoomScale(1);
    // In view mode 0 the page itself can zoom. In other modes, or without a reader, minimum and
    // maximum are both 1, which fixes the page's own zoom.
    setMaximumZoomScale(reader && reader->viewmode() == 0 ? kMaximumPagingZoom : 1);
}

void PDFPageScrollView::layoutSubviews()
{
    ui::ScrollView::layoutSubviews();
    if (!m_imageView)
        return;
    const QSizeF b = bounds().size();
    const QSizeF f = m_imageView->frame().size();
    // A page narrower than the bounds is centred: 300 in 500 gives x = 100 and a centre at 250. A
    // wider one gets x = 0, so its left edge starts the scrollable content. Height works alike.
    const qreal x = f.width() < b.width() ? (b.width() - f.width()) / 2 : 0;
    const qreal y = f.height() < b.height() ? (b.height() - f.height()) / 2 : 0;
    m_imageView->setCenter(QPointF(x + f.width() / 2, y + f.height() / 2));
}

void PDFPageScrollView::removeFromSuperview()
{
    stopTilePoll();
    // The page view is detached but still owned by m_imageView.
    if (m_imageView)
        m_imageView->removeFromSuperview();
    ui::ScrollView::removeFromSuperview();
}

// ---- Relayout -----------------------------------------------------------------------------------

QPointF PDFPageScrollView::pointToCenterAfterRotation() const
{
    // The middle of the visible part is expressed in the page's coordinates, so it names the same
    // spot after the zoom and offset change. restoreCenterPoint() converts it back.
    const QPointF middle = bounds().center();
    return m_imageView ? m_imageView->convertPointFrom(middle, this) : middle;
}

qreal PDFPageScrollView::scaleToRestoreAfterRotation() const
{
    // 0 means the zoom was at its minimum; the tolerance absorbs rounding from zooming.
    return zoomScale() <= minimumZoomScale() + FLT_EPSILON ? 0 : zoomScale();
}

void PDFPageScrollView::restoreCenterPoint(const QPointF &point, qreal)
{
    // The scale argument is ignored and the page returns to zoom 1. The layout must finish before
    // the conversion, which depends on where the page view sits.
    setZoomScale(1);
    layoutIfNeeded();
    const QPointF here = m_imageView ? m_imageView->convertPointTo(point, this) : point;
    const QSizeF b = bounds().size();
    // Half the bounds is subtracted to put the point in the middle: (400, 600) in a 300 x 200 view
    // asks for offset (250, 500), which is then clamped to the content.
    setContentOffset(clampedOffset(here - QPointF(b.width() / 2, b.height() / 2)));
}

// ---- Tiles --------------------------------------------------------------------------------------

QRectF PDFPageScrollView::visiblePageRect() const
{
    return m_imageView ? m_imageView->convertRectFrom(bounds(), this) : QRectF();
}

bool PDFPageScrollView::showsInWindow() const
{
    const ui::Window *w = window();
    // The bounds are converted to window coordinates before the comparison; a view without a
    // window counts as not showing.
    return w && convertRectTo(bounds(), nullptr).intersects(w->bounds());
}

void PDFPageScrollView::rePaint()
{
    PageTileRequests *tiles = tileRequests();
    if (tiles && showsInWindow())
        tiles->draw(visiblePageRect(), zoomScale());
}

void PDFPageScrollView::refreshPDFRender()
{
    // A bouncing pinch can take the zoom under 1 for a moment. Returning here leaves a poll that
    // is already running as it is.
    if (zoomScale() < 1)
        return;
    const QRectF visible = visiblePageRect();
    if (PageTileRequests *tiles = tileRequests()) {
        // Tiles at scale 1 come first. Those for the current zoom are asked for when the first
        // call returns false, the page is zoomed in and it shows in the window.
        if (!tiles->refresh(1.0, visible) && zoomScale() > 1 && showsInWindow())
            tiles->refresh(zoomScale(), visible);
    }
    stopTilePoll();
    // The ticks reuse this rectangle instead of the current one; the next scroll or zoom restarts
    // the poll with a new one.
    m_refreshRect = visible;
    m_tilePollRunning = true;
    scheduleTilePoll();
}

// The poll repeats by scheduling its next tick from each tick, on the delayed calls of the
// replaceable clock; stopTilePoll() cancels the one pending tick.
void PDFPageScrollView::scheduleTilePoll()
{
    // Cancelling first keeps at most one tick pending, however often the poll is restarted.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kTilePoll, {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kTilePoll, {}, kTilePollIntervalMs, [this] { refreshTimerFired(); });
}

void PDFPageScrollView::refreshTimerFired()
{
    if (!m_tilePollRunning)
        return;
    if (PageTileRequests *tiles = tileRequests()) {
        // The poll goes on while either request returns true. The zoomed tiles are not asked for
        // during a tick in which scale 1 still returns true, and without a tile source the poll
        // ends here.
        if (tiles->refresh(1.0, m_refreshRect)
            || (zoomScale() > 1 && showsInWindow() && tiles->refresh(zoomScale(), m_refreshRect))) {
            scheduleTilePoll();
            return;
        }
    }
    stopTilePoll();
}

void PDFPageScrollView::stopTilePoll()
{
    if (!m_tilePollRunning)
        return;
    // The flag is cleared as well as the call, so a tick that fires regardless returns at once.
    m_tilePollRunning = false;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kTilePoll, {});
}

// ---- Scroll delegate ----------------------------------------------------------------------------

void PDFPageScrollView::scrollViewDidScroll(ui::ScrollView *)
{
    refreshPDFRender();
    if (PDFPageScrollViewDelegate *observer = controllerThatObserves())
        observer->didScroll();
}

void PDFPageScrollView::scrollViewDidZoom(ui::ScrollView *)
{
    refreshPDFRender();
    // The page view gets the combined zoom and the observer just this view's own: a column at 1.5
    // with the page at 2 gives 3 and 2.
    if (m_imageView)
        m_imageView->setCurrZoom(float(readerZoomScale() * zoomScale()));
    if (PDFPageScrollViewDelegate *observer = controllerThatObserves())
        observer->didZoom(float(zoomScale()));
}

void PDFPageScrollView::scrollViewWillBeginDragging(ui::ScrollView *)
{
    if (PDFPageScrollViewDelegate *observer = controllerThatObserves())
        observer->beginDragging();
}

void PDFPageScrollView::scrollViewDidEndDragging(ui::ScrollView *, bool)
{
    if (PDFPageScrollViewDelegate *observer = controllerThatObserves())
        observer->endDragging();
}

ui::View *PDFPageScrollView::viewForZoomingInScrollView(ui::ScrollView *)
{
    // Null before a page is displayed, which leaves the scroll view nothing to zoom.
    return m_imageView.get();
}

void PDFPageScrollView::scrollViewWillBeginZooming(ui::ScrollView *, ui::View *)
{
    if (PDFPageScrollViewDelegate *observer = controllerThatObserves())
        observer->beginZoom();
}

void PDFPageScrollView::scrollViewDidEndZooming(ui::ScrollView *, ui::View *, qreal)
{
    if (PDFPageScrollViewDelegate *observer = controllerThatObserves())
        observer->endZoom();
}

// ---- Foot badges around a fling -----------------------------------------------------------------

bool PDFPageScrollView::isActiveReader() const
{
    const BookViewController *reader = bookViewController();
    return reader && reader->isActiveReader();
}

void PDFPageScrollView::delayOpenFootBadge()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenAllFootBadge, static_cast<const void *>(this));
}

void PDFPageScrollView::scrollViewWillBeginDecelerating(ui::ScrollView *)
{
    if (!isActiveReader())
        return;
    // A new fling cancels the opening left over from the previous one, or the badges would
    // reappear while the page is moving. The reader is not null here, as isActiveReader() has
    // checked it.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kDelayOpenFootBadge, {});
    bookViewController()->noteLineRefresh().dropPending();
    fnd::NotificationCenter::defaultCenter().post(notif::kCloseAllFootBadge, static_cast<const void *>(this));
}

void PDFPageScrollView::scrollViewDidEndDecelerating(ui::ScrollView *)
{
    if (!isActiveReader())
        return;
    // Restarting the delay means several flings in a row open the badges once, kFootBadgeDelayMs
    // after the last one stops.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kDelayOpenFootBadge, {});
    // Cancelled by the destructor: the call never outlives the view.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kDelayOpenFootBadge, {}, kFootBadgeDelayMs,
        [this] { delayOpenFootBadge(); });
}

// ---- Wheel --------------------------------------------------------------------------------------

bool PDFPageScrollView::scrollWheel(ui::Event &event)
{
    const BookViewController *reader = bookViewController();
    // Without a reader, in page layout 0 or without the zoom modifier the wheel scrolls as usual;
    // otherwise the event becomes a zoom step.
    if (!reader || reader->pageLayout() == 0 || !WheelZoomStep::isZoomModifier(event.modifierFlags()))
        return ui::ScrollView::scrollWheel(event);
    return WheelZoomStep::apply(*this, event);
}

// ---- Pen touches --------------------------------------------------------------------------------

void PDFPageScrollView::touchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    // In all four touch methods the scroll view handles the touches first, then the drawing tools
    // get them.
    ui::ScrollView::touchesBegan(touches, event);
    handPenTouches(Phase::Began, touches, event);
}

void PDFPageScrollView::touchesMoved(const ui::TouchSet &touches, ui::Event &event)
{
    ui::ScrollView::touchesMoved(touches, event);
    handPenTouches(Phase::Moved, touches, event);
}

void PDFPageScrollView::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    ui::ScrollView::touchesEnded(touches, event);
    handPenTouches(Phase::Ended, touches, event);
}

void PDFPageScrollView::touchesCancelled(const ui::TouchSet &touches, ui::Event &event)
{
    ui::ScrollView::touchesCancelled(touches, event);
    handPenTouches(Phase::Cancelled, touches, event);
}

void PDFPageScrollView::handPenTouches(Phase phase, const ui::TouchSet &touches, ui::Event &event)
{
    // The strong reference keeps the reader alive through the calls below, whatever they trigger.
    const std::shared_ptr<BookViewController> reader = m_reader.lock();
    if (!reader || reader->highlightMode() < kFirstDrawingMode)
        return;
    // The start of a stroke dismisses the palette and reports its position in the reader's view.
    // This comes before the editability test, so it happens even where the note cannot be edited.
    // The check for an empty set protects first().
    if (phase == Phase::Began && !touches.isEmpty()) {
        if (const std::shared_ptr<ReaderPane> pane = reader->readerPane())
            pane->cancelPalette();
        reader->noteCommands().penHighlight(
            touches.first()->locationInView(reader->isViewLoaded() ? reader->view() : nullptr));
    }
    HighlightViewController *editor = reader->highlightViewController().get();
    // Without an editor or an editable note the drawing stops here, in every phase.
    if (!editor || !reader->isNoteEditable(nullptr))
        return;
    switch (phase) {
    case Phase::Began:
        editor->ccTouchesBegan(touches, event);
        break;
    case Phase::Moved:
        editor->ccTouchesMoved(touches, event);
        break;
    case Phase::Ended:
        editor->ccTouchesEnded(touches, event);
        break;
    case Phase::Cancelled:
        editor->ccTouchesCancelled(touches, event);
        break;
    }
}
