// Opening and closing books: suffix dispatch (the PDF open itself is BookOpening's, answered here
// by the reader's OpeningReader), the crop in screen orientation, the PDF zoom and the page slider.
//
// States: closed (no handle, no book, no notebook; page recognisers off), opening (inside openBook
// only; nothing is shown until the containers are tiled at its end), PDF open (from an open that
// found the document to the next closeBook; every open begins with one). A failed open leaves the
// book and notebook set but no pages: the slider runs from 1 to 0 and the open answers false.
#include "reader/BookViewControllerParts.h"

#include "reader/BookContents.h"
#include "reader/BookOpening.h"
#include "reader/DictionaryLookUp.h"
#include "reader/DrawingEditor.h"
#include "reader/EpubOpening.h"
#include "reader/OpenBook.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderNotebookPane.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/FocusNote.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageMotionCues.h"
#include "reader/PageScroller.h"
#include "reader/PageSlider.h"
#include "reader/PdfAnnotationImport.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderLibrary.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderTips.h"
#include "reader/ReadingPlaceTimer.h"
#include "reader/VerticalPageRatio.h"

void BookViewController::refreshCropBox(const fnd::Notification &notification)
{
    if (!isActiveReader())
        return;
    const QRectF inView = notification.value(QStringLiteral("cropRect")).toRectF();
    if (!m_parts->document->takeCropInView(inView, m_parts->position->currPage(), m_parts->book->md5real())
        || !pdfHandle())
        return;
    m_parts->layout->setVerticalPageRatio(VerticalPageRatio::measure(pdfHandle()));
    if (m_parts->layout->isVertical())
        m_parts->layout->resizeVerticalViewport();
    // A new crop changes every page's picture and size: containers are made again.
    m_parts->layout->clearPages();
    m_parts->layout->tilePages();
}

// ---- The open document ----------------------------------------------------------------------

PdfModel *BookViewController::pdfHandle() const
{
    return m_parts->document->handle();
}
// ---- What the opening asks of the reader ------------------------------------------------------

class BookViewController::Parts::OpeningReader : public BookOpening::Reader
{
public:
    explicit OpeningReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    bool keyboardShowing() const override { return m_reader.m_keyboardShowing; }
    void preparePagingView(bool paged) override
    {
        if (const auto &scrollView = m_reader.m_pagingScrollView) {
            scrollView->setPagingEnabled(paged);
            const bool zooms = m_reader.m_verticalZoomView && !paged;
            scrollView->setMinimumZoomScale(zooms ? 0.5 : 1);
            scrollView->setMaximumZoomScale(zooms ? 20 : 1);
        }
        if (m_reader.m_verticalZoomView)
            m_reader.m_verticalZoomView->setHidden(paged);
    }
    QSizeF viewSize() const override { return m_reader.m_parts->layout->readerViewSize(); }
    double screenScale() const override { return PageLayout::screenScale(); }
    void resizeVerticalViewport() override { m_reader.m_parts->layout->resizeVerticalViewport(); }
    void setOpenedBook(std::shared_ptr<CvBook> book, std::shared_ptr<CvBookConfig> config) override
    {
        m_reader.m_parts->book->setRecords(std::move(book), std::move(config));
    }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    void restoreStoredZoom() override;
    void setPageAtIndex(int index) override { m_reader.m_parts->layout->setPageAtIndex(index); }
    void setPageRecognisersEnabled(bool enabled) override
    {
        m_reader.m_parts->gestures->setPageRecognisersEnabled(enabled);
    }
    void refreshNotesLater(double seconds) override
    {
        m_reader.refreshNotelineAsync(QVariantMap { { QStringLiteral("NotesDirty"), true } }, seconds);
    }
    ui::Window *alertWindow() const override
    {
        return m_reader.isViewLoaded() ? m_reader.view()->window() : nullptr;
    }
    void goToLibrary() override
    {
        if (m_reader.m_hosts.library)
            m_reader.m_hosts.library->goRootHome();
    }

private:
    BookViewController &m_reader;
};

// Resetting the scroll view's zoom would store 1 through the delegate: the stored zoom is kept
// aside, and the scroll view is reset without its delegate.
void BookViewController::Parts::OpeningReader::restoreStoredZoom()
{
    BookViewController &r = m_reader;
    const std::shared_ptr<CvBookConfig> &config = r.m_parts->book->config();
    const QVariant keptScale = config ? config->value(QString(attr::kFontScale)) : QVariant();
    if (r.m_parts->layout->scrollDelegateLocked() && r.m_pagingScrollView)
        r.m_pagingScrollView->setZoomScale(1);
    r.m_parts->layout->setScrollDelegateLocked(false);
    if (config)
        config->setValue(QString(attr::kFontScale), keptScale);

    if (r.m_pagingScrollView)
        r.m_pagingScrollView->setDelegate(nullptr);
    r.m_parts->layout->resetPagingScrollView();
    const float storedScale = keptScale.toFloat();
    r.setPdfZoomScale(storedScale != 0 ? storedScale : 1.0f);
    if (r.m_pagingScrollView)
        r.m_pagingScrollView->setDelegate(&r);

    if (r.pageLayout() != 1 && r.m_parts->layout->pdfZoomScale() != 1 && r.m_pagingScrollView) {
        r.m_parts->layout->setScrollDelegateLocked(true);
        r.m_pagingScrollView->setZoomScale(r.m_parts->layout->pdfZoomScale());
        const QString fontName = config ? config->string(QString(attr::kFontName)) : QString();
        const double fraction = fontName.section(QLatin1Char(';'), 0, 0).toDouble();
        r.m_pagingScrollView->setContentOffset(QPointF(fraction * r.m_pagingScrollView->contentSize().width(),
            r.m_pagingScrollView->contentOffset().y()));
        r.m_parts->layout->setScrollDelegateLocked(false);
    }
}

