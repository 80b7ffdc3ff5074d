// The reader's side of its page layout (PageLayout owns the slots, the tiling and the containers):
// the engine's page sizes, setting a placed container up, relayout and the layout switch, theme
// refresh, and the highlight and blur tools.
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
#include "reader/PageContainerObserver.h"
#include "reader/PageScroller.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderPopoverEditor.h"
#include "reader/SelectionPanGesture.h"

#include <QGuiApplication>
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

// ---- What the layout asks of the reader ---------------------------------------------------------

class BookViewController::LayoutPages : public PageLayoutPages
{
public:
    explicit LayoutPages(BookViewController &reader)
        : m_reader(reader)
    {
    }
    int pageCount() const override { return m_reader.imageCount(); }
    bool showsPdf() const override { return m_reader.isPdf(); }
    int currentIndex() const override { return m_reader.currPage() - 1; }
    void setCurrentIndex(int index) override { m_reader.m_position->gotoPage(index + 1); }

    // Vertical layout: the container draws outside its bounds (the column zooms as a whole). The
    // page view is made at the page's screen size; the container's pan waits for the reader's page
    // pan.
    void configurePage(const std::shared_ptr<PDFPageScrollView> &view, int index) override
    {
        BookViewController &r = m_reader;
        const bool vertical = r.m_layout->isVertical();
        if (vertical)
            view->setClipsToBounds(false);
        view->setIndex(quint64(qMax(0, index)));
        // A container outside the reader's own scroll view (none yet) keeps the frame its host gave
        // it.
        if (r.m_pagingScrollView)
            view->setFrame(r.m_layout->frameForPageAtIndex(index));
        view->setBookViewController(std::static_pointer_cast<BookViewController>(r.weak_from_this().lock()));
        if (!r.pdfHandle())
            return;
        view->displayImage(r.pdfHandle(), getPDFScreenSize(index));
        view->setZoomScale(vertical ? 1 : r.m_layout->pdfZoomScale());
        view->setControllerThatObserves(r.m_pageObserver.get());
        PDFPageView *page = view->imageView();
        page->setBookNotes(
            r.getBookNotes(r.m_currBook ? r.m_currBook->md5real() : QString(), r.m_currTopicId, index + 1));
        r.refreshSelection(view.get());
        page->refreshUserLayer();
        page->refreshPaintViews();
        if (const auto &selectionPan = r.m_gestures->selectionPan(); selectionPan && view->panG())
            view->panG()->requireGestureRecognizerToFail(selectionPan);
    }

private:
    // Size in view points of a 0-based page as the engine lays it out now: the media box's corners
    // on the engine's canvas, over the screen scale.
    QSizeF getPDFScreenSize(int index) const
    {
        PdfModel *pdf = m_reader.pdfHandle();
        double x = 0, y = 0, w = 0, h = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!pdf || PdfViewGetPageMediabox(pdf, index + 1, &x, &y, &w, &h) != 0
            || PdfViewPageToScreen(pdf, index + 1, x, y, &x0, &y0) != 0
            || PdfViewPageToScreen(pdf, index + 1, x + w, y + h, &x1, &y1) != 0)
            return {};
        const float scale = m_reader.getPdfScale();
        return { std::abs(x1 - x0) / scale, std::abs(y1 - y0) / scale };
    }

    BookViewController &m_reader;
};

std::unique_ptr<PageLayout> BookViewController::makePageLayout()
{
    return std::make_unique<PageLayout>(std::make_unique<LayoutPages>(*this));
}

// ---- Slot geometry ------------------------------------------------------------------------------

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

// ---- Tiling -------------------------------------------------------------------------------------

bool BookViewController::isDisplayingPageForIndex(int index) const
{
    if (!pdfHandle() && !m_epub)
        return false;
    return m_layout->isDisplaying(index);
}

void BookViewController::setPageAtIndex(int index)
{
    if (!m_pagingScrollView)
        return;
    const QRectF slot = m_layout->frameForPageAtIndex(qMax(0, index));
    const QPointF before = m_pagingScrollView->contentOffset();
    const QPointF to = !m_layout->isVertical()
        ? QPointF(slot.x(), 0)
        : QPointF(before.x(), slot.y() * m_pagingScrollView->zoomScale());
    m_pagingScrollView->setContentOffset(to, false);
    if (m_pagingScrollView->contentOffset() != before)
        m_layout->tilePages();
}

