#pragma once
// PDFPageView: the view of one page of an open PDF book, sized to the page as displayed. It shows
// the page picture from three stacked sources (a picture carried over from the view it replaces,
// its own page bitmap rendered once at screen resolution, and above zoom 1 a tiled view that stays
// sharp), keeps the page's notes and the current selection and has its selection view draw them,
// converts positions, and answers which note lies under a point. The reader owns the gestures and
// calls in; the page view never decides what a touch means.
//
// Subviews, bottom to top. Normal mode: thumbImageView, backImageView, cgpdfTiledView (hidden at
// zoom 1 or less), selView (hidden while there is nothing to draw), containerView (hidden),
// highlightsView. When the reader draws the book into a PDF file (its synchronous mode):
// cgpdfView, selView (shown), containerView, highlightsView. Above them all, the frame of the note
// open in the drawing editor (focusNoteView) when this page holds a piece of it.
//
// Notes are handed to the hit test in the page's order with focused notes first, so a tie between
// equal scores always goes to the same note.
//
// Thread contract: main thread only. The page bitmap renders on the reader's queue and arrives
// through a weak guard: a view that is gone never receives it.
#include "pdf/view/PageLink.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"
#include "reader/NoteHitTest.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFSelViewDelegate.h"
#include "reader/PageTile.h"
#include "reader/PageTileRequests.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class BookViewController;
class CGPdfTiledView;
class CGPdfView;
class CvBookNote;
class PDFSelView;
class PdfModel;
class PdfObjCAPI;

namespace pdfkit {
class PdfDocument;
}
namespace ui {
class ImageView;
}

class PDFPageView : public ui::View, public PDFSelViewDelegate, public PageTileRequests
{
    // Places tile layers and makes the highlight layer (m_userLayer).
    friend class PageTileLayers;

public:
    using NoteList = QList<std::shared_ptr<CvBookNote>>;

    // Page (1-based), the engine handle of the open document (a use count is held while the view
    // lives), the page size as displayed, and the reader (not owned). Queues the page bitmap, or
    // in synchronous mode opens the page for the plain page view.
    PDFPageView(qint64 pageNo, PdfModel *pdfView, const QSizeF &size,
        const std::shared_ptr<BookViewController> &bookViewController);
    ~PDFPageView() override;

    qint64 pageNo() const { return m_pageNo; }
    PdfModel *pdfViewHandle() const { return m_pdfViewHandle; }
    BookViewController *bookViewController() const;

    // ---- Page pictures -------------------------------------------------------------------
    // The bitmap of backImageView, else the carried-over picture, else a null image.
    ui::Image cachedImage() const;
    // Shows a picture carried over from another view of this page until the bitmap arrives.
    void setCachedImage(const ui::Image &image);
    // The render callback: {"param": the image view to fill, "image": QImage}. The bitmap for
    // backImageView hides the carried-over picture.
    void setPageImage(const QVariantMap &result);
    // Drops the carried-over picture (memory warnings).
    void freeThumbImage();
    float currZoom() const { return m_currZoom; }
    // The tiled view shows exactly above zoom 1.
    void setCurrZoom(float zoom);
    void refreshCGTiles();

    // ---- Notes and selection ---------------------------------------------------------------
    const SelectionPieces &selList() const { return m_selList; }
    void setSelList(const SelectionPieces &list);
    // Redraws only `rect` (page view coordinates) when given, else the whole selection view.
    void setSelList(const SelectionPieces &list, const QRectF &rect);
    bool selTextMode() const { return m_selTextMode; }
    void setSelTextMode(bool textMode) { m_selTextMode = textMode; }
    bool selTempMode() const { return m_selTempMode; }
    void setSelTempMode(bool tempMode) { m_selTempMode = tempMode; }
    const NoteList &bookNotes() const { return m_bookNotes; }
    void setBookNotes(const NoteList &notes) { m_bookNotes = notes; }
    // Drops deleted notes (no noteid) from bookNotes.
    void refreshBookNotes();
    // Recomputes the notes' selection lists and redraws; hides the selection view when there is
    // no selection, note or search hit on the page.
    void refreshUserLayer();

    // Draws the page's marks: notes (focused on top), the focused note's handles, the selection,
    // search hits. `layerBounds` are the selection view's bounds (100 points beyond the page).
    void drawSelLayer(QPainter &context, const QRectF &layerBounds) override;
    void drawSelList(QPainter &context, const SelectionPieces &list, const QColor &penColor,
        const QColor &fillColor, int type, bool texSelMode, bool drawStartEnd, bool readOnly,
        bool startEndOnly = false);

