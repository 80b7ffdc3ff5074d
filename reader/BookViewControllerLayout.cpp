// The reader's page layout: slot geometry, the tiling pass and its page containers, relayout and
// the layout switch, theme refresh, and the highlight and blur tools.
//
// Only pages within the visible area plus half a slot on each side have a container (one to three
// in the paged layout); everything else is released at once, so memory follows the viewport, not
// the book. EPUB containers belong to EPUB reading, which is not built yet: with no PDF open no
// container is made.
#include "reader/BookViewController.h"

#include "base/AppServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/StoreQuery.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderHost.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionPanGesture.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <cmath>

namespace {

constexpr double kMinimumLayoutWidth = 200;
constexpr double kNotelineDelay = 0.2;
constexpr qreal kVerticalMinimumZoom = 0.5;
constexpr qreal kVerticalMaximumZoom = 20;
const qint64 kDrawingPenBit = 4;

QVariantMap notesDirty()
{
    return { { QStringLiteral("NotesDirty"), true } };
}

} // namespace

// ---- Slot geometry ------------------------------------------------------------------------------

bool BookViewController::pdfVerticalSlots() const
{
    return pdfHandle() && m_viewmode != 0 && m_pagingScrollView && !m_pagingScrollView->isPagingEnabled();
}

QRectF BookViewController::frameForPageAtIndex(int index) const
{
    if (!m_pagingScrollView)
        return {};
    const QRectF bounds = m_pagingScrollView->bounds();
    const qreal w = bounds.width();
    const qreal h = pdfVerticalSlots() ? w * m_verticalPageRatio : bounds.height();
    if (m_viewmode == 0)
        return { index * w, bounds.y(), w, h };
    return { 0, index * h, w, h };
}

QSizeF BookViewController::contentSizeForPagingScrollView() const
{
    if (!m_pagingScrollView)
        return {};
    const QSizeF slot = frameForPageAtIndex(0).size();
    const int n = imageCount();
    if (m_viewmode == 0)
        return { slot.width() * n, slot.height() };
    const qreal z = m_pagingScrollView->zoomScale();
    return { slot.width() * z, n * slot.height() * z };
}

QRectF BookViewController::frameForPagingScrollView(bool screenOnly) const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    QRectF rect = screen ? QRectF(QPointF(), screen->geometry().size()) : QRectF();
    const std::shared_ptr<ReaderPane> pane = readerPane();
    if (pane && pane->notemode() && AppServices::current())
        rect.setWidth(rect.width() - AppServices::current()->marginPanelWidth());
    if (screenOnly || !isViewLoaded() || !pane)
        return rect;
    return pane->frameForBookViewController(this);
}

int BookViewController::imageCount() const
{
    int count = 0;
    if (pdfHandle() && PdfViewGetPageCount(pdfHandle(), &count) != 0)
        return 0;
    return qMax(0, count);
}

float BookViewController::getPdfScale() const
{
    return AppServices::current() ? float(AppServices::current()->getMainScreenScale()) : 1.0f;
}

QSizeF BookViewController::getPDFScreenSize(int index) const
{
    double x = 0, y = 0, w = 0, h = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!pdfHandle() || PdfViewGetPageMediabox(pdfHandle(), index + 1, &x, &y, &w, &h) != 0
        || PdfViewPageToScreen(pdfHandle(), index + 1, x, y, &x0, &y0) != 0
        || PdfViewPageToScreen(pdfHandle(), index + 1, x + w, y + h, &x1, &y1) != 0)
        return {};
    const float scale = getPdfScale();
    return { std::abs(x1 - x0) / scale, std::abs(y1 - y0) / scale };
}

// ---- Tiling -------------------------------------------------------------------------------------

ui::View *BookViewController::pageContainerParent() const
{
    if (m_viewmode != 0 && pdfHandle() && m_verticalZoomView)
        return m_verticalZoomView.get();
    return m_pagingScrollView.get();
}

std::shared_ptr<PDFPageScrollView> BookViewController::dequeueRecycledPage()
{
    if (m_recycledPages.isEmpty())
        return nullptr;
    return m_recycledPages.takeFirst();
}

