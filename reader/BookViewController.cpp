// The reader's set-up and teardown, its memory warnings, the window's smart-zoom and quick-look
// requests, resigning active, and the small services other panes ask of it (editability, edit
// author, going to a page, the page container look-ups).
#include "reader/BookViewController.h"

#include "reader/BookContents.h"
#include "reader/BookOpening.h"
#include "reader/BookSearch.h"
#include "reader/DictionaryLookUp.h"
#include "reader/DrawingEditor.h"
#include "reader/NoteCommands.h"
#include "reader/NoteDrop.h"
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

class BookViewController::ObserverReader : public ObservingReader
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
            r.m_layout->clearPages();
            return;
        }
        r.m_document->reopenRenderDocuments();
        r.m_layout->setLowMemoryMode(true);
        const void *self = &r;
        fnd::DelayedCalls::cancel(self, kDelayResetLowMemMode, {});
        fnd::DelayedCalls::perform(
            self, kDelayResetLowMemMode, {}, kLowMemoryModeMs, [&r] { r.m_layout->setLowMemoryMode(false); });
        r.m_layout->tilePages();
        if (!r.pdfHandle())
            return;
        QList<std::weak_ptr<PDFPageScrollView>> pages;
        for (const auto &page : r.m_layout->visiblePages())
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
                && CvModelTool::sharedInstance()->isHideHighlightsOfTopic(r.m_book->topicId()))
                r.m_hosts.notebookPane->hideHighlights(true, true);
        }
        r.m_dictionary->dismissReference();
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

// The queue exists from construction on: page views made before the view loads queue on it. Its
// width is set again in loadView (one operation until a book has opened).
BookViewController::BookViewController()
    : m_book(std::make_unique<OpenBook>(m_hosts, static_cast<const void *>(this)))
    , m_document(std::make_unique<ReaderDocument>([this] { ActiveReader::readerHandleChanged(this); }))
    , m_position(std::make_unique<ReadingPosition>(*m_document))
    , m_queue(std::make_unique<fnd::OperationQueue>(QStringLiteral("BookViewController")))
    , m_focus(makeFocus())
    , m_search(std::make_unique<BookSearch>(*m_document))
    , m_drawingEditor(makeDrawingEditor())
    , m_slider(std::make_unique<PageSlider>())
    , m_layout(makePageLayout())
    , m_noteLineRefresh(makeNoteLineRefresh())
    , m_scroller(std::make_unique<PageScroller>([this] { return pdfHandle() && pageLayout() == 0; }))
    , m_positions(makePositionHistory())
    , m_motionCues(makeMotionCues())
    , m_pageObserver(makePageObserver())
    , m_pageSelection(makePageSelection())
    , m_selectionGestures(makeSelectionGestures())
    , m_gestures(makeGestures())
    , m_highlightMaker(makeHighlightMaker())
    , m_menuHost(makeMenuHost())
    , m_menus(std::make_shared<ReaderMenus>(*m_menuHost, this))
    , m_noteCommands(makeNoteCommands())
    , m_dictionary(std::make_shared<DictionaryLookUp>([this] { return view(); }))
    , m_storeRefresh(makeStoreRefresh())
    , m_tips(makeTips())
    , m_annotationImport(makeAnnotationImport())
    , m_commands(makeCommands())
    , m_contents(std::make_shared<BookContents>(static_cast<BookContentsHost &>(*this)))
    , m_pdfExport(makePdfExport())
    , m_bookmarks(makeBookmarks())
    , m_noteDrop(makeNoteDrop())
    , m_lasso(makeLasso())
    , m_opening(makeOpening())
{
    m_queue->setMaxConcurrentOperationCount(1);
    m_observingReader = std::make_unique<ObserverReader>(*this);
    m_observers = std::make_unique<ReaderObserverTable>(static_cast<const void *>(this),
        ReaderObserverTable::Targets { *m_observingReader, *m_gestures, *m_annotationImport, *m_commands,
            *m_noteDrop, *m_noteCommands, *m_positions, *m_layout, *m_pdfExport, *m_storeRefresh });
}

