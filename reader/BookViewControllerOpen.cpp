// Opening and closing books: suffix dispatch, the PDF open with its password road, the crop in
// screen orientation, the vertical page ratio, the contents, the PDF zoom and the page slider.
//
// States: closed (no handle, no book, no notebook; page recognisers off), opening (inside openBook
// only; nothing is shown until the containers are tiled at its end), PDF open (from an open that
// found the document to the next closeBook; every open begins with one). A failed open leaves the
// book and notebook set but no pages: the slider runs from 1 to 0 and the open answers false.
#include "reader/BookViewController.h"
#include "reader/PositionHistory.h"

#include "reader/BookContents.h"

#include "base/AppServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "pdf/view/ViewNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/TableView.h"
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
#include "reader/ReaderDocument.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderLibrary.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderTips.h"
#include "reader/VerticalPageRatio.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace {

// The platform's reader shows pages of the file (it repairs what the engine refuses).
bool readableElsewhere(const QString &path)
{
    const std::unique_ptr<pdfkit::PdfDocument> document = pdfkit::PdfDocument::open(path);
    return document && document->pageCount() > 0;
}

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

} // namespace

void BookViewController::refreshCropBox(const fnd::Notification &notification)
{
    if (!isActiveReader())
        return;
    const QRectF inView = notification.value(QStringLiteral("cropRect")).toRectF();
    if (!m_document->takeCropInView(
            inView, m_position->currPage(), m_currBook ? m_currBook->md5real() : QString())
        || !pdfHandle())
        return;
    m_layout->setVerticalPageRatio(VerticalPageRatio::measure(pdfHandle()));
    if (m_layout->isVertical())
        resizeVerticalViewport();
    // A new crop changes every page's picture and size: containers are made again.
    m_layout->clearPages();
    m_layout->tilePages();
}

// ---- The open document ----------------------------------------------------------------------

PdfModel *BookViewController::pdfHandle() const
{
    return m_document->handle();
}
// ---- Opening and closing --------------------------------------------------------------------

bool BookViewController::openBook(std::shared_ptr<CvBook> book, const QString &topicid, const QString &noteid,
    const std::optional<BookLocation> &location)
{
    // The pane names the book before it opens it; the close in between must not lose that.
    const QString md5 = m_currentBookMd5;
    closeBook();
    m_iCloudSyncChecked = false;
    m_currentBookMd5 = md5;

    resetPagingScrollView();
    if (m_pagingScrollView)
        m_pagingScrollView->setDirectionalLockEnabled(true);

    CvModelTool *tool = CvModelTool::sharedInstance();
    m_currTopicId = topicid;
    m_currTopicIsForum = !tool->getTopicInfoFromId(topicid, { QString(attr::kForumid) })
                              .value(QString(attr::kForumid))
                              .toString()
                              .isEmpty();
    m_layout->setLowMemoryMode(false);
    m_forumMode = false;

    const std::shared_ptr<ReaderPane> pane = readerPane();
    if (!book) {
        if (pane)
            pane->toolBarWillAppear();
        if (const auto topic = tool->getTopicFromId(topicid))
            topic->setValue(QString(attr::kLastvisit), fnd::Clock::now());
        m_position->setCurrBookLocation(std::nullopt);
        return false;
    }

    m_positions->postHistoryCounts();

    // EPUB books open in the reader once their pages are built; until then they answer false.
    bool opened = false;
    const QString file = book->file();
    if (file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        opened = pdfOpenBook(book, noteid, location);
    } else {
        m_position->setCurrBookLocation(std::nullopt);
        if (!file.endsWith(QLatin1String(".epub"), Qt::CaseInsensitive))
            return false;
    }
    if (pane)
        pane->toolBarWillAppear();
    return opened;
}

void BookViewController::closeBook()
{
    m_currentBookMd5.clear();
    m_currTopicIsForum = false;
    m_iCloudSyncChecked = false;

    m_queue->cancelAllOperations();
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_tips->cancelWaiting();
    m_slider->cancelPendingHide();
    m_scroller->cancelPending();
    m_motionCues->cancelPending();

    m_contents->clear();
    m_currBook.reset();
    m_currBookCfg.reset();
    m_position->bookClosed();

    m_layout->clearPages();
    m_focus->forget();

    m_document->close();
    m_currTopicId.clear();

    setPageRecognisersEnabled(false);
    m_forumMode = false;
    m_annotationImport->resetPrompt();
    if (m_pagingScrollView)
        m_pagingScrollView->setDirectionalLockEnabled(false);
}

