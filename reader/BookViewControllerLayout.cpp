// The reader's side of its page layout (PageLayout owns the slots, the tiling, the containers, the
// relayout, the layout switch and the theme's rebuild): the engine's page sizes and viewport,
// setting a placed container up, what follows a relayout or a switch, and the highlight and blur
// tools.
#include "reader/BookViewControllerParts.h"

#include "base/AppServices.h"
#include "base/views/SelectionPanGesture.h"
#include "epub/EPubDocument.h"
#include "epub/EPubWebView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/EpubOpening.h"
#include "reader/EpubPages.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageContainerObserver.h"
#include "reader/PageScroller.h"
#include "reader/PageSelection.h"
#include "reader/PageSlider.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderPopoverEditor.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

constexpr double kNotelineDelay = 0.2;
const qint64 kDrawingPenBit = 4;

QVariantMap notesDirty()
{
    return { { QStringLiteral("NotesDirty"), true } };
}

} // namespace

// ---- What the layout asks of the reader ---------------------------------------------------------

class BookViewController::Parts::LayoutPages : public PageLayoutPages
{
public:
    explicit LayoutPages(BookViewController &reader)
        : m_reader(reader)
    {
    }
    int pageCount() const override { return m_reader.imageCount(); }
    bool showsPdf() const override { return m_reader.isPdf(); }
    int currentIndex() const override { return m_reader.currPage() - 1; }
    // An EPUB's pages around the new current one show their ends towards it.
    void setCurrentIndex(int index) override
    {
        m_reader.m_parts->position->gotoPage(index + 1);
        if (m_reader.epubDocument())
            m_reader.m_parts->epubPages->settleAround(index + 1);
    }
    bool showsBook() const override { return m_reader.isPdf() || m_reader.m_parts->book->isEpub(); }

    QRectF viewFrame() const override { return m_reader.frameForPagingScrollView(false); }
    QSizeF viewSize() const override
    {
        return m_reader.isViewLoaded() ? const_cast<BookViewController &>(m_reader).view()->bounds().size()
                                       : QSizeF();
    }
    void resizeViewport(const QSizeF &size) override
    {
        const double s = PageLayout::screenScale();
        if (PdfModel *pdf = m_reader.pdfHandle())
            PdfViewResize(pdf, qMax(1, int(size.width() * s)), qMax(1, int(size.height() * s)));
    }
    // Kept in the book configuration's fontName before its first ';' (a PDF has no font).
    double horizontalFraction() const override
    {
        if (!m_reader.m_parts->book->config())
            return 0;
        const QString kept
            = m_reader.m_parts->book->config()->string(attr::kFontName).section(QLatin1Char(';'), 0, 0);
        bool ok = false;
        const double ratio = kept.toDouble(&ok);
        return ok && std::isfinite(ratio) ? ratio : 0;
    }
    void pagesLaidOut() override
    {
        if (m_reader.m_hosts.popoverEditor)
            m_reader.m_hosts.popoverEditor->layoutPopoverEditor();
        refreshNotelineAfterLayout(notesDirty());
    }
    // Side by side, each reader may show its own layout; only a reader alone sets the default.
    void viewmodeChosen(int viewmode) override
    {
        const std::shared_ptr<ReaderPane> pane = m_reader.readerPane();
        if (pane && pane->bookViewControllerCount() != 1)
            return;
        CvModelTool *tool = CvModelTool::sharedInstance();
        QVariantMap status = tool->getUiStatus().value_or(QVariantMap());
        status.insert(QStringLiteral("bookviewmode"), viewmode);
        tool->setUiStatus(status);
    }
    // A column zoomed out below 1 sits in the middle of the view.
    void layoutSwitched(bool vertical) override
    {
        if (vertical)
            m_reader.m_parts->scroller->centreColumn();
        refreshNotelineAfterLayout(QVariant());
    }
    void dropRenderCache() override
    {
        if (PdfModel *pdf = m_reader.pdfHandle())
            PdfViewDropCache(pdf);
    }
    void pagesRemade() override { m_reader.refreshNotelineAsync(notesDirty(), kNotelineDelay); }
    void tileOtherPages(int first, int last, int leading) override
    {
        m_reader.m_parts->epubPages->tile(first, last, leading);
    }
    void clearOtherPages() override { m_reader.m_parts->epubPages->clear(); }
    // Each page lays itself out again a moment later; the slider waits for the new count.
    void otherPagesResized() override
    {
        if (!m_reader.epubDocument())
            return;
        m_reader.m_parts->epubPages->relayout();
        m_reader.m_parts->slider->showSlider(false);
        m_reader.m_parts->epubOpening->refreshEpubPages(1.0);
    }

