#pragma once
// PDFPageScrollView: the zooming container of one PDF page in the reader's paging view. It hosts
// exactly one page view, keeps it centred, asks it for sharper tiles while and after the user zooms
// or scrolls, zooms a step at a time about the pointer when the wheel turns with a modifier key
// (horizontal paging only), hands pen touches to the reader's drawing editor, reports zoom, scroll
// and drag phases to its observer, and hides the note foot badges while a fling of the active
// reader decelerates.
//
// Zoom limits: 1 to 20 in horizontal paging; exactly 1 in continuous vertical scrolling, where the
// reader's own view zooms the whole column and its scale multiplies into the page's current zoom.
//
// Tile poll: after each zoom or scroll a repeating 0.1 s timer holds the visible rectangle and asks
// the page's tile layers again, first at scale 1, then (while the view is inside the window) at the
// zoom scale; it stops the first time neither has a tile outstanding, on removal and on
// destruction.
//
// Thread contract: main thread only. The reader and the observer are held weakly.
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"

#include <QRectF>

#include <memory>

class BookViewController;
class PDFPageScrollViewDelegate;
class PDFPageView;
class PageTileRequests;
class PdfModel;

class PDFPageScrollView : public ui::ScrollView, public ui::ScrollViewDelegate
{
public:
    static constexpr int kTilePollIntervalMs = 100;
    static constexpr int kFootBadgeDelayMs = 500;
    static constexpr qreal kMaximumPagingZoom = 20;

    explicit PDFPageScrollView(const QRectF &frame = {});
    ~PDFPageScrollView() override;

    // The hosted page view (null before the first displayImage).
    PDFPageView *imageView() const { return m_imageView.get(); }
    // 0-based page index; the page shown is index + 1.
    quint64 index() const { return m_index; }
    void setIndex(quint64 index) { m_index = index; }
    // The reader this view belongs to; its page views are made for it.
    BookViewController *bookViewController() const { return m_reader.lock().get(); }
    void setBookViewController(const std::shared_ptr<BookViewController> &reader) { m_reader = reader; }
    PDFPageScrollViewDelegate *controllerThatObserves() const;
    void setControllerThatObserves(PDFPageScrollViewDelegate *observer);
    // When set, the next displayImage carries the old page view's picture to the new one.
    bool cacheImage() const { return m_cacheImage; }
    void setCacheImage(bool on) { m_cacheImage = on; }
    // Whether the tile poll runs: a tick every 0.1 s on the delayed calls until no tile of the
    // polled rectangle is outstanding.
    bool tilePollRunning() const { return m_tilePollRunning; }
    // The view's pan recogniser (the reader makes it wait for its own page pan).
    ui::PanGestureRecognizer *panG() const { return panGestureRecognizer(); }

    // The tile layers the poll and repaint ask: by default the page view's own, when it offers
    // them. Setting some (an engine stand-in) overrides that; null goes back to the default.
    void setTileRequests(std::shared_ptr<PageTileRequests> tiles) { m_tileRequests = std::move(tiles); }

    // Replaces the page view with a new one of page index + 1 on the engine handle, sized
    // `pageSize`, back at zoom 1 with the zoom limits of the reader's layout.
    void displayImage(PdfModel *pdfView, const QSizeF &pageSize);
    void setMaxMinZoomScalesForCurrentBounds();

    // The reader's relayout keeps the middle of the view and its zoom across a new frame with
    // these (then configures the page again with cacheImage set).
    QPointF pointToCenterAfterRotation() const;
    // 0 at the minimum zoom, else the zoom scale.
    qreal scaleToRestoreAfterRotation() const;
    // Back to zoom 1 (`scale` is not applied: the reader sets the zoom when it configures the
    // page), then scrolls `point` (page view coordinates) to the middle, within the content.
    void restoreCenterPoint(const QPointF &point, qreal scale);

    // Asks the tile layers to draw the visible rectangle at the zoom scale while the view shows
    // in its window.
    void rePaint();
    // Runs one tick of the tile poll, and schedules the next while tiles are outstanding.
    void refreshTimerFired();
    // Posts OpenAllFootBadge (the delayed end of a fling).
    void delayOpenFootBadge();

    // ---- View ----------------------------------------------------------------------------
    void layoutSubviews() override;
    // Stops the poll and takes the page view out of the tree before leaving it.
    void removeFromSuperview() override;
    bool scrollWheel(ui::Event &event) override;
    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesMoved(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesCancelled(const ui::TouchSet &touches, ui::Event &event) override;

    // ---- Its own scroll delegate -------------------------------------------------------------
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidZoom(ui::ScrollView *scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;
    ui::View *viewForZoomingInScrollView(ui::ScrollView *scrollView) override;
    void scrollViewWillBeginZooming(ui::ScrollView *scrollView, ui::View *view) override;
    void scrollViewDidEndZooming(ui::ScrollView *scrollView, ui::View *view, qreal scale) override;

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    PageTileRequests *tileRequests() const;
    // The zoom of the reader's own view (its page column), 1 when it does not zoom.
    qreal readerZoomScale() const;
    // The page view's rectangle shown by this view, in page view coordinates.
    QRectF visiblePageRect() const;
    bool showsInWindow() const;
    bool isActiveReader() const;
    void refreshPDFRender();
    void scheduleTilePoll();
    void stopTilePoll();
    void handPenTouches(Phase phase, const ui::TouchSet &touches, ui::Event &event);

    std::shared_ptr<PDFPageView> m_imageView;
    quint64 m_index = 0;
    bool m_tilePollRunning = false;
    QRectF m_refreshRect;
    PDFPageScrollViewDelegate *m_observer = nullptr;
    std::weak_ptr<const void> m_observerLifetime;
    bool m_cacheImage = false;
    std::weak_ptr<BookViewController> m_reader;
    std::shared_ptr<PageTileRequests> m_tileRequests;
};
