/*
 * Shows one PDF page as a stack of views: the page bitmap, a tiled view for zooms above 1, the
 * selection overlay and the pictures drawn on notes. The constructor builds one of two stacks,
 * normal or sync, so code further down must expect the views of the other stack to be null.
 * Renders, note pictures and the link scan finish later and come back through a weak alive token,
 * which is tested before the view is touched. Notes and selections are held in page coordinates
 * and converted with the current bounds when drawn or hit. A hidden container view means that
 * marks go to the selection overlay; a visible one means that they go to the user layer.
 */
#include "reader/PDFPageView.h"
#include "reader/PDFPageViewStyle.h"
#include "reader/ReaderDocument.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/media/MediaQueryOperation.h"
#include "base/views/CGPdfTiledView.h"
#include "base/views/FlatUIKit.h"
#include "drawing/HighlightViewController.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/CvBookNote.h"
#include "pdf/view/PageCoords.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/CGPdfView.h"
#include "reader/PDFRenderOperation.h"
#include "reader/PDFSelView.h"
#include "reader/PageLinkScan.h"
#include "reader/PageTileLayers.h"
#include "reader/ReaderNotifications.h"
#include "reader/SearchHighlightSource.h"
#include "reader/SelectionDrawing.h"

#include <QPainter>

#include <algorithm>

namespace {

const PDFPageViewStyle kStyle;

// These three keys are read from a note's user data; a missing key reads as an empty list or as
// false.
const QString kSelLst = QStringLiteral("selLst");
const QString kTexSelMode = QStringLiteral("texSelMode");
const QString kIsFocus = QStringLiteral("isFocus");
// Keys of the result maps handed back by the loads. The param entry returns the image view address
// given to the operation, which is how a result finds its view.
const QString kImage = QStringLiteral("image");
const QString kParam = QStringLiteral("param");
const QString kGray = QStringLiteral("Gray");
const QString kData = QStringLiteral("data");
// Keys of one picture item of a note, read by addPaintView.
const QString kPdfPage = QStringLiteral("pdf_page");
const QString kPdfRect = QStringLiteral("pdf_rect");
const QString kPaint = QStringLiteral("paint");
const QString kSize = QStringLiteral("size");
const QString kType = QStringLiteral("type");
const QString kPaintNote = QStringLiteral("PaintNote");

// Highlight modes above this are the drawing pens.
constexpr qint64 kLastSelectionTool = 3;

constexpr ui::AutoresizingMask kFlexibleSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;

// Falls back to 1 without application services or when the reported scale is not positive, so
// pixel sizes computed from it never collapse to zero or turn negative.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

// Without an engine handle the result is an empty rectangle at the origin; a caller that divides
// by its size has to test for that first.
QRectF pageBox(PdfModel *pdf, qint64 pageNo)
{
    double x = 0, y = 0, w = 0, h = 0;
    if (pdf)
        PdfViewGetPageMediabox(pdf, int(pageNo), &x, &y, &w, &h);
    return QRectF(x, y, w, h);
}

bool isFocused(const CvBookNote &note)
{
    return note.userData().value(kIsFocus).toBool();
}

} // namespace

// The mode is chosen once, here, from the reader's sync flag; without a reader the normal stack is
// built. The order of the addSubview calls is the stacking order: the mode's views at the bottom,
// then the container, then the note pictures on top.
PDFPageView::PDFPageView(qint64 pageNo, PdfModel *pdfView, const QSizeF &size,
    const std::shared_ptr<BookViewController> &bookViewController)
    : ui::View(QRectF(QPointF(), size))
    , m_pageNo(pageNo)
    , m_pdfViewHandle(pdfView)
    , m_reader(bookViewController)
{
    // Paired with the release in the destructor, so the engine handle stays valid for as long as
    // the view uses it.
    if (m_pdfViewHandle)
        PdfViewRetain(m_pdfViewHandle);
    setClipsToBounds(false);
    setOpaque(false);
    m_containerView = std::make_shared<ui::View>(QRectF(QPointF(), size));
    m_containerView->setAutoresizingMask(kFlexibleSize);
    // This flag is also read as state: redrawMarks and refreshPaintViews look at it to decide
    // whether the selection overlay or the user layer is in charge.
    m_containerView->setHidden(true);
    if (bookViewController && bookViewController->syncmode())
        buildSyncMode(size, *bookViewController);
    else
        buildNormalMode(size, bookViewController.get());
    addSubview(m_containerView);
    m_highlightsView = std::make_shared<ui::View>(QRectF(QPointF(), size));
    m_highlightsView->setAutoresizingMask(kFlexibleSize);
    m_highlightsView->setClipsToBounds(false);
    addSubview(m_highlightsView);
}

PDFPageView::~PDFPageView()
{
    // The flag is shared with the scan's blocks, so a background scan can still read it after the
    // view is gone, and stops early.
    m_linkGenDisabled->store(true);
    if (m_pdfViewHandle)
        PdfViewRelease(m_pdfViewHandle);
}

BookViewController *PDFPageView::bookViewController() const
{
    // The lock is dropped before returning, so the pointer is good only while someone else owns
    // the reader. Methods here that use the reader over several steps hold their own lock instead.
    return m_reader.lock().get();
}

