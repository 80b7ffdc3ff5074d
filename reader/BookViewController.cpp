// The reader's set-up and teardown, its memory warnings, the window's smart-zoom and quick-look
// requests, resigning active, and the small services other panes ask of it (editability, edit
// author, going to a page, the page container look-ups).
#include "reader/BookViewControllerParts.h"

#include "epub/EPubWebViewDelegate.h"
#include "reader/BookContents.h"
#include "reader/BookContentsHost.h"
#include "reader/BookOpening.h"
#include "reader/BookSearch.h"
#include "reader/DictionaryLookUp.h"
#include "reader/DrawingEditor.h"
#include "reader/EpubOpening.h"
#include "reader/EpubPages.h"
#include "reader/NoteCommands.h"
#include "reader/NoteDrop.h"
#include "reader/ReaderDrawingHost.h"
#include "reader/ReaderMenuHost.h"
#include "reader/ReaderMenus.h"
#include "reader/SelectionCommands.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "drawing/HighlightViewController.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "pdf/view/ViewNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/FocusNote.h"
#include "reader/HighlightMaker.h"
#include "reader/NoteLineRefresh.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PDFSearchQueryOperation.h"
#include "reader/PageBookmarks.h"
#include "reader/PageContainerObserver.h"
#include "reader/PageMotionCues.h"
#include "reader/PageScroller.h"
#include "reader/PageSelection.h"
#include "reader/PageSlider.h"
#include "reader/PdfAnnotationImport.h"
#include "reader/PdfExportJob.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderCloud.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderNotebookPane.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderObserverTable.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderStoreRefresh.h"
#include "reader/ReaderTips.h"
#include "reader/ReaderWorkspace.h"
#include "reader/ReadingPlaceTimer.h"
#include "reader/SelectionGestures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcHosts, "vellorance.reader.hosts")

const QByteArray kDelayResetLowMemMode = QByteArrayLiteral("delayResetLowMemMode");
const QByteArray kFreeThumbImage = QByteArrayLiteral("freeThumbImage");

} // namespace

// ---- What the observed notifications ask of the reader ---------------------------------------------

class BookViewController::Parts::ObserverReader : public ObservingReader
{
public:
    explicit ObserverReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    bool isActiveReader() const override { return m_reader.isActiveReader(); }
    void setKeyboardShowing(bool showing) override { m_reader.m_keyboardShowing = showing; }
    void refreshCropBox(const fnd::Notification &notification) override
    {
        m_reader.refreshCropBox(notification);
    }

    // With only the notebook shown the page containers go; otherwise the render documents are
    // opened afresh, low-memory mode (visible pages only) holds for kLowMemoryModeMs after the last
    // warning, the pages are tiled again and their thumbnails dropped on the next turn.
    void didReceiveMemoryWarning() override
    {
        BookViewController &r = m_reader;
        if (studyDisplayMode() == StudyDisplayMode::NotebookOnly) {
            // The notebook fills the workspace: the next tiling builds the containers again.
            r.m_parts->layout->clearPages();
            return;
        }
        r.m_parts->document->reopenRenderDocuments();
        r.m_parts->layout->setLowMemoryMode(true);
        const void *self = &r;
        fnd::DelayedCalls::cancel(self, kDelayResetLowMemMode, {});
        fnd::DelayedCalls::perform(self, kDelayResetLowMemMode, {}, kLowMemoryModeMs,
            [&r] { r.m_parts->layout->setLowMemoryMode(false); });
        r.m_parts->layout->tilePages();
        if (!r.pdfHandle())
            return;
        QList<std::weak_ptr<PDFPageScrollView>> pages;
        for (const auto &page : r.m_parts->layout->visiblePages())
            pages.append(page);
        fnd::DelayedCalls::perform(self, kFreeThumbImage, {}, 0, [pages] {
            for (const auto &weak : pages)
                if (const auto page = weak.lock(); page && page->imageView())
                    page->imageView()->freeThumbImage();
        });
    }

    // The active reader saves its layout and hides bare highlights when its notebook asks to; every
    // reader closes its look-up, stops the note audio of an action player and asks for the store to
    // be saved.
    void resignActive() override
    {
        BookViewController &r = m_reader;
        if (r.isActiveReader()) {
            if (r.m_hosts.workspace)
                r.m_hosts.workspace->saveBookViewStatus();
            if (r.m_hosts.notebookPane
                && CvModelTool::sharedInstance()->isHideHighlightsOfTopic(r.m_parts->book->topicId()))
                r.m_hosts.notebookPane->hideHighlights(true, true);
        }
        r.m_parts->dictionary->dismissReference();
        if (r.m_hosts.audio && r.m_hosts.audio->hasActionsPlayController())
            r.m_hosts.audio->stopAudioPlayer();
        fnd::NotificationCenter::defaultCenter().post(notif::kSaveDatabase, static_cast<const void *>(&r));
    }