bool BookViewController::isDisplayingPageForIndex(int index) const
{
    if (!pdfHandle() && !m_epub)
        return false;
    for (const auto &page : m_visiblePages)
        if (page->index() == quint64(index))
            return true;
    return false;
}

void BookViewController::clearVisiblePages()
{
    for (const auto &page : std::as_const(m_visiblePages))
        page->removeFromSuperview();
    m_visiblePages.clear();
}

QList<std::shared_ptr<PDFPageScrollView>> BookViewController::visiblePages() const
{
    QList<std::shared_ptr<PDFPageScrollView>> pages;
    for (const auto &page : m_visiblePages)
        if (page->superview())
            pages.append(page);
    return pages;
}

// Along the layout's axis: L the current page's slot length, [minV, maxV] the visible edges. The
// kept range is the visible one widened by half a slot each way (low memory: none after it, and
// none before it either for a PDF). The page at the leading edge is configured first, so the page
// the user looks at starts rendering first; the centre page becomes current.
void BookViewController::tilePages()
{
    if (m_lockTilePages || !m_pagingScrollView)
        return;
    const bool vertical = m_viewmode != 0;
    QRectF visible = m_pagingScrollView->bounds();
    if (vertical && pdfHandle() && m_verticalZoomView)
        visible = m_pagingScrollView->convertRectTo(visible, m_verticalZoomView.get());
    const QRectF slot = frameForPageAtIndex(m_currPage - 1);
    const double length = vertical ? slot.height() : slot.width();
    const double minV = vertical ? visible.top() : visible.left();
    const double maxV = vertical ? visible.bottom() : visible.right();
    const int n = imageCount();

    int first = 0, last = -1, leading = -1, centre = 0;
    if (length > 0 && n > 0) {
        double lead = length / 2, trail = length / 2;
        if (m_lowMemoryMode) {
            trail = 0;
            if (pdfHandle())
                lead = 0;
        }
        const double firstD = std::floor((minV - lead) / length);
        const double lastD = std::floor((maxV - 1 + trail) / length);
        first = int(qBound<double>(0, firstD, n));
        last = int(qBound<double>(-1, lastD, n - 1));
        leading = int(qBound<double>(-1, std::floor(minV / length), n));
        // The halving works in single precision and truncates, as the centre always has.
        const float before = float((minV - length / 2) / length);
        const float after = float((maxV - 1 + length / 2) / length);
        const float c
            = vertical ? std::floor((after + before) / 2) : (std::floor(before) + std::floor(after)) / 2;
        centre = int(qBound<float>(0, c, float(n - 1)));
    }

    m_lockSlider = true;
    QList<std::shared_ptr<PDFPageScrollView>> kept;
    for (const auto &page : std::as_const(m_visiblePages)) {
        if (qint64(page->index()) < first || qint64(page->index()) > last) {
            m_recycledPages.append(page);
            page->removeFromSuperview();
        } else {
            kept.append(page);
        }
    }
    m_visiblePages = kept;
    m_recycledPages.clear();

    const auto place = [this](const std::shared_ptr<PDFPageScrollView> &page, int index) {
        if (ui::View *parent = pageContainerParent())
            parent->addSubview(page);
        configurePage(page, index);
    };
    QHash<int, std::shared_ptr<PDFPageScrollView>> waiting;
    for (int i = first; i <= last; ++i) {
        if (isDisplayingPageForIndex(i))
            continue;
        std::shared_ptr<PDFPageScrollView> page = dequeueRecycledPage();
        if (!page && pdfHandle())
            page = std::make_shared<PDFPageScrollView>();
        if (!page)
            continue;
        if (i == leading)
            place(page, i);
        else
            waiting.insert(i, page);
    }
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        place(it.value(), it.key());

    // With no page there is nothing to make current.
    if (n > 0)
        gotoPage(centre + 1);
    m_lockSlider = false;
}