// Stacks, from the bottom up, the thumbnail, the page bitmap, the tiled view and the selection
// overlay. The bitmap arrives later from the reader's queue; the tiled view stays hidden until
// setCurrZoom gets a zoom above 1.
void PDFPageView::buildNormalMode(const QSizeF &size, BookViewController *reader)
{
    // Can be started before the views exist because the first step of the scan is delayed by half
    // a second.
    scheduleLinkScan();
    const QRectF frame(QPointF(), size);
    for (auto *view : { &m_thumbImageView, &m_backImageView }) {
        *view = std::make_shared<ui::ImageView>(frame);
        (*view)->setAutoresizingMask(kFlexibleSize);
        (*view)->setContentMode(ui::ContentMode::ScaleAspectFill);
        (*view)->setClipsToBounds(true);
        addSubview(*view);
    }

    // The tiled view draws the page box into bounds of the page box's size, scaled to the page as
    // displayed, so its tiles follow page units at every zoom.
    QRectF box = pageBox(m_pdfViewHandle, m_pageNo);
    // The scale below divides by the box size, so an empty box is replaced by the frame, which
    // gives a scale of 1.
    if (box.isEmpty())
        box = frame;
    m_cgpdfTiledView = std::make_shared<CGPdfTiledView>(frame);
    m_cgpdfTiledView->setAutoresizingMask(kFlexibleSize);
    m_cgpdfTiledView->setContentMode(ui::ContentMode::Redraw);
    m_cgpdfTiledView->setBackgroundColor(Qt::transparent);
    m_cgpdfTiledView->setMediaRect(box);
    if (reader)
        m_cgpdfTiledView->setPdfURL(reader->document().url());
    m_cgpdfTiledView->setPageNo(m_pageNo);
    m_cgpdfTiledView->setBounds(QRectF(QPointF(), box.size()));
    // For example, a page box of 600 by 800 shown at 900 by 1200 keeps bounds of 600 by 800 and
    // gets a scale of 1.5 both ways.
    m_cgpdfTiledView->setTransform(
        QTransform::fromScale(size.width() / box.width(), size.height() / box.height()));
    // Bounds and transform both act about the centre, so pinning it to the middle of the frame
    // makes the scaled view cover the page exactly.
    m_cgpdfTiledView->setCenter(frame.center());
    m_cgpdfTiledView->setHidden(true);
    addSubview(m_cgpdfTiledView);

    // Multiply blending is left out in the gray theme and in blur mode.
    const bool multiply = InterfaceTheme::currentTheme() != kGray && !(reader && reader->blurMode());
    m_selView = makeSelView(size, false, multiply);
    addSubview(m_selView);
    if (reader)
        requestPageImage(size, *reader);
}

// Builds the page without a queue: the file is opened here and handed to a view that draws the
// page itself. There is no bitmap, thumbnail or tiled view in this mode, so cachedImage returns a
// null image and setCurrZoom only stores the zoom. The selection overlay is visible from the
// start.
void PDFPageView::buildSyncMode(const QSizeF &size, BookViewController &reader)
{
    m_cgpdfView = std::make_shared<CGPdfView>(QRectF(QPointF(), size));
    m_cgpdfView->setAutoresizingMask(kFlexibleSize);
    m_cgpdfView->setPage(int(m_pageNo));
    m_cgpdfView->setMediaRect(pageBox(m_pdfViewHandle, m_pageNo));
    const QUrl url = reader.document().url();
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        std::shared_ptr<pdfkit::PdfDocument> doc = pdfkit::PdfDocument::open(path);
        if (doc && doc->isLocked() && AppServices::current())
            doc->unlock(AppServices::current()->passwordForFile(path).toUtf8());
        m_cgpdfView->setPdf(std::move(doc));
    }
    addSubview(m_cgpdfView);
    m_selView = makeSelView(size, true, InterfaceTheme::currentTheme() != kGray);
    addSubview(m_selView);
}

// The overlay is larger than the page by the margin on each side, leaving room for marks that
// stick out over the edge. With a margin of 10, a page of 600 by 800 gets an overlay of 620 by 820
// at (-10, -10). Drawing and partial redraws must therefore shift by the same margin.
std::shared_ptr<PDFSelView> PDFPageView::makeSelView(const QSizeF &size, bool shown, bool multiply)
{
    auto sel = std::make_shared<PDFSelView>(QRectF(-kStyle.selectionMargin, -kStyle.selectionMargin,
        size.width() + 2 * kStyle.selectionMargin, size.height() + 2 * kStyle.selectionMargin));
    sel->setOpaque(false);
    sel->setAutoresizingMask(kFlexibleSize);
    sel->setBackgroundColor(Qt::transparent);
    sel->setDelegate(this);
    sel->setHidden(!shown);
    if (multiply)
        sel->layer()->setCompositingFilter(ui::Layer::CompositingFilter::Multiply);
    return sel;
}

