#pragma once
// The reader's page layout: where each page's slot lies, which page containers exist for the area
// on screen (tiling), the containers that leave it, the position kept across a new frame or a
// layout switch, the relayout for a new frame, the switch between the two layouts, the theme's
// rebuild of the containers, and the zoom of the pages.
//
// Two layouts. Paged (viewmode 0): slots side by side, each the size of the paging scroll view's
// bounds; every container zooms and scrolls by itself at the book's zoom. Vertical (viewmode 1):
// slots one under another, as wide as the view and `verticalPageRatio` times that high for a PDF,
// inside the zoom view, which zooms the whole column; slot frames are unzoomed, the scroll view's
// content size and offsets are not.
//
// Invariants: only pages within the visible area plus half a slot each way have a container (in
// low-memory mode none after it, and for a PDF none before it either), so memory follows the
// viewport, not the book; a container is listed once; a tiling pass gives every page entering the
// range a new container (the recycled ones are dropped at its end). Without a PDF no container is
// made here: the reader makes an EPUB's (PageLayoutPages::tileOtherPages).
// Thread contract: main thread only.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class CvBookNote;
class PDFPageScrollView;
namespace ui {
class ScrollView;
class View;
} // namespace ui

// What the layout asks of the reader whose pages it lays out.
class PageLayoutPages
{
public:
    virtual ~PageLayoutPages() = default;
    // Pages of the open document (0: none).
    virtual int pageCount() const = 0;
    // Whether a PDF is open: containers are made only then, and only then do vertical slots take the
    // page ratio and live in the zoom view.
    virtual bool showsPdf() const = 0;
    // Sets a container just placed in the view tree up for the 0-based page `index` (its frame,
    // picture, notes and selection).
    virtual void configurePage(const std::shared_ptr<PDFPageScrollView> &container, int index) = 0;
    // The 0-based current page, whose slot sets the slot length of a tiling pass, and the page a
    // pass centres on becoming current (the reader moves to it).
    virtual int currentIndex() const = 0;
    virtual void setCurrentIndex(int index) = 0;
    // Whether a book (PDF or EPUB) is open at all.
    virtual bool showsBook() const = 0;

    // ---- What a relayout, a layout switch and a theme change ask of the reader ---------------
    // The frame the reader's view takes now (the pane decides where each of its readers sits).
    virtual QRectF viewFrame() const = 0;
    // The size of the reader's view in points as it stands (empty before it is made).
    virtual QSizeF viewSize() const = 0;
    // The engine lays its pages out for a viewport of `size` view points, at least one device
    // pixel each way (PDF only).
    virtual void resizeViewport(const QSizeF &size) = 0;
    // The vertical layout's horizontal scroll position kept with the book, as a fraction of the
    // content width (0: none).
    virtual double horizontalFraction() const = 0;
    // The pages moved under a new frame: what stands over them lays itself out again and the note
    // line follows with its notes marked dirty.
    virtual void pagesLaidOut() = 0;
    // The user switched to `viewmode` (the reader decides whether the choice is kept as the default).
    virtual void viewmodeChosen(int viewmode) = 0;
    // The layout switch is over (the vertical column may need centring; the note line follows).
    virtual void layoutSwitched(bool vertical) = 0;
    // The engine's cached page pictures go (a theme change: pages render again in its colours).
    virtual void dropRenderCache() = 0;
    // Every container was made again in the theme's colours; the note line follows later.
    virtual void pagesRemade() = 0;

    // ---- The containers of a book the layout makes none for (an EPUB's) ------------------------
    // A tiling pass wants containers for the 0-based pages [first, last], `leading` first.
    virtual void tileOtherPages(int first, int last, int leading)
    {
        (void)first;
        (void)last;
        (void)leading;
    }
    // Every such container goes; or takes its slot again after a relayout's new frame.
    virtual void clearOtherPages() { }
    virtual void otherPagesResized() { }
};

class PageLayout
{
public:
    explicit PageLayout(std::unique_ptr<PageLayoutPages> pages);
    ~PageLayout();

    // The reader's paging scroll view and the vertical column's zoom view inside it (null: none
    // yet). Not owned: the reader holds both for as long as it holds this layout.
    void setViews(ui::ScrollView *scrollView, ui::View *zoomView);