// Vertical layout: the container draws outside its bounds (the column zooms as a whole). The page
// view is made at the page's screen size; the container's pan waits for the reader's page pan.
void BookViewController::configurePage(const std::shared_ptr<PDFPageScrollView> &view, qint64 index)
{
    if (!view)
        return;
    if (m_viewmode != 0)
        view->setClipsToBounds(false);
    view->setIndex(quint64(qMax<qint64>(0, index)));
    // A container outside the reader's own scroll view (none yet) keeps the frame its host gave it.
    if (m_pagingScrollView)
        view->setFrame(frameForPageAtIndex(int(index)));
    view->setBookViewController(std::static_pointer_cast<BookViewController>(weak_from_this().lock()));
    if (!m_visiblePages.contains(view))
        m_visiblePages.append(view);
    if (!pdfHandle())
        return;
    view->displayImage(pdfHandle(), getPDFScreenSize(int(index)));
    view->setZoomScale(m_viewmode == 0 ? m_pdfZoomScale : 1);
    view->setControllerThatObserves(this);
    PDFPageView *page = view->imageView();
    page->setBookNotes(
        getBookNotes(m_currBook ? m_currBook->md5real() : QString(), m_currTopicId, int(index) + 1));
    refreshSelection(view.get());
    page->refreshUserLayer();
    page->refreshPaintViews();
    if (m_panG && view->panG())
        view->panG()->requireGestureRecognizerToFail(m_panG);
}

void BookViewController::setPageAtIndex(int index)
{
    if (!m_pagingScrollView)
        return;
    const QRectF slot = frameForPageAtIndex(qMax(0, index));
    const QPointF before = m_pagingScrollView->contentOffset();
    const QPointF to = m_viewmode == 0 ? QPointF(slot.x(), 0)
                                       : QPointF(before.x(), slot.y() * m_pagingScrollView->zoomScale());
    m_pagingScrollView->setContentOffset(to, false);
    if (m_pagingScrollView->contentOffset() != before)
        tilePages();
}

// ---- Relayout -----------------------------------------------------------------------------------

// Slots are unzoomed while the content offset is not: in the vertical layout the anchor is taken
// in slots as the zoomed column shows them, so a switch or a relayout lands on the same page
// whatever the zoom.
void BookViewController::preLayout()
{
    if (!m_pagingScrollView)
        return;
    const QRectF slot = frameForPageAtIndex(0);
    const double length = m_viewmode == 0 ? slot.width() : slot.height() * columnZoom();
    const QPointF offset = m_pagingScrollView->contentOffset();
    const double o = m_viewmode == 0 ? offset.x() : offset.y();
    if (o < 0) {
        m_firstVisiblePageIndexBeforeRotation = 0;
        m_percentScrolledIntoFirstVisiblePage = length != 0 ? o / length : 0;
    } else if (length != 0) {
        m_firstVisiblePageIndexBeforeRotation = int(std::floor(o / length));
        m_percentScrolledIntoFirstVisiblePage = (o - m_firstVisiblePageIndexBeforeRotation * length) / length;
    } else {
        m_firstVisiblePageIndexBeforeRotation = 0;
        m_percentScrolledIntoFirstVisiblePage = 0;
    }
}

double BookViewController::verticalHorizontalRatio() const
{
    if (!m_currBookCfg)
        return 0;
    const QString kept = m_currBookCfg->string(attr::kFontName).section(QLatin1Char(';'), 0, 0);
    bool ok = false;
    const double ratio = kept.toDouble(&ok);
    return ok && std::isfinite(ratio) ? ratio : 0;
}

void BookViewController::refreshNotelineAfterLayout(const QVariant &params)
{
    if (syncmode())
        refreshNoteline(params);
    else
        refreshNotelineAsync(params, kNotelineDelay);
}