// Queues a render of the page at screen resolution: a page of 600 by 800 points on a screen of
// scale 2 is asked for at 1200 by 1600 pixels. With a shared render document the operation gets
// that document and its page, otherwise only the URL.
void PDFPageView::requestPageImage(const QSizeF &size, BookViewController &reader)
{
    const double scale = screenScale();
    const QSizeF pixels(scale * size.width(), scale * size.height());
    // A page already rendered from the shared document makes the reader swap that document first.
    // The document is fetched only after this, so the operation gets the one in force after the
    // swap.
    if (reader.document().renderDocument() && reader.document().renderPageSet().contains(m_pageNo))
        reader.document().swapRenderDocument();
    std::weak_ptr<const int> alive = m_alive;
    PDFPageView *self = this;
    // The weak token is tested before self is used, because the render can finish after the page
    // view has been destroyed.
    PDFRenderOperation::Target target = [alive, self](const QVariantMap &result) {
        if (!alive.expired())
            self->setPageImage(result);
    };
    // Only an identity tag: setPageImage compares the address with its current image views and
    // never dereferences it.
    const QVariant param = QVariant::fromValue(static_cast<void *>(m_backImageView.get()));
    std::shared_ptr<PDFRenderOperation> operation;
    if (const auto &doc = reader.document().renderDocument()) {
        std::shared_ptr<const pdfkit::PdfPage> page = doc->page(int(m_pageNo));
        reader.document().renderPageSet().insert(m_pageNo);
        operation = std::make_shared<PDFRenderOperation>(
            doc, std::move(page), pixels, reader.document().cropRect(), std::move(target), param);
    } else {
        operation = std::make_shared<PDFRenderOperation>(reader.document().url(), m_pageNo, pixels,
            reader.document().cropRect(), std::move(target), param);
    }
    reader.queue()->addOperation(operation);
}

// ---- Page pictures ---------------------------------------------------------------------------

ui::Image PDFPageView::cachedImage() const
{
    // The bitmap wins over the thumbnail. If neither holds a picture, or the views do not exist,
    // the caller gets a null image.
    if (m_backImageView && !m_backImageView->image().isNull())
        return m_backImageView->image();
    if (m_thumbImageView && !m_thumbImageView->image().isNull())
        return m_thumbImageView->image();
    return {};
}

// Fills both image views, so a new page view has something to show until its own render replaces
// the bitmap.
void PDFPageView::setCachedImage(const ui::Image &image)
{
    if (m_thumbImageView)
        m_thumbImageView->setImage(image);
    if (m_backImageView)
        m_backImageView->setImage(image);
}

// Delivers a finished render to the image view whose address it carries. A result without that
// entry, or for a view that has since been freed, is dropped.
void PDFPageView::setPageImage(const QVariantMap &result)
{
    if (!result.contains(kParam))
        return;
    void *param = result.value(kParam).value<void *>();
    ui::ImageView *target = nullptr;
    if (m_backImageView && param == m_backImageView.get())
        target = m_backImageView.get();
    else if (m_thumbImageView && param == m_thumbImageView.get())
        target = m_thumbImageView.get();
    if (!target)
        return;
    const QImage image = result.value(kImage).value<QImage>();
    if (target == m_backImageView.get()) {
        // The thumbnail lies under the bitmap and is no longer needed once the page's own picture
        // is in.
        if (m_thumbImageView)
            m_thumbImageView->setHidden(true);
        if (blurCoverShown())
            startBlurCover(image);
    }
    // The scale makes the picture as wide in points as the page: 1200 pixels on a page 600 wide
    // give 2. A null picture or a page without width uses 1, which avoids a division by zero.
    const double scale = bounds().width() > 0 && !image.isNull() ? image.width() / bounds().width() : 1;
    target->setImage(ui::Image(image, scale > 0 ? scale : 1));
}

// Resetting the pointer also makes setPageImage ignore a result still on its way to the thumbnail.
// A second call does nothing.
void PDFPageView::freeThumbImage()
{
    if (!m_thumbImageView)
        return;
    m_thumbImageView->removeFromSuperview();
    m_thumbImageView.reset();
}

void PDFPageView::setCurrZoom(float zoom)
{
    m_currZoom = zoom;
    if (!m_cgpdfTiledView)
        return;
    // At zoom 1 and below the bitmap is enough, so the tiles appear only above it. At zoom 3, with
    // a page box scaled by 1.5 onto the page, the tiles are drawn for a scale of 4.5.
    m_cgpdfTiledView->setHidden(!(zoom > 1));
    // Its tiles must be drawn at the level of detail of the zoom on screen, or the zoomed page is
    // no sharper than the page bitmap; its own transform maps the page box onto the page as shown.
    m_cgpdfTiledView->setZoomScale(zoom * m_cgpdfTiledView->transform().m11());
}

void PDFPageView::refreshCGTiles()
{
    if (m_cgpdfTiledView)
        m_cgpdfTiledView->setNeedsDisplay();
}

// ---- Notes and selection ---------------------------------------------------------------------

void PDFPageView::setSelList(const SelectionPieces &list)
{
    m_selList = list;
    redrawMarks(list.isEmpty() && m_bookNotes.isEmpty(), nullptr);
}

void PDFPageView::setSelList(const SelectionPieces &list, const QRectF &rect)
{
    // The rectangle is in page view coordinates and limits the redraw to that area; redrawMarks
    // moves it into the overlay's coordinates.
    m_selList = list;
    redrawMarks(list.isEmpty() && m_bookNotes.isEmpty(), &rect);
}