bool BookViewController::pdfOpenBook(
    const std::shared_ptr<CvBook> &book, const QString &noteid, const std::optional<BookLocation> &location)
{
    m_position->bookOpening();
    // A record from a backup, package or sync peer may name anything: only a file inside the
    // library's documents folder is opened.
    const QString relative
        = book->path().isEmpty() ? book->file() : book->path() + QLatin1Char('/') + book->file();
    const QString path = CvModelTool::libraryFilePath(relative);

    if (!m_keyboardShowing) {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kResetFirstResponderNS, static_cast<const void *>(this));
    }
    m_annotationImport->resetPrompt();
    m_queue->setMaxConcurrentOperationCount(1);
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "delayResumeQueue", {}, 1000, [this] { delayResumeQueue(); });
    m_layout->clearPages();

    const bool paged = pageLayout() == 1;
    if (m_pagingScrollView) {
        m_pagingScrollView->setPagingEnabled(paged);
        const bool zooms = m_verticalZoomView && !paged;
        m_pagingScrollView->setMinimumZoomScale(zooms ? 0.5 : 1);
        m_pagingScrollView->setMaximumZoomScale(zooms ? 20 : 1);
    }
    if (m_verticalZoomView)
        m_verticalZoomView->setHidden(paged);

    const QSizeF viewSize = readerViewSize();
    const double scale = screenScale();
    m_layout->setVerticalPageRatio(VerticalPageRatio::kDefaultRatio);
    const double viewportHeight
        = paged ? viewSize.height() : viewSize.width() * VerticalPageRatio::kDefaultRatio;

    PdfModel *handle = nullptr;
    if (path.isEmpty()) {
        // What the engine would say of a file it cannot reach.
        fnd::NotificationCenter::defaultCenter().post(
            notif::kPdfLoadError, nullptr, { { QStringLiteral("fileName"), book->file() } });
        m_document->setHandle(nullptr);
    } else {
        handle = m_document->openHandle(path,
            { [this] { m_layout->rePaint(); }, [this](int page) { pdfPageChanged(page); },
                [this](const QString &fileName) { return passwordForOpen(fileName); } },
            qMax(1, int(viewSize.width() * scale)), qMax(1, int(viewportHeight * scale)));
    }
    const bool engineOpen = handle && PdfViewIsOpen(handle);
    int count = 0;
    if (engineOpen)
        PdfViewGetPageCount(handle, &count);

    // A book that cannot be shown says why in words, and its OK leads back to the library. A
    // typed password the file refused asks again, saying so.
    if (!path.isEmpty() && !m_pdfPassAlert) {
        if (!engineOpen && !m_document->typedPassword().isEmpty())
            showPasswordAlert(true);
        else if (!engineOpen && readableElsewhere(path))
            showCompatibilityAlert();
        else if (!engineOpen || count == 0)
            showOpenFailureAlert(QFileInfo(path).size() == 0 || engineOpen ? "PdfEmpty" : "PdfDamaged",
                QFileInfo(path).fileName());
    }

    m_document->applyStoredCrop(book->md5real());

    m_layout->setVerticalPageRatio(VerticalPageRatio::measure(engineOpen ? handle : nullptr));
    if (!paged && m_layout->verticalPageRatio() != VerticalPageRatio::kDefaultRatio && engineOpen) {
        PdfViewSetNoAutoRender(handle, 1);
        resizeVerticalViewport();
    }

    if (count != 0 && m_document->keepTypedPassword(path)) {
        if (!book->value(QString(attr::kThumbnail)).isValid())
            fnd::NotificationCenter::defaultCenter().post(
                notif::kPopulateShelf, static_cast<const void *>(this));
    }

    // The text and render documents now, their spare from the background task thread.
    m_document->openDocuments(path);

    if (engineOpen)
        PdfViewSetNoAutoRender(handle, 1);
    m_document->clearTypedPassword();

    m_slider->setPageCount(count);
    showSlider(true);

    m_currBook = book;
    m_currBookCfg = CvModelTool::sharedInstance()->getBookConfigFromMd5(book->md5real());
    if (location) {
        m_position->setCurrBookLocation(location);
    } else {
        BookLocation stored;
        if (m_currBookCfg) {
            stored.currpage = m_currBookCfg->value(QString(attr::kCurrpage));
            stored.currpagepercent = m_currBookCfg->value(QString(attr::kCurrpagepercent));
        }
        m_position->setCurrBookLocation(stored);
    }
    const int startPage = qMax(1, m_position->currBookLocation()->currpage.toInt());
    m_position->pdfGotoPage(startPage);

    m_contents->setEntries(engineOpen ? transTOC(PdfObjCAPI(handle).getTOC()) : QVariantList());

    // Resetting the scroll view's zoom would store 1 through the delegate: keep the stored zoom.
    const QVariant keptScale = m_currBookCfg ? m_currBookCfg->value(QString(attr::kFontScale)) : QVariant();
    if (m_layout->scrollDelegateLocked() && m_pagingScrollView)
        m_pagingScrollView->setZoomScale(1);
    m_layout->setScrollDelegateLocked(false);
    if (m_currBookCfg)
        m_currBookCfg->setValue(QString(attr::kFontScale), keptScale);

    if (m_pagingScrollView)
        m_pagingScrollView->setDelegate(nullptr);
    resetPagingScrollView();
    const float storedScale = keptScale.toFloat();
    setPdfZoomScale(storedScale != 0 ? storedScale : 1.0f);
    if (m_pagingScrollView)
        m_pagingScrollView->setDelegate(this);

    if (!paged && m_layout->pdfZoomScale() != 1 && m_pagingScrollView) {
        m_layout->setScrollDelegateLocked(true);
        m_pagingScrollView->setZoomScale(m_layout->pdfZoomScale());
        const QString fontName = m_currBookCfg ? m_currBookCfg->string(QString(attr::kFontName)) : QString();
        const double fraction = fontName.section(QLatin1Char(';'), 0, 0).toDouble();
        m_pagingScrollView->setContentOffset(QPointF(
            fraction * m_pagingScrollView->contentSize().width(), m_pagingScrollView->contentOffset().y()));
        m_layout->setScrollDelegateLocked(false);
    }

    const QDateTime now = fnd::Clock::now();
    book->setValue(QString(attr::kLastvisit), now);
    if (const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopicId))
        topic->setValue(QString(attr::kLastvisit), now);

    // Going to a note turns to its place as a note link does, and focuses it without its menu.
    const auto note = noteid.isEmpty() ? nullptr : CvModelTool::sharedInstance()->getNoteFromId(noteid);
    if (note && note->startpage().isValid() && note->startpage().toInt() >= 1) {
        m_positions->openLinkWithPdfPageNo(note->startpage().toInt(), PositionHistory::noteLinkRect(*note));
        m_positions->focusLinkedNoteLater(note, false);
    } else {
        setPageAtIndex(startPage - 1);
    }

    m_layout->tilePages();
    m_contents->reloadTable();
    setPageRecognisersEnabled(true);
    refreshNotelineAsync(QVariantMap { { QStringLiteral("NotesDirty"), true } }, 0.2);
    return engineOpen && count > 0;
}