    // Only the active reader shows a 2 s message naming the file.
    void pdfLoadError(const QString &fileName) override
    {
        if (!m_reader.isActiveReader())
            return;
        const QString name = QFileInfo(fileName).fileName();
        const QString message
            = QCoreApplication::translate("Localizable", "PDF load error, can not access the file: %@")
                  .replace(QLatin1String("%@"), name);
        // The message covers the root view (the window's content).
        QRectF frame;
        if (ui::View *view = m_reader.readerView(); view && view->window()) {
            ui::Window *window = view->window();
            ui::View *root = window->rootViewController() ? window->rootViewController()->view() : window;
            frame = root->convertRectTo(root->bounds(), nullptr);
        }
        fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, static_cast<const void *>(&m_reader),
            { { QStringLiteral("message"), message },
                { QStringLiteral("duration"), QVariant::fromValue(2.0f) },
                { QStringLiteral("frame"), frame } });
    }

private:
    BookViewController &m_reader;
};

BookViewController::Parts::Parts(BookViewController &owner)
    : reader(owner)
{
}

BookViewController::Parts::~Parts() = default;

// The queue exists from construction on: page views made before the view loads queue on it. Its
// width is set again in loadView (one operation until a book has opened).
void BookViewController::Parts::build()
{
    BookViewController *r = &reader;
    const void *self = static_cast<const void *>(r);
    book = std::make_unique<OpenBook>(reader.m_hosts, self);
    document = std::make_unique<ReaderDocument>([r] { ActiveReader::readerHandleChanged(r); });
    position = std::make_unique<ReadingPosition>(*document);
    placeTimer = std::make_unique<ReadingPlaceTimer>(self, [r] {
        // While the book is drawn into a PDF the position follows the pages drawn, not the user.
        if (r->syncmode())
            return false;
        r->storeReadingPlace();
        return true;
    });
    queue = std::make_unique<fnd::OperationQueue>(QStringLiteral("BookViewController"));
    focus = makeFocus();
    search = std::make_unique<BookSearch>(*document);
    drawingHost = std::make_shared<ReaderDrawingHost>(reader);
    drawingEditor = makeDrawingEditor();
    slider = std::make_unique<PageSlider>();
    layout = makePageLayout();
    noteLineRefresh = makeNoteLineRefresh();
    scroller = std::make_unique<PageScroller>([r] { return r->pdfHandle() && r->pageLayout() == 0; });
    positions = makePositionHistory();
    motionCues = makeMotionCues();
    pageObserver = makePageObserver();
    pageSelection = makePageSelection();
    selectionGestures = makeSelectionGestures();
    gestures = makeGestures();
    highlightMaker = makeHighlightMaker();
    menuHost = makeMenuHost();
    menus = std::make_shared<ReaderMenus>(*menuHost, r);
    noteCommands = makeNoteCommands();
    dictionary = std::make_shared<DictionaryLookUp>([r] { return r->view(); });
    storeRefresh = makeStoreRefresh();
    tips = makeTips();
    annotationImport = makeAnnotationImport();
    commands = makeCommands();
    contents = makeContents();
    pdfExport = makePdfExport();
    bookmarks = makeBookmarks();
    noteDrop = makeNoteDrop();
    lasso = makeLasso();
    makeEpubParts();
    opening = makeOpening();
    queue->setMaxConcurrentOperationCount(1);
    observingReader = std::make_unique<ObserverReader>(reader);
    observers = std::make_unique<ReaderObserverTable>(self,
        ReaderObserverTable::Targets { *observingReader, *gestures, *annotationImport, *commands, *noteDrop,
            *noteCommands, *positions, *layout, *pdfExport, *storeRefresh });
}

BookViewController::BookViewController()
    : m_parts(std::make_unique<Parts>(*this))
{
    m_parts->build();
}

// Observers and delayed calls go first, so nothing reaches a reader half torn down; then the
// recognisers leave the paging scroll view (which a pane may still hold) with no delegate, and a
// book still open is given back: its containers leave that view and the handle this reader opened
// is closed (a handle handed in from outside stays with its owner). The queue goes last: its
// destructor cancels what is pending and waits for what runs, whose results reach their page
// views through weak guards.
BookViewController::~BookViewController()
{
    m_parts->observers.reset();
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    ActiveReader::readerGone(this);
    m_parts->search.reset();
    m_parts->gestures->uninstall();
    if (m_pagingScrollView && m_pagingScrollView->delegate() == this)
        m_pagingScrollView->setDelegate(nullptr);
    m_parts->opening->releaseOpenedDocument();
    m_parts->queue.reset();
}