// Drops null notes and notes whose id is empty. Drawing and the note pictures dereference the
// entries without a test, so they call this first.
void PDFPageView::refreshBookNotes()
{
    // Runs from the end so that a removal does not shift entries still to be visited.
    for (qsizetype i = m_bookNotes.size() - 1; i >= 0; --i)
        if (!m_bookNotes[i] || m_bookNotes[i]->noteid().isEmpty())
            m_bookNotes.removeAt(i);
}

// Brings the selection lists of the notes up to date, then redraws. Search hits count here as
// something to draw, so the overlay stays visible for a page that has hits but neither notes nor a
// selection.
void PDFPageView::refreshUserLayer()
{
    refreshBookNotes();
    for (const auto &note : std::as_const(m_bookNotes))
        calcSelList(*note);
    const SearchHighlightSource *search = SearchHighlightSource::current();
    const bool noHits = !search || search->getSearchHighlights(m_pageNo).isEmpty();
    redrawMarks(m_selList.isEmpty() && m_bookNotes.isEmpty() && noHits, nullptr);
}

// Sends a redraw to whichever surface holds the marks. With the container visible that is the user
// layer, and the overlay is left alone. Otherwise the overlay is hidden when there is nothing to
// draw, or shown and redrawn, in full when rect is null.
void PDFPageView::redrawMarks(bool nothingToDraw, const QRectF *rect)
{
    if (!m_containerView->isHidden()) {
        if (m_userLayer)
            m_userLayer->setNeedsDisplay();
        return;
    }
    if (!m_selView)
        return;
    if (nothingToDraw) {
        m_selView->setHidden(true);
        return;
    }
    m_selView->setHidden(false);
    // The overlay starts one margin above and to the left of the page: with a margin of 10, a
    // point at (5, 5) on the page is at (15, 15) in the overlay.
    if (rect)
        m_selView->setNeedsDisplayInRect(rect->translated(kStyle.selectionMargin, kStyle.selectionMargin));
    else
        m_selView->setNeedsDisplay();
}

bool PDFPageView::blurCoverShown() const
{
    const auto reader = m_reader.lock();
    return reader && reader->blurMode() && !reader->syncmode();
}

// Paints the marks from the bottom up: blur cover, unfocused notes, focused notes, the handles of
// the focused note, the current selection and last the search hits. Changing this order changes
// what covers what.
void PDFPageView::drawSelLayer(QPainter &context, const QRectF &)
{
    refreshBookNotes();
    ui::GraphicsContext::Scope scope(&context);
    context.save();
    // From here on the origin is the page's top left corner, so converted page coordinates can be
    // used directly.
    context.translate(kStyle.selectionMargin, kStyle.selectionMargin);
    const auto reader = m_reader.lock();
    const PDFSelViewStyle &style = PDFSelViewStyle::standard();
    const SelectionDrawing::Page page { m_pageNo, bounds().size(), m_pdfViewHandle,
        reader ? reader->highlightMode() : 0 };

    // Unfocused notes first, so the focused note lies on top.
    NoteList ordered = m_bookNotes;
    // The sort is stable, so notes of equal focus keep their order in the list and overlaps do not
    // flip between redraws.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const auto &a, const auto &b) { return !isFocused(*a) && isFocused(*b); });
    if (blurCoverShown())
        drawBlurCover(context);
    const double fillAlpha = reader && reader->blurMode() ? style.blurNoteFillAlpha : style.noteFillAlpha;
    // Remembers the focused note for the second pass after the loop. If several notes are focused,
    // the last one drawn is kept.
    struct
    {
        SelectionPieces list;
        SelectionDrawing::Colours colours;
        bool textMode = false;
        bool readOnly = false;
        bool met = false;
    } focus;
    for (const auto &note : std::as_const(ordered)) {
        // Must come before the user data is read, because data is a copy and would miss a list
        // written afterwards.
        calcSelList(*note);
        const QVariantMap data = note->userData();
        const SelectionPieces list = SelectionPiece::fromList(data.value(kSelLst).toList());
        const bool focused = data.value(kIsFocus).toBool();
        const bool textMode = data.value(kTexSelMode).toBool();
        const SelectionDrawing::Colours colours
            = SelectionDrawing::noteColours(*note, textMode, fillAlpha, style);
        // Editability is asked only for a focused note; without a reader the note is drawn as
        // editable.
        const bool readOnly = focused && reader && !reader->isNoteEditable(note.get());
        SelectionDrawing::drawSelList(context, list, colours.pen, colours.fill, focused ? 2 : 1, textMode,
            false, readOnly, false, page, style);
        if (focused)
            focus = { list, colours, textMode, readOnly, true };
    }
    // The focused note's handles above every highlight.
    if (focus.met)
        SelectionDrawing::drawSelList(context, focus.list, focus.colours.pen, focus.colours.fill, 2,
            focus.textMode, true, focus.readOnly, true, page, style);

    const SelectionDrawing::Colours selection
        = SelectionDrawing::selectionColours(m_selTextMode, m_selTempMode, style);
    // A temporary selection is drawn without its start and end handles.
    SelectionDrawing::drawSelList(context, m_selList, selection.pen, selection.fill, 2, m_selTextMode,
        !m_selTempMode, false, false, page, style);

    if (const SearchHighlightSource *search = SearchHighlightSource::current()) {
        // Hits are stored in page coordinates and are converted at each redraw, so they follow the
        // current size of the page view.
        for (const SearchHit &hit : search->getSearchHighlights(m_pageNo))
            context.fillRect(cvtRectToView(hit.rect), style.searchHit);
    }
    context.restore();
}