void BookViewController::setPdfZoomScale(float scale)
{
    m_layout->setPdfZoomScale(scale);
    if (m_currBookCfg)
        m_currBookCfg->setValue(QString(attr::kFontScale), double(scale));
    if (pageLayout() != 1) {
        if (m_pagingScrollView && m_pagingScrollView->zoomScale() != scale)
            m_pagingScrollView->setZoomScale(scale);
        return;
    }
    for (const auto &page : m_layout->visiblePages())
        if (page->zoomScale() != scale)
            page->setZoomScale(scale);
}

QVariantList BookViewController::transTOC(const QVariantList &toc)
{
    QVariantList result;
    transTOCLevel(result, toc, 0);
    return result;
}

void BookViewController::transTOCLevel(QVariantList &result, const QVariantList &toc, int level)
{
    for (const QVariant &item : toc) {
        QVariantMap entry = item.toMap();
        const QVariantList children = entry.take(QStringLiteral("childrenContents")).toList();
        entry.insert(QStringLiteral("childCount"), int(children.size()));
        entry.insert(QStringLiteral("level"), level);
        result.append(entry);
        transTOCLevel(result, children, level + 1);
    }
}

void BookViewController::changeDisplayMode(StudyDisplayMode mode)
{
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        workspace->setDisplayMode(mode);
}

void BookViewController::showSlider(bool show)
{
    m_slider->showSlider(show);
}