std::unique_ptr<BookOpening> BookViewController::Parts::makeOpening()
{
    return std::make_unique<BookOpening>(std::make_unique<OpeningReader>(reader),
        static_cast<const void *>(&reader), *document, *position, *layout, *slider, *contents,
        *annotationImport, *positions, *queue);
}

// ---- Opening and closing --------------------------------------------------------------------

bool BookViewController::openBook(std::shared_ptr<CvBook> book, const QString &topicid, const QString &noteid,
    const std::optional<BookLocation> &location)
{
    // The pane names the book before it opens it; the close in between must not lose that.
    const QString md5 = m_parts->book->md5();
    closeBook();
    m_parts->book->setName(md5, QString());

    m_parts->layout->resetPagingScrollView();
    if (m_pagingScrollView)
        m_pagingScrollView->setDirectionalLockEnabled(true);

    CvModelTool *tool = CvModelTool::sharedInstance();
    m_parts->book->open(topicid);
    m_parts->layout->setLowMemoryMode(false);

    const std::shared_ptr<ReaderPane> pane = readerPane();
    if (!book) {
        if (pane)
            pane->toolBarWillAppear();
        if (const auto topic = tool->getTopicFromId(topicid))
            topic->setValue(QString(attr::kLastvisit), fnd::Clock::now());
        m_parts->position->setCurrBookLocation(std::nullopt);
        return false;
    }

    m_parts->positions->postHistoryCounts();

    bool opened = false;
    const QString file = book->file();
    if (file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        opened = m_parts->opening->pdfOpenBook(book, noteid, location);
        // The page it opened at is the stored one, or the one asked for: nothing to store yet.
        m_parts->placeTimer->settle(m_parts->position->currPage());
    } else if (file.endsWith(QLatin1String(".epub"), Qt::CaseInsensitive)) {
        opened = m_parts->epubOpening->epubOpenBook(
            book, tool->getBookConfigFromMd5(book->md5real()), noteid, location);
        if (!opened)
            m_parts->position->setCurrBookLocation(std::nullopt);
    } else {
        m_parts->position->setCurrBookLocation(std::nullopt);
        return false;
    }
    if (pane)
        pane->toolBarWillAppear();
    return opened;
}

// Each part forgets the book with one call, in this order: what runs over the pages ends first, while
// the pages and the document are still there (the drawing editor stores what was drawn on them);
// then every delayed call aimed at the reader goes, and only after that is an empty focus note
// dropped, so its deletion 0.2 s later is not cancelled with the rest; then the book's contents,
// position, pages, focus, selection and document go, and the page recognisers turn off.
void BookViewController::closeBook()
{
    if (m_hosts.notebookPane && !m_parts->book->topicId().isEmpty()
        && CvModelTool::sharedInstance()->isHideHighlightsOfTopic(m_parts->book->topicId()))
        m_hosts.notebookPane->hideHighlights(true, false);
    m_parts->book->beginClose();

    m_parts->lasso->cancelLasso();
    m_parts->lasso->cancelScratch();
    m_parts->queue->cancelAllOperations();
    m_parts->drawingEditor->closeHighlightEdit();
    m_parts->dictionary->dismissReference();

    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_parts->placeTimer->forget();
    m_parts->focus->removeNullNote();
    m_parts->tips->cancelWaiting();
    m_parts->slider->cancelPendingHide();
    m_parts->scroller->cancelPending();
    m_parts->motionCues->cancelPending();

    m_parts->contents->clear();
    m_parts->book->setRecords(nullptr, nullptr);
    m_parts->position->bookClosed();

    m_parts->layout->clearPages();
    m_parts->focus->forget();
    m_parts->selection.clear();
    if (const std::shared_ptr<ReaderPane> pane = readerPane())
        pane->endNoteLineEditing();

    m_parts->document->close();
    m_parts->epubOpening->close();
    m_parts->book->close();

    m_parts->gestures->setPageRecognisersEnabled(false);
    m_parts->annotationImport->resetPrompt();
    if (m_pagingScrollView)
        m_pagingScrollView->setDirectionalLockEnabled(false);
}

void BookViewController::setPdfZoomScale(float scale)
{
    m_parts->layout->setPdfZoomScale(scale);
    if (m_parts->book->config())
        m_parts->book->config()->setValue(QString(attr::kFontScale), double(scale));
    if (pageLayout() != 1) {
        if (m_pagingScrollView && m_pagingScrollView->zoomScale() != scale)
            m_pagingScrollView->setZoomScale(scale);
        return;
    }
    for (const auto &page : m_parts->layout->visiblePages())
        if (page->zoomScale() != scale)
            page->setZoomScale(scale);
}

void BookViewController::setToolBarControls(std::shared_ptr<ui::Slider> slider,
    std::shared_ptr<ui::Label> sliderLabel, std::shared_ptr<ui::ProgressView> progressView,
    std::shared_ptr<ui::Label> progressInfo)
{
    m_parts->slider->setControls(
        std::move(slider), std::move(sliderLabel), std::move(progressView), std::move(progressInfo));
}