// ---- Relayout -----------------------------------------------------------------------------------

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
        if (m_layout->layoutLocked()) {
            m_pagingScrollView->setFrame(frame);
            return;
        }
        if (frame == m_pagingScrollView->frame() || frame.width() < kMinimumLayoutWidth)
            return;
    }
    m_layout->setTilingLocked(true);
    m_pagingScrollView->setFrame(frame);
    if (pdfHandle()) {
        const QSizeF size = m_pagingScrollView->bounds().size();
        const double w = size.width();
        const double h = m_layout->isVertical() ? m_layout->verticalPageRatio() * w : size.height();
        const float s = getPdfScale();
        PdfViewResize(pdfHandle(), int(w * s), int(h * s));
    }
    const QSizeF content = m_layout->contentSize();
    m_pagingScrollView->setContentSize(content);
    m_layout->placeZoomView(content);
    m_layout->setTilingLocked(false);

    if (pdfHandle()) {
        const auto pages = m_layout->listedPages();
        for (const auto &page : pages) {
            const QPointF centre = page->pointToCenterAfterRotation();
            const qreal scale = page->scaleToRestoreAfterRotation();
            page->setFrame(m_layout->frameForPageAtIndex(int(page->index())));
            page->setMaxMinZoomScalesForCurrentBounds();
            page->restoreCenterPoint(centre, scale);
            page->setCacheImage(true);
            m_layout->configurePage(page, int(page->index()));
            page->setCacheImage(false);
        }
    }

    m_pagingScrollView->setContentOffset(m_layout->keptOffset(content, verticalHorizontalRatio()));

    layoutPopoverEditor();
    refreshNotelineAfterLayout(notesDirty());
}

void BookViewController::layoutBookView(bool force)
{
    m_layout->keepPosition();
    reLayout(force);
}

void BookViewController::willRotateToInterfaceOrientation(int, double)
{
    m_layout->keepPosition();
}

void BookViewController::willAnimateRotationToInterfaceOrientation(int, double)
{
    reLayout(true);
}

void BookViewController::transLayoutDir()
{
    m_layout->keepPosition();
    m_layout->setViewmode(m_layout->isVertical() ? 0 : 1);
    const bool vertical = m_layout->isVertical();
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
        status.insert(QStringLiteral("bookviewmode"), m_layout->viewmode());
        tool->setUiStatus(status);
    }
    if (pdfHandle() && m_pagingScrollView) {
        m_pagingScrollView->setPagingEnabled(!vertical);
        const bool zooms = m_verticalZoomView && vertical;
        // The column's zoom is undone while its zoom view still zooms: hidden, it is no zooming
        // view, and the old scale would stay on the scroll view and the page pictures of the paged
        // layout. The delegate stays out of it: the book's zoom (pdfZoomScale, kept as fontScale)
        // is what the paged containers open at, not the column's to reset.
        const bool wasLocked = m_layout->scrollDelegateLocked();
        m_layout->setScrollDelegateLocked(true);
        m_pagingScrollView->setMinimumZoomScale(1);
        m_pagingScrollView->setMaximumZoomScale(1);
        m_pagingScrollView->setZoomScale(1);
        if (m_verticalZoomView)
            m_verticalZoomView->setHidden(!vertical);
        m_pagingScrollView->setMinimumZoomScale(zooms ? kVerticalMinimumZoom : 1);
        m_pagingScrollView->setMaximumZoomScale(zooms ? kVerticalMaximumZoom : 1);
        // The column takes the book's zoom, laid out by the relayout below.
        if (zooms)
            m_pagingScrollView->setZoomScale(m_layout->pdfZoomScale());
        m_layout->setScrollDelegateLocked(wasLocked);
        m_pagingScrollView->setContentInset({});
    }
    if (m_pagingScrollView && m_pagingScrollView->isPagingEnabled())
        m_layout->dropFractionIntoPage();
    reLayout(true);
    m_layout->clearPages();
    m_layout->tilePages();
    // A column zoomed out below 1 sits in the middle of the view.
    if (vertical)
        m_scroller->centreColumn();
    refreshNotelineAfterLayout(QVariant());
}

// ---- Theme -------------------------------------------------------------------------------------

void BookViewController::RefreshTheme(const fnd::Notification *)
{
    m_layout->clearPages();
    if (pdfHandle())
        PdfViewDropCache(pdfHandle());
    m_layout->tilePages();
    refreshNotelineAsync(notesDirty(), kNotelineDelay);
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
        m_lasso->cancelLasso();
    const bool drawing = mode & kDrawingPenBit;
    if (drawing == bool(m_highlightMode & kDrawingPenBit)) {
        m_highlightMode = mode;
    } else {
        if (const std::shared_ptr<ReaderPane> pane = readerPane())
            pane->drawingPenChanged(drawing);
        m_highlightMode = mode;
        if (pdfHandle()) {
            for (const auto &page : m_layout->visiblePages()) {
                if (PDFPageView *view = page->imageView()) {
                    view->refreshUserLayer();
                    view->refreshPaintViews();
                }
            }
        }
    }
    fnd::NotificationCenter::defaultCenter().post(
        notif::kHighlightModeChanged, static_cast<const void *>(this));
}

void BookViewController::setBlurMode(bool on)
{
    const bool changed = on != m_blurMode;
    m_blurMode = on;
    if (!changed)
        return;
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

// ---- The popover editor ---------------------------------------------------------------------------

void BookViewController::layoutPopoverEditor()
{
    if (m_hosts.popoverEditor)
        m_hosts.popoverEditor->layoutPopoverEditor();
}