    // ---- Selection lists and pictures of notes (forwards) -----------------------------------
    void calcSelList(CvBookNote &note);
    static bool isOverText(PdfObjCAPI &api, qint64 pageNo, double x, double y);
    static NoteSelectionList::Picture copyPDFImage(const SelectionPieces &selLst, PdfObjCAPI &api,
        const QVariantList &highlights, SelectionPieces &newLst, PdfModel *pdf, pdfkit::PdfDocument *doc);
    static NoteSelectionList::Picture printPDFToImage(
        pdfkit::PdfDocument *doc, qint64 pageNo, const QRectF &rect, const QPolygonF &path, PdfModel *pdf);

    // ---- Hit tests (page coordinates unless said) -----------------------------------------
    std::shared_ptr<CvBookNote> hitNote(const QPointF &point, bool forceRect);
    std::shared_ptr<CvBookNote> hitNoteWithRect(const QRectF &rect, bool forceRect);
    // View coordinates in and out; a null note works on the current selection.
    QPointF getSelectionDragPoint(const QPointF &point, const CvBookNote *note);
    // The picture of the list's area on this page, on the page colour, and where it lies in the view.
    struct SelectionPreview
    {
        QImage image;
        QRectF rect;
    };
    SelectionPreview previewSelection(const SelectionPieces &list, bool textSelMode);

    // ---- Coordinates of this page ---------------------------------------------------------
    QPointF cvtToView(const QPointF &point) const;
    QPointF viewToCvt(const QPointF &point) const;
    QRectF cvtRectToView(const QRectF &rect) const;
    QRectF viewRectToCvt(const QRectF &rect) const;
    QRectF mediaRect() const;

    // ---- Views ---------------------------------------------------------------------------
    ui::View *containerView() const { return m_containerView.get(); }
    ui::View *highlightsView() const { return m_highlightsView.get(); }
    CGPdfView *cgpdfView() const { return m_cgpdfView.get(); }
    CGPdfTiledView *cgpdfTiledView() const { return m_cgpdfTiledView.get(); }
    PDFSelView *selView() const { return m_selView.get(); }
    ui::ImageView *backImageView() const { return m_backImageView.get(); }
    ui::ImageView *thumbImageView() const { return m_thumbImageView.get(); }
    // A descendant that gets hit tests first (a drawing being moved).
    ui::View *hitView() const;
    void setHitView(const ui::ViewPtr &view) { m_hitView = view; }
    ui::View *focusNoteView() const { return m_focusNoteView.get(); }
    void setFocusNoteView(const ui::ViewPtr &view) { m_focusNoteView = view; }

    // ---- Drawings over the page -------------------------------------------------------------
    // Rebuilds the drawings' image views in highlightsView and the frame of the note open in the
    // reader's drawing editor. A drawing item ("pdf_page", "pdf_rect", "paint", "size") shows when
    // it has a non-empty "pdf_rect" and its "pdf_page" is this page or missing; items of a note's
    // `highlights` listed in highlightsHide stay hidden, its "PaintNote" comments always show.
    // With the pencil tool (highlight mode above 3) the drawings, and the selection view unless
    // the tile container shows, are half transparent. Pictures load on the reader's queue (at
    // once in its synchronous mode) and arrive through didLoadPaint2.
    void refreshPaintViews();
    // The media load's result: {"param": the image view (void *), "data": QImage}. Only an image
    // view still in highlightsView takes the picture; anything else is dropped.
    void didLoadPaint2(const QVariantMap &result);

    // ---- Page state read and written by the reader ------------------------------------------
    // Drawing items the drawing editor shows itself, compared by equality; empty: none hidden.
    // Takes effect at the next refreshPaintViews.
    const QVariantList &highlightsHide() const { return m_highlightsHide; }
    void setHighlightsHide(const QVariantList &items) { m_highlightsHide = items; }
    const QList<PageLink> &pdfLinks() const { return m_pdfLinks; }
    void setPdfLinks(const QList<PageLink> &links) { m_pdfLinks = links; }
    qint64 annotCount() const { return m_annotCount; }
    // Set on the main thread when the view leaves its superview or dies; read by the link scan on
    // the background task thread, which then stops.
    bool linkGenDisabled() const { return m_linkGenDisabled->load(); }
    const QImage &blurImage() const { return m_blurImage; }
    void setBlurImage(const QImage &image) { m_blurImage = image; }

    // ---- Blur cover of the cover-and-reveal mode (PDFPageViewBlur.cpp) -----------------------
    // Reveals the whole area of a note (a double tap); a note without noteid reveals nothing.
    void clearNoteOnBlurImage(CvBookNote &note);
    // Reveals a stroke through `points` (page view coordinates) of `width` with round ends (a
    // scratch) and redraws only the area it damaged.
    void clearPathOnBlurImage(const QList<QPointF> &points, double width);
    // The highlight layer of the engine tile mode; null until that mode places its first tile.
    ui::Layer *userLayer() const { return m_userLayer.get(); }