    // Vertical layout: the container draws outside its bounds (the column zooms as a whole). The
    // page view is made at the page's screen size; the container's pan waits for the reader's page
    // pan.
    void configurePage(const std::shared_ptr<PDFPageScrollView> &view, int index) override
    {
        BookViewController &r = m_reader;
        const bool vertical = r.m_parts->layout->isVertical();
        if (vertical)
            view->setClipsToBounds(false);
        view->setIndex(quint64(qMax(0, index)));
        // A container outside the reader's own scroll view (none yet) keeps the frame its host gave
        // it.
        if (r.m_pagingScrollView)
            view->setFrame(r.m_parts->layout->frameForPageAtIndex(index));
        view->setBookViewController(std::static_pointer_cast<BookViewController>(r.weak_from_this().lock()));
        if (!r.pdfHandle())
            return;
        view->displayImage(r.pdfHandle(), getPDFScreenSize(index));
        view->setZoomScale(vertical ? 1 : r.m_parts->layout->pdfZoomScale());
        view->setControllerThatObserves(r.m_parts->pageObserver.get());
        PDFPageView *page = view->imageView();
        page->setBookNotes(
            PageLayout::getBookNotes(r.m_parts->book->md5real(), r.m_parts->book->topicId(), index + 1));
        r.m_parts->pageSelection->refreshSelection(view.get());
        page->refreshUserLayer();
        page->refreshPaintViews();
        if (const auto &selectionPan = r.m_parts->gestures->selectionPan(); selectionPan && view->panG())
            view->panG()->requireGestureRecognizerToFail(selectionPan);
        r.leaveOneFingerDragsToThePen(*view);
    }

private:
    // The note line follows a layout change at once while the book is drawn into a PDF file, else
    // 0.2 s later.
    void refreshNotelineAfterLayout(const QVariant &params)
    {
        if (m_reader.syncmode())
            m_reader.refreshNoteline(params);
        else
            m_reader.refreshNotelineAsync(params, kNotelineDelay);
    }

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
        const double scale = PageLayout::screenScale();
        return { std::abs(x1 - x0) / scale, std::abs(y1 - y0) / scale };
    }

    BookViewController &m_reader;
};

std::unique_ptr<PageLayout> BookViewController::Parts::makePageLayout()
{
    return std::make_unique<PageLayout>(std::make_unique<LayoutPages>(reader));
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
    if (const EPubDocument *epub = epubDocument())
        return epub->pageCount();
    int count = 0;
    if (pdfHandle() && PdfViewGetPageCount(pdfHandle(), &count) != 0)
        return 0;
    return qMax(0, count);
}

QList<std::shared_ptr<ui::View>> BookViewController::getVisbleViewSet() const
{
    QList<std::shared_ptr<ui::View>> views;
    if (epubDocument())
        for (const auto &page : m_parts->epubPages->visiblePages())
            views.append(page);
    return views;
}

// ---- Highlight and blur modes ---------------------------------------------------------------------

void BookViewController::setHighlightMode(qint64 mode)
{
    if (mode != m_highlightMode)
        m_parts->lasso->cancelLasso();
    const bool drawing = mode & kDrawingPenBit;
    if (drawing == bool(m_highlightMode & kDrawingPenBit)) {
        m_highlightMode = mode;
    } else {
        if (const std::shared_ptr<ReaderPane> pane = readerPane())
            pane->drawingPenChanged(drawing);
        m_highlightMode = mode;
        if (m_pagingScrollView)
            leaveOneFingerDragsToThePen(*m_pagingScrollView);
        for (const auto &page : m_parts->layout->visiblePages())
            leaveOneFingerDragsToThePen(*page);
        if (pdfHandle()) {
            for (const auto &page : m_parts->layout->visiblePages()) {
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

// While the pen draws, a one-finger drag over the pages (a mouse drag) is a stroke the page
// containers hand to the drawing editor: the scroll views move with two fingers or the wheel.
void BookViewController::leaveOneFingerDragsToThePen(ui::ScrollView &scrollView) const
{
    if (ui::PanGestureRecognizer *pan = scrollView.panGestureRecognizer())
        pan->setMinimumNumberOfTouches(m_highlightMode & kDrawingPenBit ? 2 : 1);
}

void BookViewController::setBlurMode(bool on)
{
    const bool changed = on != m_blurMode;
    m_blurMode = on;
    if (!changed)
        return;
    m_parts->layout->RefreshTheme();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kHighlightModeChanged, static_cast<const void *>(this));
}

void BookViewController::setBlurWidth(double width)
{
    m_blurWidth = width;
    fnd::NotificationCenter::defaultCenter().post(
        notif::kHighlightModeChanged, static_cast<const void *>(this));
}