void PDFPageView::drawSelList(QPainter &context, const SelectionPieces &list, const QColor &penColor,
    const QColor &fillColor, int type, bool texSelMode, bool drawStartEnd, bool readOnly, bool startEndOnly)
{
    // The lock keeps the reader alive while its highlight mode is read; without a reader mode 0 is
    // used.
    const auto reader = m_reader.lock();
    const SelectionDrawing::Page page { m_pageNo, bounds().size(), m_pdfViewHandle,
        reader ? reader->highlightMode() : 0 };
    SelectionDrawing::drawSelList(
        context, list, penColor, fillColor, type, texSelMode, drawStartEnd, readOnly, startEndOnly, page);
}

// ---- Drawings over the page -------------------------------------------------------------------

void PDFPageView::refreshPaintViews()
{
    refreshBookNotes();
    // A copy of the list, since removing a view changes the container's own list. Only image views
    // are taken out; other views placed there stay.
    const QList<ui::ViewPtr> placed = m_highlightsView->subviews();
    for (const ui::ViewPtr &view : placed)
        if (dynamic_cast<ui::ImageView *>(view.get()))
            view->removeFromSuperview();
    // The focus frame is a child of the page view itself, not of the highlights view, so the loop
    // above does not reach it.
    if (m_focusNoteView) {
        m_focusNoteView->removeFromSuperview();
        m_focusNoteView.reset();
    }

    const auto reader = m_reader.lock();
    // Pictures and overlay take the pencil alpha while a drawing pen is active: mode 4 uses it,
    // mode 3 leaves them fully opaque.
    const qreal alpha = reader && reader->highlightMode() > kLastSelectionTool ? kStyle.pencilAlpha : 1.0;
    if (m_containerView->isHidden() && m_selView)
        m_selView->setAlpha(alpha);
    const HighlightViewController *editor = reader ? reader->highlightViewController().get() : nullptr;
    // Used for its address alone, to recognise the edited note in the loop below.
    const CvBookNote *edited = editor ? editor->note().get() : nullptr;

    // Iterating over a copy keeps the loop and its notes valid if the member list changes while
    // pictures are being loaded.
    const NoteList notes = m_bookNotes;
    for (const auto &note : notes) {
        if (edited && note.get() == edited)
            frameEditedNote(*note);
        for (const QVariant &item : note->highlights())
            if (!m_highlightsHide.contains(item))
                addPaintView(item.toMap(), alpha, reader.get());
        // Of a note's comments only those of the paint type carry a picture. The hide list applies
        // to the highlights above, not to these.
        for (const QVariant &comment : note->notes()) {
            const QVariantMap item = comment.toMap();
            if (item.value(kType).toString() == kPaintNote)
                addPaintView(item, alpha, reader.get());
        }
    }
}

// Puts a tinted frame around the first piece of the note that lies on this page; later pieces get
// none, and a note with no piece here gets no frame.
void PDFPageView::frameEditedNote(CvBookNote &note)
{
    calcSelList(note);
    for (const SelectionPiece &piece : SelectionPiece::fromList(note.userData().value(kSelLst).toList())) {
        if (piece.pageNo != m_pageNo)
            continue;
        m_focusNoteView = std::make_shared<ui::View>(cvtRectToView(piece.rect));
        m_focusNoteView->setOpaque(false);
        m_focusNoteView->layer()->setBorderWidth(kStyle.focusFrameWidth);
        m_focusNoteView->layer()->setBorderColor(toQColor(InterfaceTheme::defaultTintColor()));
        addSubview(m_focusNoteView);
        return;
    }
}