void BookViewController::delayResumeQueue()
{
    m_queue->setMaxConcurrentOperationCount(4);
}

void BookViewController::setToolBarControls(std::shared_ptr<ui::Slider> slider,
    std::shared_ptr<ui::Label> sliderLabel, std::shared_ptr<ui::ProgressView> progressView,
    std::shared_ptr<ui::Label> progressInfo)
{
    m_slider->setControls(
        std::move(slider), std::move(sliderLabel), std::move(progressView), std::move(progressInfo));
}

// ---- Private ----------------------------------------------------------------------------------

// Runs from the destructor: no notification is posted and no reader state beyond the containers,
// the handle and its callback table is touched. A handle handed in from outside stays with its
// owner.
void BookViewController::releaseOpenedDocument()
{
    m_layout->clearPages();
    m_document->release();
}

QByteArray BookViewController::passwordForOpen(const QString &fileName)
{
    const QByteArray password = m_document->passwordForOpen(fileName);
    if (password.isEmpty())
        showPasswordAlert();
    return password;
}

// The typed password is kept in tempPass for the reopen the pane runs; it reaches the password
// map only once a document opened with it. Cancel (Escape too) leaves the book for the library.
void BookViewController::showPasswordAlert(bool wrong)
{
    auto alert = ui::AlertController::alertControllerWithTitle(
        wrong ? localized("PdfPasswordWrong") : QString(), localized("InputPass"));
    alert->addTextField(ui::AlertController::TextFieldStyle::Secure);
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    alert->setTextHandler([this, weakSelf](int button, const QStringList &texts) {
        if (!weakSelf.lock())
            return;
        m_pdfPassAlert.reset();
        if (button != 1) {
            leaveUnopenedBook();
            return;
        }
        m_document->setTypedPassword(texts.value(0));
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "reopenAfterPassword", {}, 200, [] {
            fnd::NotificationCenter::defaultCenter().post(
                notif::kRefreshCurrentTopic, nullptr, { { QStringLiteral("force_reopen"), true } });
        });
    });
    m_pdfPassAlert = alert;
    if (isViewLoaded() && view()->window())
        alert->showInWindow(view()->window());
}

void BookViewController::showCompatibilityAlert()
{
    auto alert = ui::AlertController::alertControllerWithTitle({},
        localized("The PDF has compatibility issues, please use the Preview app on Mac to re-save or convert "
                  "using other PDF tools."));
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, [this, weakSelf] {
                          if (weakSelf.lock())
                              leaveUnopenedBook();
                      } });
    if (isViewLoaded() && view()->window())
        alert->showInWindow(view()->window());
}

void BookViewController::showOpenFailureAlert(const char *key, const QString &fileName)
{
    auto alert = ui::AlertController::alertControllerWithTitle(
        {}, localized(key).replace(QLatin1String("%@"), fileName));
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, [this, weakSelf] {
                          if (weakSelf.lock())
                              leaveUnopenedBook();
                      } });
    if (isViewLoaded() && view()->window())
        alert->showInWindow(view()->window());
}

void BookViewController::leaveUnopenedBook()
{
    if (m_hosts.library)
        m_hosts.library->goRootHome();
}

void BookViewController::pdfPageChanged(int page)
{
    m_slider->showPage(page, imageCount());
}

void BookViewController::resetPagingScrollView()
{
    if (!m_pagingScrollView)
        return;
    m_pagingScrollView->setContentInset(ui::EdgeInsets {});
    m_pagingScrollView->setFrame(frameForPagingScrollView(false));
    const QSizeF content = m_layout->contentSize();
    m_pagingScrollView->setContentSize(content);
    m_layout->placeZoomView(content);
    m_pagingScrollView->setContentOffset(QPointF(0, 0));
}

void BookViewController::resizeVerticalViewport()
{
    if (!pdfHandle())
        return;
    const double width = readerViewSize().width();
    const double scale = screenScale();
    PdfViewResize(pdfHandle(), qMax(1, int(width * scale)),
        qMax(1, int(width * m_layout->verticalPageRatio() * scale)));
}

QSizeF BookViewController::readerViewSize() const
{
    return isViewLoaded() ? const_cast<BookViewController *>(this)->view()->bounds().size() : QSizeF();
}

double BookViewController::screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

void BookViewController::setPageRecognisersEnabled(bool enabled)
{
    m_gestures->setPageRecognisersEnabled(enabled);
}