// Tiling stays locked while the frame and content size change: the scroll callbacks those fire must
// not tile half-laid-out slots. A PDF container keeps its old picture while its new page view
// renders, so a page never flashes empty.
void BookViewController::reLayout(bool force)
{
    if (!m_pagingScrollView)
        return;
    const QRectF frame = frameForPagingScrollView(false);
    if (!force) {
        if (m_lockLayout) {
            m_pagingScrollView->setFrame(frame);
            return;
        }
        if (frame == m_pagingScrollView->frame() || frame.width() < kMinimumLayoutWidth)
            return;
    }
    m_lockTilePages = true;
    m_pagingScrollView->setFrame(frame);
    if (pdfHandle()) {
        const QSizeF size = m_pagingScrollView->bounds().size();
        const double w = size.width();
        const double h = m_viewmode != 0 ? m_verticalPageRatio * w : size.height();
        const float s = getPdfScale();
        PdfViewResize(pdfHandle(), int(w * s), int(h * s));
    }
    const QSizeF content = contentSizeForPagingScrollView();
    m_pagingScrollView->setContentSize(content);
    placeVerticalZoomView(content);
    m_lockTilePages = false;

    if (pdfHandle()) {
        const auto pages = m_visiblePages;
        for (const auto &page : pages) {
            const QPointF centre = page->pointToCenterAfterRotation();
            const qreal scale = page->scaleToRestoreAfterRotation();
            page->setFrame(frameForPageAtIndex(int(page->index())));
            page->setMaxMinZoomScalesForCurrentBounds();
            page->restoreCenterPoint(centre, scale);
            page->setCacheImage(true);
            configurePage(page, qint64(page->index()));
            page->setCacheImage(false);
        }
    }

    const QRectF slot = frameForPageAtIndex(0);
    const double length = m_viewmode == 0 ? slot.width() : slot.height() * columnZoom();
    double offset
        = length * m_percentScrolledIntoFirstVisiblePage + m_firstVisiblePageIndexBeforeRotation * length;
    if (std::isnan(offset))
        offset = 0;
    if (m_viewmode == 0)
        m_pagingScrollView->setContentOffset(QPointF(offset, 0));
    else
        m_pagingScrollView->setContentOffset(QPointF(content.width() * verticalHorizontalRatio(), offset));

    layoutPopoverEditor();
    refreshNotelineAfterLayout(notesDirty());
}

double BookViewController::columnZoom() const
{
    if (m_viewmode == 0 || !m_pagingScrollView)
        return 1;
    const double zoom = m_pagingScrollView->zoomScale();
    return zoom > 0 ? zoom : 1;
}

void BookViewController::placeVerticalZoomView(const QSizeF &content)
{
    if (!m_verticalZoomView)
        return;
    const qreal scale = m_verticalZoomView->transform().m11();
    const qreal s = scale > 0 ? scale : 1;
    m_verticalZoomView->setBounds(QRectF(QPointF(), QSizeF(content.width() / s, content.height() / s)));
    m_verticalZoomView->setCenter(QPointF(content.width() / 2, content.height() / 2));
}

void BookViewController::layoutBookView(bool force)
{
    preLayout();
    reLayout(force);
}

void BookViewController::willRotateToInterfaceOrientation(int, double)
{
    preLayout();
}

void BookViewController::willAnimateRotationToInterfaceOrientation(int, double)
{
    reLayout(true);
}

bool BookViewController::shouldAutorotateToInterfaceOrientation(int) const
{
    return true;
}