PdfRenderContext *BookViewController::renderContext()
{
    return ReaderDocument::renderContext();
}

void BookViewController::loadView()
{
    // 1. Plain state: the members start at these values (the header's initialisers) and are not
    // set again here, so a book opened before the view was first asked for stays open.
    // 2. One operation at a time until a book has opened.
    m_parts->queue->setMaxConcurrentOperationCount(1);
    // 3, 4.
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    m_autoDictionaryMode = defaults.boolForKey(QStringLiteral("corvane_autodictionary"));
    // 5. Any non-zero layout value is the vertical layout (2 and -1 too).
    const std::optional<QVariantMap> uiStatus = CvModelTool::sharedInstance()->getUiStatus();
    m_parts->layout->setViewmode(
        uiStatus && uiStatus->value(QStringLiteral("bookviewmode")).toInt() != 0 ? 1 : 0);
    // 6.
    setHighlightMode(0);
    m_parts->positions->reset();
    // 7. The paging scroll view becomes the reader's view.
    m_pagingScrollView = std::make_shared<CvUIBookScrollView>(frameForPagingScrollView(true));
    if (const auto self = std::static_pointer_cast<BookViewController>(weak_from_this().lock()))
        m_pagingScrollView->setController(self);
    m_pagingScrollView->setPagingEnabled(true);
    m_pagingScrollView->setBouncesZoom(true);
    m_pagingScrollView->setBackgroundColor(Qt::transparent);
    m_pagingScrollView->setShowsVerticalScrollIndicator(pageLayout() == 0);
    m_pagingScrollView->setShowsHorizontalScrollIndicator(false);
    m_pagingScrollView->setContentSize(m_parts->layout->contentSize());
    m_pagingScrollView->setDelegate(this);
    m_pagingScrollView->setDecelerationRate(ui::ScrollView::kDecelerationRateNormal);
    setView(m_pagingScrollView);
    // 8.
    m_verticalZoomView = std::make_shared<ui::View>(QRectF(QPointF(), m_pagingScrollView->contentSize()));
    m_pagingScrollView->addSubview(m_verticalZoomView);
    m_verticalZoomView->setClipsToBounds(false);
    m_verticalZoomView->setHidden(true);
    m_pagingScrollView->setMinimumZoomScale(1);
    m_pagingScrollView->setMaximumZoomScale(1);
    m_parts->layout->setViews(m_pagingScrollView.get(), m_verticalZoomView.get());
    m_parts->scroller->setScrollView(m_pagingScrollView.get());
    // 9. The recognisers; the PDF open enables those that start disabled.
    m_parts->gestures->install(*m_pagingScrollView);
    // 10.
    m_pagingScrollView->setMinimumZoomScale(pageLayout() == 1 ? 1 : 0.5);
    m_pagingScrollView->setMaximumZoomScale(pageLayout() == 1 ? 1 : 20);
    // 11.
    m_parts->layout->clearPages();
    m_parts->layout->tilePages();
    // 12.
    m_parts->drawingEditor->loadLastPenMode();
    // 13. The observers, in the table's order.
    m_parts->observers->startSetUpRows();
    // 14, 15.
    startobserver();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kUpdateColorQueueMenu, static_cast<const void *>(this));
}

void BookViewController::startobserver()
{
    m_parts->observers->startStoreRows();
}

void BookViewController::stopobserver()
{
    m_parts->observers->stopStoreRows();
}

ui::View *BookViewController::readerView() const
{
    if (m_pagingScrollView)
        return m_pagingScrollView.get();
    // A view installed from outside (setView) instead of the loaded one.
    return isViewLoaded() ? const_cast<BookViewController *>(this)->view() : nullptr;
}

StudyDisplayMode BookViewController::studyDisplayMode()
{
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    return workspace ? workspace->displayMode() : StudyDisplayMode::DocumentOnly;
}