// Places an image view for one picture item and starts loading its picture. The view is there,
// empty, before the picture arrives; without a reader there is no queue and it stays empty.
void PDFPageView::addPaintView(const QVariantMap &item, qreal alpha, BookViewController *reader)
{
    const QVariant page = item.value(kPdfPage);
    // An item that names no page is taken to belong to this one; an item for another page is
    // skipped.
    if (page.isValid() && page.toLongLong() != m_pageNo)
        return;
    const QVariant rectValue = item.value(kPdfRect);
    const bool isRect = rectValue.typeId() == QMetaType::QRectF || rectValue.typeId() == QMetaType::QRect;
    // Normalizing turns a rectangle dragged backwards into a usable one: x 10 with width -4
    // becomes x 6 with width 4. Without it such an item would count as empty and be skipped.
    const QRectF rect = rectValue.toRectF().normalized();
    if (!isRect || rect.isEmpty())
        return;

    auto view = std::make_shared<ui::ImageView>(cvtRectToView(rect));
    view->setOpaque(false);
    // The picture must not take touches meant for the page.
    view->setUserInteractionEnabled(false);
    view->setAlpha(alpha);
    // Has to happen before the load starts, because didLoadPaint2 looks for its target among these
    // subviews.
    m_highlightsView->addSubview(view);
    if (!reader)
        return;

    // The load outlives neither the page view nor the image view: the result is handed on only
    // while both exist (checked on the main thread, where both die), so a freed view's address can
    // never be matched by a newer one.
    std::weak_ptr<const int> alive = m_alive;
    std::weak_ptr<ui::ImageView> target = view;
    PDFPageView *self = this;
    MediaQueryOperation::Receiver receiver = [alive, target, self](const QVariantMap &result) {
        if (!alive.expired() && !target.expired())
            self->didLoadPaint2(result);
    };
    auto operation = std::make_shared<MediaQueryOperation>(item.value(kPaint).toString(),
        item.value(kSize).toSizeF(), nullptr, std::move(receiver),
        QVariant::fromValue(static_cast<void *>(view.get())), MediaQueryOperation::Theme::Ignore);
    // In sync mode the picture is loaded within this call instead of through the reader's queue.
    if (reader->syncmode())
        operation->syncLoad();
    else
        reader->queue()->addOperation(operation);
}

// Gives a loaded picture to the subview whose address it carries. The address is only compared, so
// a view that has been removed meanwhile simply finds no match and the picture is dropped.
void PDFPageView::didLoadPaint2(const QVariantMap &result)
{
    void *param = result.value(kParam).value<void *>();
    const QImage data = result.value(kData).value<QImage>();
    if (!param || data.isNull())
        return;
    for (const ui::ViewPtr &view : m_highlightsView->subviews()) {
        if (view.get() != param)
            continue;
        if (auto *imageView = dynamic_cast<ui::ImageView *>(view.get()))
            imageView->setImage(ui::Image(data));
        return;
    }
}

// ---- Selection lists, pictures and hit tests: the page's side of NoteSelectionList and NoteHitTest

NoteSelectionList::Context PDFPageView::selectionContext() const
{
    // The document pointers are borrowed from the reader, so a context should be built for each
    // use and not kept. Without a reader only the engine handle is set.
    NoteSelectionList::Context context;
    context.pdfViewHandle = m_pdfViewHandle;
    if (const auto reader = m_reader.lock()) {
        context.pdfHandle = reader->pdfHandle();
        context.pdfDocument = reader->document().document().get();
    }
    return context;
}

NoteHitTest::Page PDFPageView::hitTestPage() const
{
    NoteHitTest::Page page;
    page.pageNo = int(m_pageNo);
    page.viewSize = bounds().size();
    page.selection = selectionContext();
    page.notes = m_bookNotes;
    // Moves focused notes to the front, the reverse of drawSelLayer, where they come last to lie
    // on top. The null test is needed because getSelectionDragPoint does not prune the list first.
    std::stable_partition(
        page.notes.begin(), page.notes.end(), [](const auto &n) { return n && isFocused(*n); });
    page.selList = m_selList;
    return page;
}

void PDFPageView::calcSelList(CvBookNote &note)
{
    NoteSelectionList::calcSelList(note, selectionContext());
}

bool PDFPageView::isOverText(PdfObjCAPI &api, qint64 pageNo, double x, double y)
{
    return NoteSelectionList::isOverText(api, int(pageNo), x, y);
}

NoteSelectionList::Picture PDFPageView::copyPDFImage(const SelectionPieces &selLst, PdfObjCAPI &api,
    const QVariantList &highlights, SelectionPieces &newLst, PdfModel *pdf, pdfkit::PdfDocument *doc)
{
    return NoteSelectionList::copyPDFImage(selLst, api, highlights, newLst, pdf, doc);
}

NoteSelectionList::Picture PDFPageView::printPDFToImage(
    pdfkit::PdfDocument *doc, qint64 pageNo, const QRectF &rect, const QPolygonF &path, PdfModel *pdf)
{
    return NoteSelectionList::printPDFToImage(doc, int(pageNo), rect, path, pdf);
}

std::shared_ptr<CvBookNote> PDFPageView::hitNote(const QPointF &point, bool forceRect)
{
    // Pruning first keeps a note that has lost its id from being hit.
    refreshBookNotes();
    return NoteHitTest::hitNote(point, forceRect, hitTestPage());
}

std::shared_ptr<CvBookNote> PDFPageView::hitNoteWithRect(const QRectF &rect, bool forceRect)
{
    refreshBookNotes();
    return NoteHitTest::hitNoteWithRect(rect, forceRect, hitTestPage());
}

QPointF PDFPageView::getSelectionDragPoint(const QPointF &point, const CvBookNote *note)
{
    return NoteHitTest::getSelectionDragPoint(point, note, hitTestPage());
}