void BookViewController::transLayoutDir()
{
    preLayout();
    m_viewmode = m_viewmode ? 0 : 1;
    const bool vertical = m_viewmode != 0;
    if (m_pagingScrollView) {
        m_pagingScrollView->setShowsVerticalScrollIndicator(vertical);
        m_pagingScrollView->setMinimumZoomScale(vertical ? kVerticalMinimumZoom : 1);
        m_pagingScrollView->setMaximumZoomScale(vertical ? kVerticalMaximumZoom : 1);
    }
    // Side by side, each reader may show its own layout; only a reader alone sets the default.
    const std::shared_ptr<ReaderPane> pane = readerPane();
    if (!pane || pane->bookViewControllerCount() == 1) {
        CvModelTool *tool = CvModelTool::sharedInstance();
        QVariantMap status = tool->getUiStatus().value_or(QVariantMap());
        status.insert(QStringLiteral("bookviewmode"), m_viewmode);
        tool->setUiStatus(status);
    }
    if (pdfHandle() && m_pagingScrollView) {
        m_pagingScrollView->setPagingEnabled(!vertical);
        const bool zooms = m_verticalZoomView && vertical;
        // The column's zoom is undone while its zoom view still zooms: hidden, it is no zooming
        // view, and the old scale would stay on the scroll view and the page pictures of the paged
        // layout. The delegate stays out of it: the book's zoom (pdfZoomScale, kept as fontScale)
        // is what the paged containers open at, not the column's to reset.
        const bool wasLocked = m_lockScrollDelegate;
        m_lockScrollDelegate = true;
        m_pagingScrollView->setMinimumZoomScale(1);
        m_pagingScrollView->setMaximumZoomScale(1);
        m_pagingScrollView->setZoomScale(1);
        if (m_verticalZoomView)
            m_verticalZoomView->setHidden(!vertical);
        m_pagingScrollView->setMinimumZoomScale(zooms ? kVerticalMinimumZoom : 1);
        m_pagingScrollView->setMaximumZoomScale(zooms ? kVerticalMaximumZoom : 1);
        // The column takes the book's zoom, laid out by the relayout below.
        if (zooms)
            m_pagingScrollView->setZoomScale(m_pdfZoomScale);
        m_lockScrollDelegate = wasLocked;
        m_pagingScrollView->setContentInset({});
    }
    // A paging view's anchor is the first visible page itself.
    if (m_pagingScrollView && m_pagingScrollView->isPagingEnabled())
        m_percentScrolledIntoFirstVisiblePage = 0;
    reLayout(true);
    clearVisiblePages();
    tilePages();
    // A column zoomed out below 1 sits in the middle of the view.
    if (vertical)
        delayResetInset();
    refreshNotelineAfterLayout(QVariant());
}

// ---- Theme and repaint ----------------------------------------------------------------------------

void BookViewController::RefreshTheme(const fnd::Notification *)
{
    clearVisiblePages();
    if (pdfHandle())
        PdfViewDropCache(pdfHandle());
    tilePages();
    refreshNotelineAsync(notesDirty(), kNotelineDelay);
}

void BookViewController::rePaint()
{
    if (!pdfHandle())
        return;
    for (const auto &page : visiblePages())
        page->rePaint();
}

// ---- Notes of a page ------------------------------------------------------------------------------

// Identities travel as bound arguments: no hash, however odd, becomes predicate text.
QList<std::shared_ptr<CvBookNote>> BookViewController::getBookNotes(
    const QString &bookmd5, const QString &topicid, int pageNo) const
{
    const auto context = CvModelTool::sharedInstance()->managedObjectContext();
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

QList<std::shared_ptr<ui::View>> BookViewController::getVisbleViewSet() const
{
    return {};
}

// ---- Highlight and blur modes ---------------------------------------------------------------------

void BookViewController::setHighlightMode(qint64 mode)
{
    if (mode != m_highlightMode)
        cancelLasso();
    const bool drawing = mode & kDrawingPenBit;
    if (drawing == bool(m_highlightMode & kDrawingPenBit)) {
        m_highlightMode = mode;
    } else {
        if (const std::shared_ptr<ReaderPane> pane = readerPane())
            pane->drawingPenChanged(drawing);
        m_highlightMode = mode;
        if (pdfHandle()) {
            for (const auto &page : visiblePages()) {
                if (PDFPageView *view = page->imageView()) {
                    view->refreshUserLayer();
                    view->refreshPaintViews();
                }
            }
        }
    }
    refreshPanGestures();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kHighlightModeChanged, static_cast<const void *>(this));
}

void BookViewController::setBlurMode(bool on)
{
    const bool changed = on != m_blurMode;
    m_blurMode = on;
    if (!changed)
        return;
    refreshPanGestures();
    RefreshTheme(nullptr);
    fnd::NotificationCenter::defaultCenter().post(
        notif::kHighlightModeChanged, static_cast<const void *>(this));
}

void BookViewController::setBlurWidth(double width)
{
    m_blurWidth = width;
    fnd::NotificationCenter::defaultCenter().post(
        notif::kHighlightModeChanged, static_cast<const void *>(this));
}

void BookViewController::refreshPanGestures() { }

// ---- The popover editor ---------------------------------------------------------------------------

void BookViewController::layoutPopoverEditor()
{
    if (ReaderHost *host = ReaderHost::current())
        host->layoutPopoverEditor();
}