void BookViewController::SmartZoomFromWindow(const QPointF &windowPoint, const ui::View *window)
{
    ui::View *view = readerView();
    if (!pdfHandle() || !view)
        return;
    const QPointF location = view->convertPointFrom(windowPoint, window);
    if (!view->bounds().contains(location) || studyDisplayMode() == StudyDisplayMode::NotebookOnly)
        return;
    const std::shared_ptr<PDFPageScrollView> page = currPageViewOfPoint(location);
    if (pageLayout() == 1) {
        if (pdfZoomScale() != 1.0f) {
            setPdfZoomScale(1);
            return;
        }
        // Defensive: no container, or one without its page view, has nothing to keep in place.
        if (!page || !page->imageView()) {
            setPdfZoomScale(kSmartZoomScale);
            return;
        }
        const QPointF inImage = page->imageView()->convertPointFrom(location, view);
        setPdfZoomScale(kSmartZoomScale);
        if (PDFPageView *image = page->imageView()) {
            // A page narrower than its container sits at its left edge: never scroll before it.
            const QPointF target = page->contentOffset() + (image->convertPointTo(inImage, view) - location);
            page->setContentOffset({ qMax<qreal>(0, target.x()), qMax<qreal>(0, target.y()) });
        }
        return;
    }
    if (!m_pagingScrollView || !m_verticalZoomView)
        return;
    const QPointF offset = m_pagingScrollView->contentOffset();
    const QPointF inZoomView = m_verticalZoomView->convertPointFrom(location, view);
    setPdfZoomScale(pdfZoomScale() != 1.0f ? 1.0f : kSmartZoomScale);
    const QPointF target = offset + (m_verticalZoomView->convertPointTo(inZoomView, view) - location);
    m_pagingScrollView->setContentOffset({ qMax<qreal>(0, target.x()), qMax<qreal>(0, target.y()) });
}

void BookViewController::QuickLookFromWindow(const QPointF &windowPoint, const ui::View *window)
{
    ui::View *view = readerView();
    if (!pdfHandle() || !view)
        return;
    const QPointF location = view->convertPointFrom(windowPoint, window);
    if (!view->bounds().contains(location))
        return;
    const std::shared_ptr<PDFPageScrollView> page = currPageViewOfPoint(location);
    if (!page || !page->imageView())
        return;
    PDFPageView *image = page->imageView();
    const QPointF inPage = image->viewToCvt(image->convertPointFrom(location, view));
    m_parts->pageSelection->setPDFSelectionAtPoint(int(page->index()) + 1, inPage);
    m_parts->pageSelection->refreshSelection();
    m_parts->commands->goDictionary({});
}

ui::View *BookViewController::viewForZoomingInScrollView(ui::ScrollView *scrollView)
{
    if (scrollView && scrollView == m_pagingScrollView.get() && pdfHandle() && m_verticalZoomView
        && !m_verticalZoomView->isHidden())
        return m_verticalZoomView.get();
    return nullptr;
}

void BookViewController::setHosts(const ReaderHosts &hosts)
{
    m_hosts = hosts;
    m_parts->menus->setWorkspace(hosts.workspace);
    if (const QStringList missing = hosts.missing(); !missing.isEmpty())
        qCWarning(lcHosts) << "reader without hosts for:" << missing.join(QStringLiteral(", "));
}

bool BookViewController::isNoteEditable(const CvBookNote *note) const
{
    if (m_hosts.noteLine && m_hosts.noteLine->noteLineReviewing())
        return false;
    if (!note || !m_parts->book->topicIsForum() || note->author().isEmpty())
        return true;
    // Nobody signed in: a discussion notebook's authored notes stay read-only.
    const QString user = m_hosts.cloud ? m_hosts.cloud->currentCloudUser() : QString();
    return !user.isEmpty() && note->author() == user;
}

QString BookViewController::authorOfEdit(const CvBookNote *note) const
{
    const QString user
        = fnd::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("corvane_icloudcurrentuser"));
    if (!note || user.isEmpty() || note->author().isEmpty() || note->author() == user)
        return {};
    return user;
}

std::shared_ptr<PDFPageScrollView> BookViewController::currPageViewOfPoint(const QPointF &point) const
{
    ui::View *view = readerView();
    for (const auto &page : m_parts->layout->visiblePages())
        if (page->bounds().contains(page->convertPointFrom(point, view)))
            return page;
    return currPageView();
}

std::shared_ptr<PDFPageScrollView> BookViewController::currPageView() const
{
    for (const auto &page : m_parts->layout->visiblePages())
        if (page->index() + 1 == quint64(m_parts->position->currPage()))
            return page;
    return nullptr;
}

void BookViewController::openLinkWithEpubPageNo(int page, double percent)
{
    m_parts->position->openLinkWithEpubPageNo(page, percent);
}

bool BookViewController::isActiveReader() const
{
    return ActiveReader::reader().get() == this;
}