// Observers and delayed calls go first, so nothing reaches a reader half torn down; then the
// recognisers leave the paging scroll view (which a pane may still hold) with no delegate, and a
// book still open is given back: its containers leave that view and the handle this reader opened
// is closed (a handle handed in from outside stays with its owner). The queue goes last: its
// destructor cancels what is pending and waits for what runs, whose results reach their page
// views through weak guards.
BookViewController::~BookViewController()
{
    m_observers.reset();
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    ActiveReader::readerGone(this);
    m_search.reset();
    m_gestures->uninstall();
    if (m_pagingScrollView && m_pagingScrollView->delegate() == this)
        m_pagingScrollView->setDelegate(nullptr);
    m_opening->releaseOpenedDocument();
    m_queue.reset();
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
    m_queue->setMaxConcurrentOperationCount(1);
    // 3, 4.
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    m_autoDictionaryMode = defaults.boolForKey(QStringLiteral("corvane_autodictionary"));
    // 5. Any non-zero layout value is the vertical layout (2 and -1 too).
    const std::optional<QVariantMap> uiStatus = CvModelTool::sharedInstance()->getUiStatus();
    m_layout->setViewmode(uiStatus && uiStatus->value(QStringLiteral("bookviewmode")).toInt() != 0 ? 1 : 0);
    // 6.
    setHighlightMode(0);
    m_positions->reset();
    // 7. The paging scroll view becomes the reader's view.
    m_pagingScrollView = std::make_shared<CvUIBookScrollView>(frameForPagingScrollView(true));
    if (const auto self = std::static_pointer_cast<BookViewController>(weak_from_this().lock()))
        m_pagingScrollView->setController(self);
    m_pagingScrollView->setPagingEnabled(true);
    m_pagingScrollView->setBouncesZoom(true);
    m_pagingScrollView->setBackgroundColor(Qt::transparent);
    m_pagingScrollView->setShowsVerticalScrollIndicator(pageLayout() == 0);
    m_pagingScrollView->setShowsHorizontalScrollIndicator(false);
    m_pagingScrollView->setContentSize(m_layout->contentSize());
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
    m_layout->setViews(m_pagingScrollView.get(), m_verticalZoomView.get());
    m_scroller->setScrollView(m_pagingScrollView.get());
    // 9. The recognisers; the PDF open enables those that start disabled.
    m_gestures->install(*m_pagingScrollView);
    // 10.
    m_pagingScrollView->setMinimumZoomScale(pageLayout() == 1 ? 1 : 0.5);
    m_pagingScrollView->setMaximumZoomScale(pageLayout() == 1 ? 1 : 20);
    // 11.
    m_layout->clearPages();
    m_layout->tilePages();
    // 12.
    m_drawingEditor->loadLastPenMode();
    // 13. The observers, in the table's order.
    m_observers->startSetUpRows();
    // 14, 15.
    startobserver();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kUpdateColorQueueMenu, static_cast<const void *>(this));
}

void BookViewController::startobserver()
{
    m_observers->startStoreRows();
}

void BookViewController::stopobserver()
{
    m_observers->stopStoreRows();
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
    m_pageSelection->setPDFSelectionAtPoint(int(page->index()) + 1, inPage);
    m_pageSelection->refreshSelection();
    m_commands->goDictionary({});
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
    m_menus->setWorkspace(hosts.workspace);
    if (const QStringList missing = hosts.missing(); !missing.isEmpty())
        qCWarning(lcHosts) << "reader without hosts for:" << missing.join(QStringLiteral(", "));
}

bool BookViewController::isNoteEditable(const CvBookNote *note) const
{
    if (m_hosts.noteLine && m_hosts.noteLine->noteLineReviewing())
        return false;
    if (!note || !m_book->topicIsForum() || note->author().isEmpty())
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
    for (const auto &page : m_layout->visiblePages())
        if (page->bounds().contains(page->convertPointFrom(point, view)))
            return page;
    return currPageView();
}

std::shared_ptr<PDFPageScrollView> BookViewController::currPageView() const
{
    for (const auto &page : m_layout->visiblePages())
        if (page->index() + 1 == quint64(m_position->currPage()))
            return page;
    return nullptr;
}

void BookViewController::openLinkWithEpubPageNo(int page, double percent)
{
    m_position->openLinkWithEpubPageNo(page, percent);
}

bool BookViewController::isActiveReader() const
{
    return ActiveReader::reader().get() == this;
}
