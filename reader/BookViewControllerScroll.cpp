// The reader's scrolling and zooming: the paging scroll view's delegate calls, what the page
// containers' observer asks of the reader, vertical stepping, the page slider and its label, and the bars.
// The note badges and the book header while the pages move are the reader's motion cues part
// (PageMotionCues); this source tells it when a move begins and ends.
//
// Deferred work runs on fnd::DelayedCalls with the reader as target and the method's name as
// action, so a burst of events pushes one pending call back instead of queueing many, and the
// reader's destructor drops whatever is still pending.
#include "reader/BookViewControllerParts.h"

#include "reader/BookContents.h"

#include "drawing/HighlightViewController.h"
#include "epub/EPubDocument.h"
#include "epub/EPubWebView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookConfig.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/PopupMenu.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/EpubOpening.h"
#include "reader/EpubPages.h"
#include "reader/NoteLineRefresh.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageContainerObserver.h"
#include "reader/PageMotionCues.h"
#include "reader/PageScroller.h"
#include "reader/PageSlider.h"
#include "reader/ReaderPane.h"
#include "reader/ReadingPlaceTimer.h"

#include <cmath>

namespace {

const QByteArray kRefreshFocusOfTOC = QByteArrayLiteral("refreshFocusOfTOC");

constexpr int kTOCRetryMs = 200;
constexpr qint64 kTOCIntervalMs = 500;
constexpr double kScrollNotelineDelay = 0.05;
// The horizontal scroll fraction of the vertical layout is written only when it moved this much.
constexpr double kFractionEpsilon = 0.001;
// An EPUB's place for the place timer: spine page times this, plus the column shown.
constexpr int kEpubPlaceStride = 100000;

QVariant inScrollParams()
{
    return QVariantMap { { QStringLiteral("inScroll"), true } };
}

// The reader pane's contents popover is on screen.
bool contentsPopoverShown(const BookViewController &reader)
{
    const auto pane = reader.readerPane();
    return pane && pane->summaryShown();
}

} // namespace

void BookViewController::setPagingScrollView(std::shared_ptr<CvUIBookScrollView> scrollView)
{
    if (m_pagingScrollView && m_pagingScrollView->delegate() == this)
        m_pagingScrollView->setDelegate(nullptr);
    m_pagingScrollView = std::move(scrollView);
    if (m_pagingScrollView) {
        m_pagingScrollView->setController(
            std::static_pointer_cast<BookViewController>(weak_from_this().lock()));
        m_pagingScrollView->setDelegate(this);
    }
    m_parts->layout->setViews(m_pagingScrollView.get(), m_verticalZoomView.get());
    m_parts->scroller->setScrollView(m_pagingScrollView.get());
}

// ---- Helpers ----------------------------------------------------------------------------------

// The reader as its motion cues see it; it lives inside the reader's part, so never longer than the
// reader.
class BookViewController::Parts::MotionCuesReader : public PageMotionCues::Reader
{
public:
    explicit MotionCuesReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    bool isActive() const override { return m_reader.isActiveReader(); }
    const void *sender() const override { return static_cast<const void *>(&m_reader); }
    void dropPendingNoteLineRefreshes() override { m_reader.m_parts->noteLineRefresh->dropPending(); }
    ui::View *bookHeader() const override
    {
        const auto pane = m_reader.readerPane();
        return pane ? pane->bookHeaderView() : nullptr;
    }

private:
    BookViewController &m_reader;
};

std::unique_ptr<PageMotionCues> BookViewController::Parts::makeMotionCues()
{
    return std::make_unique<PageMotionCues>(std::make_unique<MotionCuesReader>(reader));
}