// Cuts the selected part out of the page bitmap. It draws the pieces as a white mask, fills the
// picture with the page colour and paints the bitmap through the mask. The result comes with the
// area it covers in page view coordinates, so the caller can place it over the original spot.
PDFPageView::SelectionPreview PDFPageView::previewSelection(const SelectionPieces &list, bool textSelMode)
{
    QRectF united;
    for (const SelectionPiece &piece : list) {
        // Pieces on other pages have their own coordinates and would stretch the area wrongly.
        if (piece.pageNo == m_pageNo)
            united = united.united(piece.rect);
    }
    const QRectF area = cvtRectToView(united).adjusted(
        -kStyle.previewMargin, -kStyle.previewMargin, kStyle.previewMargin, kStyle.previewMargin);
    const double scale = screenScale();

    // The mask: white where the list's pieces lie, black elsewhere.
    QImage mask;
    {
        ui::GraphicsContext::ImageContext ctx(area.size(), true, scale);
        ctx.painter().fillRect(QRectF(QPointF(), area.size()), Qt::black);
        // Moves the area's corner to the picture's origin: for an area at (90, 190), a piece at
        // (100, 200) is drawn at (10, 10). The bitmap below is shifted the same way, so mask and
        // page line up.
        ctx.painter().translate(-area.topLeft());
        // White fill with a transparent pen and no handles, so the mask covers just the selected
        // pieces.
        drawSelList(ctx.painter(), list, Qt::transparent, Qt::white, 0, textSelMode, false, false);
        mask = ctx.image();
    }
    ui::GraphicsContext::ImageContext picture(area.size(), true, scale);
    const RgbaColor page = InterfaceTheme::defaultBookPageColor();
    picture.painter().fillRect(QRectF(QPointF(), area.size()), toQColor(page));
    const ui::Image bitmap = m_backImageView ? m_backImageView->image() : ui::Image();
    // Without a bitmap the picture is left as plain page colour.
    if (!bitmap.isNull()) {
        ui::GraphicsContext::drawClippedToMask(
            picture.painter(), QRectF(QPointF(), area.size()), mask, [&](QPainter &p) {
                p.translate(-area.topLeft());
                p.drawImage(bounds(), bitmap.qimage());
            });
    }
    return { picture.image(), area };
}

// ---- Coordinates -------------------------------------------------------------------------------

QPointF PDFPageView::cvtToView(const QPointF &point) const
{
    // Like its siblings below, this uses the current bounds, so a converted value is out of date
    // once the page view is resized and should not be stored.
    return PageCoords::cvtToView(point, int(m_pageNo), bounds().size(), m_pdfViewHandle);
}

QPointF PDFPageView::viewToCvt(const QPointF &point) const
{
    return PageCoords::viewToCvt(point, int(m_pageNo), bounds().size(), m_pdfViewHandle);
}

QRectF PDFPageView::cvtRectToView(const QRectF &rect) const
{
    return PageCoords::cvtRectToView(rect, int(m_pageNo), bounds().size(), m_pdfViewHandle);
}

QRectF PDFPageView::viewRectToCvt(const QRectF &rect) const
{
    return PageCoords::viewRectToCvt(rect, int(m_pageNo), bounds().size(), m_pdfViewHandle);
}

QRectF PDFPageView::mediaRect() const
{
    return PageCoords::mediaRect(int(m_pageNo), m_pdfViewHandle);
}

// ---- View --------------------------------------------------------------------------------------

ui::View *PDFPageView::hitView() const
{
    return m_hitView.lock().get();
}

// Offers a touch to the chosen hit view first and otherwise keeps it for the page itself. Other
// subviews are never asked, so a new subview gets no touches unless it is made the hit view.
ui::View *PDFPageView::hitTest(const QPointF &point, const ui::Event *event)
{
    if (isHidden() || alpha() < 0.01 || !isUserInteractionEnabled())
        return nullptr;
    // The hit view is held weakly and may have moved elsewhere, so it counts only while it is
    // below this view. Excluding this view itself prevents endless recursion.
    if (const ui::ViewPtr hit = m_hitView.lock(); hit && hit.get() != this && hit->isDescendantOfView(this)) {
        if (ui::View *answer = hit->hitTest(convertPointTo(point, hit.get()), event))
            return answer;
    }
    return pointInside(point, event) ? this : nullptr;
}

bool PDFPageView::rightMouseDown(ui::Event &event)
{
    if (const auto reader = m_reader.lock()) {
        reader->rightClickAtPoint(event.locationInView(this), this);
        return true;
    }
    return false;
}

// Takes down the magnifying glass, the user layer and the tile layers and stops the link scan
// before the view leaves the tree.
void PDFPageView::removeFromSuperview()
{
    removeMagnifyingGlass();
    if (m_userLayer) {
        m_userLayer->removeFromSuperlayer();
        m_userLayer.reset();
    }
    // Copied because each removal changes the layer's own list.
    const QList<ui::LayerPtr> tiles = m_containerView->layer()->sublayers();
    for (const ui::LayerPtr &tile : tiles)
        tile->removeFromSuperlayer();
    m_linkGenDisabled->store(true);
    ui::View::removeFromSuperview();
}

// ---- Links of the page -------------------------------------------------------------------------
//
// The scan: 0.5 s after construction on the main thread (a view already out of its window scans
// nothing), then on the background task thread with the reader's shared link document (or one
// opened for the scan), then back on the main thread to store the list. The background block
// touches neither the view nor the reader: it reads the document and the shared stop flag only.