    // ---- Links of the page (read 0.5 s after construction in normal mode) ---------------------
    // The first entry of pdfLinks whose rectangle holds the point (page view coordinates); none
    // when none does.
    std::optional<PageLink> goPdfLink(const QPointF &point) const;

    // ---- Engine tile mode (PageTileLayers); the reader keeps the container hidden -------------
    // The page scroll view's poll: asks for the visible tiles at `scale` and answers true while
    // one of them is not final yet; false at once while the container is hidden.
    bool refresh(double scale, const QRectF &visible) override;
    // Places the tiles of `rect` at `scale`, dropping those no longer needed.
    void draw(const QRectF &rect, double scale) override;
    // Places the engine's bitmap of one tile; true when it is final.
    bool refreshSubLayerAtTile(const PageTile &tile, double scale);

    // ---- Magnifier: called during long presses and pans; nothing is ever shown. ------------
    void startMagnify(const QPointF &) { }
    void endMagnify() { }
    void updateMagnifyingGlassAtPoint(const QPointF &, bool) { }
    void waitingOver() { }
    void removeMagnifyingGlass() { }

    // ---- View ----------------------------------------------------------------------------
    // Only hitView (when it is a descendant) may answer a descendant; otherwise the page view
    // itself inside its bounds, nothing outside (not even in the selection view's margin).
    ui::View *hitTest(const QPointF &point, const ui::Event *event) override;
    // Hands the click to the reader as rightClickAtPoint with the point in this view.
    bool rightMouseDown(ui::Event &event) override;
    // Stops the link scan, drops the tile layers and the highlight layer.
    void removeFromSuperview() override;

private:
    void buildNormalMode(const QSizeF &size, BookViewController *reader);
    void buildSyncMode(const QSizeF &size, BookViewController &reader);
    std::shared_ptr<PDFSelView> makeSelView(const QSizeF &size, bool shown, bool multiply);
    void requestPageImage(const QSizeF &size, BookViewController &reader);
    // The page's link scan.
    void scheduleLinkScan();
    // Main thread, after the scan: stores the list and hands the document to the reader when it
    // is still the reader's file and the reader holds none.
    void linkScanFinished(std::shared_ptr<pdfkit::PdfDocument> doc, const QUrl &url,
        const QList<PageLink> &links, qint64 annotCount);
    // Blur cover (PDFPageViewBlur.cpp): made from the page bitmap on the background task thread,
    // drawn under the highlights inside the notes' areas.
    void startBlurCover(const QImage &picture);
    void drawBlurCover(QPainter &context);
    QColor blurPageColour() const;
    // Redraws the marks: the selection view (shown, or hidden when `hideWhenEmpty` holds), or the
    // engine tile mode's highlight layer while the tile container shows.
    void redrawMarks(bool nothingToDraw, const QRectF *rect);
    // What the hit test is lent: the notes in page order with focused notes first (its tie
    // order), the current selection, and what calcSelList needs of the reader.
    NoteHitTest::Page hitTestPage() const;
    NoteSelectionList::Context selectionContext() const;
    bool blurCoverShown() const;
    // refreshPaintViews' parts: the frame around the edited note's first piece on this page, and
    // one drawing item's image view with its picture load.
    void frameEditedNote(CvBookNote &note);
    void addPaintView(const QVariantMap &item, qreal alpha, BookViewController *reader);

    qint64 m_pageNo;
    PdfModel *m_pdfViewHandle;
    std::weak_ptr<BookViewController> m_reader;
    ui::LayerPtr m_userLayer;
    SelectionPieces m_selList;
    NoteList m_bookNotes;
    qint64 m_annotCount = 0;
    // Shared with a running link scan, which may outlive the view.
    std::shared_ptr<std::atomic<bool>> m_linkGenDisabled = std::make_shared<std::atomic<bool>>(false);
    bool m_selTextMode = false;
    bool m_selTempMode = false;
    float m_currZoom = 1;
    QVariantList m_highlightsHide;
    QList<PageLink> m_pdfLinks;
    QImage m_blurImage;
    std::weak_ptr<ui::View> m_hitView;
    ui::ViewPtr m_containerView;
    ui::ViewPtr m_highlightsView;
    std::shared_ptr<CGPdfView> m_cgpdfView;
    std::shared_ptr<CGPdfTiledView> m_cgpdfTiledView;
    std::shared_ptr<PDFSelView> m_selView;
    std::shared_ptr<ui::ImageView> m_backImageView;
    std::shared_ptr<ui::ImageView> m_thumbImageView;
    ui::ViewPtr m_focusNoteView;
    // Dies with the view: the render callback checks it before touching the view.
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