    // ---- Mode and zoom ----------------------------------------------------------------------
    int viewmode() const { return m_viewmode; }
    void setViewmode(int mode) { m_viewmode = mode ? 1 : 0; }
    bool isVertical() const { return m_viewmode != 0; }
    // Height over width of a page slot in the vertical PDF layout.
    double verticalPageRatio() const { return m_verticalPageRatio; }
    void setVerticalPageRatio(double ratio) { m_verticalPageRatio = ratio; }
    // The book's zoom: what paged containers open at and what the vertical column is zoomed to.
    float pdfZoomScale() const { return m_pdfZoomScale; }
    void setPdfZoomScale(float scale) { m_pdfZoomScale = scale; }
    // The zoom the paged containers last reported.
    float pageZoom() const { return m_pageZoom; }
    void setPageZoom(float zoom) { m_pageZoom = zoom; }
    // Visible pages only (see the invariants), for a while after a memory warning.
    bool lowMemoryMode() const { return m_lowMemoryMode; }
    void setLowMemoryMode(bool on) { m_lowMemoryMode = on; }

    // ---- Slots ------------------------------------------------------------------------------
    // The vertical layout with a PDF open: slots are W x verticalPageRatio high inside the zoom
    // view. Otherwise slots fill the scroll view's bounds.
    bool verticalSlots() const;
    // Slot of a 0-based page; slots abut and share one size. Empty without a scroll view.
    QRectF frameForPageAtIndex(int index) const;
    // The scroll view's content size for every page's slot (the vertical column zoomed).
    QSizeF contentSize() const;
    // The scroll view's zoom in the vertical layout; 1 in the paged one.
    double columnZoom() const;
    // The zoom view over the content size `content`: its bounds stay unzoomed and its centre in
    // the middle of the content, whatever its scale (a frame set on a scaled view would take the
    // zoomed size as its own).
    void placeZoomView(const QSizeF &content);
    // Where new containers go: the zoom view in the vertical PDF layout, else the scroll view.
    ui::View *containerParent() const;

    // ---- Tiling -----------------------------------------------------------------------------
    // The pages of one tiling pass along the layout's axis: containers for [first, last] (empty
    // when last < first), the page at the leading edge configured first so that the page the user
    // looks at starts rendering first, and the centre page, which becomes current.
    struct TileRange
    {
        int first = 0;
        int last = -1;
        int leading = -1;
        int centre = 0;
    };
    // `slotLength`: a slot along the axis; [minV, maxV]: the visible edges along it.
    static TileRange tileRange(
        double slotLength, double minV, double maxV, int pageCount, bool lowMemory, bool pdf, bool vertical);
    // The tiling pass: places the containers the visible area needs around the current page, drops
    // the rest and makes the page at the centre of the visible area current. Nothing while tiling
    // is locked, without a scroll view or without a page.
    void tilePages();
    // One pass for the 0-based current page `currentIndex`, whose slot sets the slot length.
    // Answers the 0-based page to make current, or -1 (tiling locked, no scroll view, or no page).
    int tile(int currentIndex);
    // Whether a listed container shows the 0-based page.
    bool isDisplaying(int index) const;
    // The listed containers still in the view tree, in the order placed.
    QList<std::shared_ptr<PDFPageScrollView>> visiblePages() const;
    // Sets a container up for the 0-based page `index` (the reader's part: its frame, picture,
    // notes and selection) and lists it.
    void configurePage(const std::shared_ptr<PDFPageScrollView> &container, int index);
    // Every visible container asks for its tiles again; nothing without a PDF.
    void rePaint();
    // Whether a listed container shows the 0-based page; false with no book open.
    bool isDisplayingPageForIndex(int index) const;
    // Scrolls to the slot of a 0-based page (negative: 0) without animation, and tiles when that
    // moved the view.
    void setPageAtIndex(int index);
    // Every listed container, in or out of the view tree.
    const QList<std::shared_ptr<PDFPageScrollView>> &listedPages() const { return m_visiblePages; }
    // Lists a container the reader configured (once).
    void adopt(const std::shared_ptr<PDFPageScrollView> &container);
    // Takes every listed container out of the view tree and forgets it (the next pass makes them
    // again).
    void clearPages();
    // A container recycled and not yet reused, or null.
    std::shared_ptr<PDFPageScrollView> dequeueRecycledPage();

    // ---- The position kept across a new frame or layout ---------------------------------------
    // Records the first visible slot and how far into it the view is (in slots as the zoomed
    // column shows them, so a switch or a relayout lands on the same page whatever the zoom).
    void keepPosition();
    // A paging view's anchor is the first visible page itself.
    void dropFractionIntoPage() { m_fractionIntoFirstPage = 0; }
    // The content offset that shows the kept position again; in the vertical layout x is
    // `horizontalFraction` of the content width.
    QPointF keptOffset(const QSizeF &content, double horizontalFraction) const;