namespace {

// Null while there is no store; callers then give up the scan.
AsyncTaskManager *backgroundTasks()
{
    AppStoreServices *store = AppStoreServices::current();
    return store ? store->asyncTaskManager() : nullptr;
}

// The document a scan reads when the reader had none: opened from the file and unlocked with the
// password the application remembers for it, if any.
std::shared_ptr<pdfkit::PdfDocument> openLinkDocument(const QUrl &url)
{
    // Only local files can be opened here. A null document leads to an empty list of links, not to
    // an error.
    if (!url.isLocalFile())
        return nullptr;
    const QString path = url.toLocalFile();
    std::shared_ptr<pdfkit::PdfDocument> doc = pdfkit::PdfDocument::open(path);
    if (doc && doc->isLocked() && AppServices::current()) {
        const QString password = AppServices::current()->passwordForFile(path);
        if (!password.isEmpty())
            doc->unlock(password.toUtf8());
    }
    // The document may still be locked if no password is remembered or the password does not fit.
    return doc;
}

} // namespace

void PDFPageView::scheduleLinkScan()
{
    const auto reader = m_reader.lock();
    AsyncTaskManager *tasks = backgroundTasks();
    if (!reader || !tasks)
        return;
    // A page that was already scanned with the shared document makes the reader let go of it, so
    // this scan opens a fresh one.
    if (reader->document().linkDocument() && reader->document().linkPageSet().contains(m_pageNo))
        reader->document().setLinkDocument(nullptr);
    std::shared_ptr<pdfkit::PdfDocument> kept = reader->document().linkDocument();
    const QUrl url = reader->document().url();
    const std::weak_ptr<const int> alive = m_alive;
    // The blocks own a share of the flag, so it can be read on the background thread without
    // touching the view.
    const std::shared_ptr<std::atomic<bool>> stop = m_linkGenDisabled;
    const int pageNo = int(m_pageNo);
    PDFPageView *self = this;
    tasks->performBlock(
        [alive, self, stop, kept, url, pageNo]() mutable {
            AsyncTaskManager *tasks = backgroundTasks();
            // Runs on the main thread, where the view also dies, so the token test makes the
            // window call on self valid.
            if (alive.expired() || !self->window() || stop->load() || !tasks)
                return; // the kept document is released with this block
            tasks->performBlock([alive, self, stop, kept = std::move(kept), url, pageNo]() mutable {
                std::shared_ptr<pdfkit::PdfDocument> doc = kept ? std::move(kept) : openLinkDocument(url);
                PageLinkScan::Result result;
                if (doc)
                    result = PageLinkScan::getPdfLinks(*doc, pageNo, PageLinkScan::kMaxLinks, *stop);
                // Looked up again because the store may have gone while the scan was running.
                AsyncTaskManager *tasks = backgroundTasks();
                if (!tasks)
                    return;
                // The document travels back with the result so that the reader can keep it for
                // later scans.
                tasks->performBlockOnMain([alive, self, doc = std::move(doc), url, result]() mutable {
                    if (!alive.expired())
                        self->linkScanFinished(std::move(doc), url, result.links, result.annotCount);
                });
            });
        },
        0.5);
}

// Stores the links found and offers the scan's document to the reader. It is accepted only if the
// reader still shows the same file and holds no link document; when two pages scan at once, the
// first to finish supplies it and the other's is released.
void PDFPageView::linkScanFinished(std::shared_ptr<pdfkit::PdfDocument> doc, const QUrl &url,
    const QList<PageLink> &links, qint64 annotCount)
{
    m_pdfLinks = links;
    m_annotCount = annotCount;
    const auto reader = m_reader.lock();
    if (doc && reader && reader->document().url() == url && !reader->document().linkDocument()) {
        reader->document().setLinkDocument(std::move(doc));
        reader->document().linkPageSet().insert(m_pageNo);
    }
    // Announced once per finished scan, and only when the page has annotations; the sender is this
    // page view.
    if (m_annotCount > 0)
        fnd::NotificationCenter::defaultCenter().post(
            notif::kAnnotationFound, static_cast<const void *>(this), { { QStringLiteral("docURL"), url } });
}

std::optional<PageLink> PDFPageView::goPdfLink(const QPointF &point) const
{
    // Link rectangles are in page coordinates, so the point is converted rather than the links.
    // Where links overlap, the first in the list wins.
    const QPointF onPage = viewToCvt(point);
    for (const PageLink &link : m_pdfLinks) {
        if (link.rect.contains(onPage))
            return link;
    }
    return std::nullopt;
}

// ---- Engine tile mode ----------------------------------------------------------------------------

bool PDFPageView::refresh(double scale, const QRectF &visible)
{
    // The helper is made anew for each call and keeps nothing between calls, so tile state that
    // must last has to live in the page view and its layers.
    return PageTileLayers(*this).refresh(scale, visible);
}

void PDFPageView::draw(const QRectF &rect, double scale)
{
    PageTileLayers(*this).draw(rect, scale);
}

bool PDFPageView::refreshSubLayerAtTile(const PageTile &tile, double scale)
{
    return PageTileLayers(*this).refreshSubLayerAtTile(tile, scale);
}