// The reader as its page containers' observer sees it; it lives inside the reader's part.
class BookViewController::Parts::PageObserverReader : public PageContainerObserver::Reader
{
public:
    explicit PageObserverReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    void closeHighlightEdit() override { m_reader.closeHighlightEdit(); }
    void cacheDrawActions() override
    {
        if (const auto &editor = m_reader.highlightViewController())
            editor->cacheDrawActionList();
    }
    void setPdfZoomScale(float zoom) override { m_reader.setPdfZoomScale(zoom); }
    void refreshNotelineLater(double seconds) override { m_reader.refreshNotelineAsync(QVariant(), seconds); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<PageContainerObserver> BookViewController::Parts::makePageObserver()
{
    return std::make_unique<PageContainerObserver>(
        std::make_unique<PageObserverReader>(reader), *layout, *motionCues);
}

// ---- The paging scroll view's delegate ------------------------------------------------------

void BookViewController::scrollViewDidScroll(ui::ScrollView *scrollView)
{
    if (m_parts->layout->scrollDelegateLocked())
        return;
    scrollViewDidScroll(scrollView, true);
}

void BookViewController::scrollViewDidScroll(ui::ScrollView *scrollView, bool disableMenu)
{
    closeHighlightEdit();
    if (scrollView && scrollView == m_pagingScrollView.get()) {
        const ui::ScrollView &s = *scrollView;
        // The vertical layout keeps its horizontal scroll fraction ahead of the book's font name
        // ("fraction;..."), the field the paged layout leaves unused for a PDF.
        if (m_parts->layout->isVertical() && m_parts->book->config() && !m_parts->layout->tilingLocked()
            && !m_parts->book->isEpub() && s.contentSize().width() > 0) {
            const double r = s.contentOffset().x() / s.contentSize().width();
            const QString stored = m_parts->book->config()->value(attr::kFontName).toString();
            const double old = stored.section(QLatin1Char(';'), 0, 0).toDouble();
            if (std::abs(r - old) > kFractionEpsilon)
                m_parts->book->config()->setValue(attr::kFontName, QString::number(r));
        }
        const int before = m_parts->position->currPage();
        m_parts->layout->tilePages();
        if (m_parts->book->isEpub() && m_parts->position->currPage() != before) {
            // One fling must not run through several spine pages.
            m_parts->scroller->holdScrolling();
        }
        m_parts->position->readingPositionChanged();
        // An EPUB's place names its spine page as its notes store it.
        if (const EPubDocument *epub = epubDocument()) {
            std::optional<BookLocation> at = m_parts->position->currBookLocation();
            at->currpage = epub->transPageToDB(m_parts->position->currPage() - 1) + 1;
            m_parts->position->setCurrBookLocation(at);
        }
        // Drawing the book into a PDF turns through every page: not the user's place.
        if (!syncmode() && !epubDocument())
            m_parts->placeTimer->pageShown(m_parts->position->currPage());
    }
    if (disableMenu && epubDocument())
        ui::PopupMenu::dismissShownMenu(true);
    if (const auto pane = readerPane(); pane && pane->notemode()) {
        if (syncmode())
            refreshNoteline(inScrollParams());
        else
            refreshNotelineAsync(inScrollParams(), kScrollNotelineDelay);
    }
    if (const EPubDocument *epub = epubDocument()) {
        if (epub->pageRangeOK())
            m_parts->epubOpening->updateSlider();
        // Every screen page turned is a place of its own.
        if (!syncmode()) {
            const EPubWebView *page = m_parts->epubPages->pageAt(m_parts->position->currPage() - 1);
            m_parts->placeTimer->pageShown(
                m_parts->position->currPage() * kEpubPlaceStride + (page ? EpubPages::columnOf(*page) : 0));
        }
    }
    if (contentsPopoverShown(*this)) {
        const void *self = this;
        const QDateTime now = fnd::Clock::now();
        const QDateTime &last = m_parts->contents->lastTOCRefreshDate();
        if (!last.isValid() || last.msecsTo(now) > kTOCIntervalMs) {
            m_parts->contents->refreshFocusOfTOC();
        } else {
            // Once more after the scrolling stops.
            fnd::DelayedCalls::cancel(self, kRefreshFocusOfTOC, {});
            fnd::DelayedCalls::perform(self, kRefreshFocusOfTOC, {}, kTOCRetryMs,
                [this] { m_parts->contents->refreshFocusOfTOC(); });
        }
    }
}

void BookViewController::scrollViewDidZoom(ui::ScrollView *scrollView)
{
    if (m_parts->layout->scrollDelegateLocked())
        return;
    closeHighlightEdit();
    if (!pdfHandle() || !scrollView)
        return;
    const qreal zoom = scrollView->zoomScale();
    if (scrollView == m_pagingScrollView.get() && pageLayout() == 0) {
        ui::EdgeInsets inset;
        if (zoom < 1.0) {
            const qreal d = (scrollView->bounds().width() - scrollView->contentSize().width()) / 2;
            inset = { 0, d, 0, d };
        }
        scrollView->setContentInset(inset);
        setPdfZoomScale(float(zoom));
    }
    for (const auto &page : m_parts->layout->visiblePages())
        if (PDFPageView *view = page->imageView())
            view->setCurrZoom(float(zoom));
}

void BookViewController::scrollViewWillBeginDragging(ui::ScrollView *scrollView)
{
    if (scrollView && scrollView == m_pagingScrollView.get())
        m_parts->layout->beginDrag(*scrollView);
    if (!contentsPopoverShown(*this))
        m_parts->motionCues->hideBookHeader();
    m_parts->motionCues->closeFootBadges();
    if (const auto &editor = highlightViewController())
        editor->cacheDrawActionList();
    if (pdfHandle())
        for (const auto &page : m_parts->layout->visiblePages())
            if (PDFPageView *view = page->imageView())
                view->endMagnify();
}

void BookViewController::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool)
{
    if (scrollView && scrollView == m_pagingScrollView.get())
        m_parts->layout->endDrag(*scrollView);
    if (!contentsPopoverShown(*this))
        m_parts->motionCues->scheduleShowHeader();
    m_parts->motionCues->scheduleOpenFootBadge();
}

void BookViewController::scrollViewWillBeginDecelerating(ui::ScrollView *)
{
    m_parts->motionCues->closeFootBadges();
}

void BookViewController::scrollViewDidEndDecelerating(ui::ScrollView *)
{
    m_parts->motionCues->scheduleOpenFootBadge();
}

void BookViewController::scrollViewWillBeginZooming(ui::ScrollView *scrollView, ui::View *)
{
    if (scrollView && scrollView == m_pagingScrollView.get())
        m_parts->layout->setZooming(true);
    m_parts->motionCues->closeFootBadges();
    if (const auto &editor = highlightViewController())
        editor->cacheDrawActionList();
}

void BookViewController::scrollViewDidEndZooming(ui::ScrollView *scrollView, ui::View *, qreal)
{
    if (scrollView && scrollView == m_pagingScrollView.get())
        m_parts->layout->setZooming(false);
    m_parts->motionCues->scheduleOpenFootBadge();
}

// ---- Stepping in the vertical layout ----------------------------------------------------------

void BookViewController::verticalScrollup(double distance)
{
    // An EPUB steps inside its spine page first; EPUB pages are not shown by this reader yet.
    if (!m_parts->layout->isVertical() || m_parts->book->isEpub())
        return;
    m_parts->scroller->scrollUp(distance);
}

void BookViewController::verticalScrolldown(double distance)
{
    if (!m_parts->layout->isVertical() || m_parts->book->isEpub())
        return;
    m_parts->scroller->scrollDown(distance);
}

// ---- Slider -----------------------------------------------------------------------------------

const std::shared_ptr<ui::Slider> &BookViewController::fSlider() const
{
    return m_parts->slider->fSlider();
}

void BookViewController::refreshSlider()
{
    if (m_parts->slider->fSlider() && pdfHandle())
        m_parts->layout->setPageAtIndex(m_parts->slider->page() - 1);
    else if (m_parts->slider->fSlider() && epubDocument())
        m_parts->epubOpening->refreshSlider();
}

// An EPUB's label waits for its page count.
void BookViewController::refreshSliderLabel()
{
    if (pdfHandle())
        m_parts->slider->refreshSliderLabel();
    else if (epubDocument())
        m_parts->epubOpening->refreshSliderLabel();
}

// ---- Bars and badges --------------------------------------------------------------------------

void BookViewController::toggleShowBar()
{
    if (const auto pane = readerPane())
        pane->toggleBar();
}