    // ---- The views and the engine's viewport as a book opens ----------------------------------------
    // The paging scroll view back at its origin with no insets, the reader's frame and the layout's
    // content size (the zoom view placed in it); nothing without a scroll view.
    void resetPagingScrollView();
    // The engine's viewport of the vertical layout: the view's width, that width times the page
    // ratio; nothing without a PDF.
    void resizeVerticalViewport();
    // The reader view's size in points (the engine's viewport of the paged layout).
    QSizeF readerViewSize() const;
    // Device pixels per view point: the main screen's, 1 without the shell's services or when the
    // screen answers none.
    static double screenScale();

    // ---- Relayout, rotation, layout switch and theme --------------------------------------------
    // Lays the pages out again for the reader's current frame. Without force, a frame that did not
    // change or is narrower than kMinimumLayoutWidth does nothing (and while the layout is locked
    // only the frame is taken). Tiling is locked while the frame and content size change, so the
    // scroll callbacks they fire never tile half-laid-out slots; a PDF container keeps its old
    // picture while its new page view renders, so a page never flashes empty. The view then goes
    // back to the kept position.
    void reLayout(bool force = false);
    static constexpr double kMinimumLayoutWidth = 200;
    // keepPosition, then reLayout.
    void layoutBookView(bool force);
    // A rotation keeps the position before it and lays out again (forced) as it animates.
    void willRotateToInterfaceOrientation(int orientation, double duration);
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration);
    // Switches between the paged and the vertical layout, keeping the page: the scroll view's
    // paging, indicator and zoom range follow, the column's zoom view shows only in the vertical
    // PDF layout and takes the book's zoom, and every container is made again.
    void transLayoutDir();
    static constexpr double kVerticalMinimumZoom = 0.5;
    static constexpr double kVerticalMaximumZoom = 20;
    // A theme change: every container is made again, the engine's cached pictures dropped first.
    void RefreshTheme();

    // ---- Notes of a page ----------------------------------------------------------------------------
    // The notes of notebook `topicid` on a 1-based page of a book, from the calling thread's store.
    // A 32-character identity matches every note whose book identity begins with it; a longer one
    // matches the note stored under it or under its first 32 characters. Empty when the fetch fails.
    static QList<std::shared_ptr<CvBookNote>> getBookNotes(
        const QString &bookmd5, const QString &topicid, int pageNo);

    // ---- Locks and the drag's zoom ---------------------------------------------------------------
    // While the layout is locked a relayout only takes the new frame.
    bool layoutLocked() const { return m_lockLayout; }
    void setLayoutLocked(bool locked) { m_lockLayout = locked; }
    // While slots change size, scroll callbacks must not tile half-laid-out slots.
    bool tilingLocked() const { return m_lockTilePages; }
    void setTilingLocked(bool locked) { m_lockTilePages = locked; }
    // While the reader changes the zoom itself, the zoom callbacks must not store it as the book's.
    bool scrollDelegateLocked() const { return m_lockScrollDelegate; }
    void setScrollDelegateLocked(bool locked) { m_lockScrollDelegate = locked; }
    // A drag pins the scroll view's zoom (no pinch zoom during a drag) unless a pinch runs; its
    // end gives the limits back.
    void beginDrag(ui::ScrollView &scrollView);
    void endDrag(ui::ScrollView &scrollView);
    void setZooming(bool zooming) { m_inZooming = zooming; }
    bool dragging() const { return m_inDragging; }

private:
    std::unique_ptr<PageLayoutPages> m_pages;
    ui::ScrollView *m_scrollView = nullptr;
    ui::View *m_zoomView = nullptr;

    int m_viewmode = 0;
    double m_verticalPageRatio = 4.0 / 3.0;
    float m_pdfZoomScale = 1;
    float m_pageZoom = 1;
    bool m_lowMemoryMode = false;

    QList<std::shared_ptr<PDFPageScrollView>> m_visiblePages;
    QList<std::shared_ptr<PDFPageScrollView>> m_recycledPages;

    int m_firstVisiblePageIndex = 0;
    double m_fractionIntoFirstPage = 0;

    bool m_lockLayout = false;
    bool m_lockTilePages = false;
    bool m_lockScrollDelegate = false;
    bool m_inDragging = false;
    bool m_inZooming = false;
    double m_backMaxZoom = 1;
    double m_backMinZoom = 1;
};
