/*
 * Carries the library's questions and requests over to the screens and services that can answer
 * them: the root controller, the study workspace, the reader pane and the iCloud engine. The hosts
 * hold their screens weakly and lock them for one call at a time, so a screen that is gone gives
 * an empty or default answer, or no action. Notebook sheets share one path: whatever the root
 * presents is dismissed, a navigation stack is built and kept in the grid host, and the root shows
 * it. Thumbnails and review counts become operations on the reader pane's queues instead of
 * running inside the call.
 */
#include "app/AppLibraryHosts.h"

#include "library/BookThumbOperation.h"
#include "mindmap/MindMapImportTool.h"

#include "app/AppDelegate.h"
#include "app/CvCustomNavigationController.h"
#include "app/CvUIRootViewController.h"
#include "app/RootLibraryPage.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "exchange/CvUINotebookShareController.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationBarStyle.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "review/CalcReviewCountOperation.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "sync/dropbox/DropboxSettingsController.h"
#include "sync/iCloudSyncManager.h"

namespace {

// Whether a reader or the workspace's notebook side shows the notebook.
bool notebookOpen(const std::shared_ptr<CvUIDetailViewController> &reader,
    const std::shared_ptr<CvUIRidovezuzeController> &workspace, const QString &topicid)
{
    // Without this test an empty id would match a reader or pane whose own notebook id is empty,
    // and the answer would be a false yes.
    if (topicid.isEmpty())
        return false;
    if (reader) {
        // Looks at every reader of the pane, not just the active one, and skips null entries.
        for (const auto &book : reader->bookViewControllers())
            if (book && book->currTopicId() == topicid)
                return true;
    }
    // The notebook side is asked only when no reader matched; the controller inside the workspace
    // may itself be null.
    return workspace && workspace->fSearchViewController
        && workspace->fSearchViewController->currTopic() == topicid;
}

// The notebook send sheet is a square of this side.
constexpr qreal kShareSheetSide = 500;

} // namespace

AppBookGridHost::AppBookGridHost(
    std::weak_ptr<CvUIRootViewController> root, std::weak_ptr<CvUIRidovezuzeController> workspace)
    : m_root(std::move(root))
    , m_workspace(std::move(workspace))
{
}

AppBookGridHost::~AppBookGridHost() = default;

QString AppBookGridHost::currentTag() const
{
    const auto root = m_root.lock();
    return root ? root->currentTag() : QString();
}

void AppBookGridHost::setStudyDisplayMode(StudyDisplayMode mode)
{
    if (const auto workspace = m_workspace.lock())
        workspace->setDisplayMode(mode);
}

StudyDisplayMode AppBookGridHost::studyDisplayMode() const
{
    const auto workspace = m_workspace.lock();
    // Side by side is the answer when the workspace is gone, so the caller still gets a usable
    // mode.
    return workspace ? workspace->displayMode() : StudyDisplayMode::SideBySide;
}

void AppBookGridHost::dismissGuidance()
{
    if (const auto workspace = m_workspace.lock())
        workspace->dismissGuidance();
}

QString AppBookGridHost::openBookTopic() const
{
    // Any link of the chain from workspace to book may be null; each step passes the null on, and
    // the result is then an empty id.
    const auto workspace = m_workspace.lock();
    const auto reader = workspace ? workspace->detailController() : nullptr;
    const auto active = reader ? reader->fBookViewController() : nullptr;
    const auto book = active ? active->currBook() : nullptr;
    // This is the notebook recorded on the book, while AppNotebookListHost::activeReaderTopic
    // answers the one the reader view holds.
    return book ? book->string(attr::kCurrenttopicid) : QString();
}

qreal AppBookGridHost::rootViewHeight() const
{
    const auto root = m_root.lock();
    // The height is read only from a view that is already loaded; before that the answer is 0,
    // which callers must accept as "not known yet".
    return root && root->isViewLoaded() ? root->view()->bounds().height() : 0;
}

void AppBookGridHost::addBook(ui::View *sender)
{
    if (const auto root = m_root.lock())
        root->addBook(sender);
}

void AppBookGridHost::dismissModalViewController()
{
    if (const auto root = m_root.lock())
        root->dismissModalViewController();
    // The host's hold on the sheet ends here, even when the root is gone and there was nothing to
    // dismiss.
    m_sheet.reset();
}

void AppBookGridHost::presentNotebookShare(const QString &topicid)
{
    const auto root = m_root.lock();
    const auto workspace = m_workspace.lock();
    const auto reader = workspace ? workspace->detailController() : nullptr;
    // This is the reader pane's own controller, reused for every presentation, so the notebook id,
    // size and bar buttons are set again each time.
    const std::shared_ptr<CvUINotebookShareController> share
        = reader ? reader->fNotebookShareController : nullptr;
    if (!root || !share)
        return;
    // The root shows one sheet at a time: an earlier one is taken down without animation so that
    // the new one can be presented in the same call.
    if (root->presentedViewController())
        root->dismissViewController(false);
    // The same pane may still sit in the stack of the previous presentation, so that stack is
    // released before a new one is built around it.
    m_sheet.reset();
    share->setTopicid(topicid);
    share->setPreferredContentSize(QSizeF(kShareSheetSide, kShareSheetSide));
    share->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    ui::NavigationItem *item = share->navigationItem();
    // The handler captures this host by pointer and stays with the pane's navigation item, so the
    // host must live as long as that button can be pressed.
    item->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModalViewController(); }));
    // The pane owns its navigation item, the item its button, and the button this handler; a
    // strong pointer here would close the circle and the pane would never be freed.
    const std::weak_ptr<CvUINotebookShareController> weakShare = share;
    item->setRightBarButtonItem(ui::BarButtonItem::withTitle(
        localized("Send"), ui::BarButtonItem::Style::Plain, [weakShare](ui::BarButtonItem &) {
            if (const auto pane = weakShare.lock())
                pane->shareNotebook();
        }));
    m_sheet = std::make_shared<ui::NavigationController>(share);
    // The radar and the peer list start below the bar, which would otherwise cover them.
    m_sheet->navigationBar()->setTranslucent(false);
    // The stack, not the pane inside it, is what the root presents, so it needs the 500 by 500
    // size as well.
    m_sheet->setPreferredContentSize(QSizeF(kShareSheetSide, kShareSheetSide));
    m_sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentViewController(m_sheet, true);
}

CvUITopicSelectController *AppBookGridHost::notebookChooser() const
{
    const auto workspace = m_workspace.lock();
    const auto reader = workspace ? workspace->detailController() : nullptr;
    // A borrowed pointer: the reader pane owns the chooser, so the caller should use it at once
    // and not keep it.
    return reader ? reader->topicSelectController.get() : nullptr;
}

QString AppBookGridHost::modelVersion() const
{
    return AppDelegate::currentModelName();
}

void AppBookGridHost::presentNotebookList(
    const std::shared_ptr<ui::ViewController> &list, const QRectF &preferredRect)
{
    const auto root = m_root.lock();
    if (!root || !list)
        return;
    if (root->presentedViewController())
        root->dismissViewController(false);
    // The assignment also drops the stack of the previous sheet, so there is no separate reset as
    // in presentNotebookShare.
    m_sheet = std::make_shared<CvCustomNavigationController>(list);
    m_sheet->setPreferredContentSize(preferredRect.size());
    m_sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    ui::NavigationBar *bar = m_sheet->navigationBar();
    // The style is copied, changed in one field and set back, which keeps the bar's other
    // settings.
    ui::NavigationBarStyle barStyle = bar->style();
    barStyle.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    bar->setStyle(barStyle);
    bar->setTintColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    // The rows start below the bar: a first row under it would hide its title.
    bar->setTranslucent(false);
    ui::NavigationItem *item = list->navigationItem();
    item->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModalViewController(); }));
    // Clears a right button the list may already have, so that the bar offers nothing but "Close"
    // beside the title.
    item->setRightBarButtonItem(nullptr);
    root->presentViewController(m_sheet, true);
}

// Takes a function instead of a pointer because the engine may be made later than this host; each
// call asks again, and an empty function counts as no engine.
AppBookCloudHost::AppBookCloudHost(
    std::function<iCloudSyncManager *()> engine, std::weak_ptr<CvUIRootViewController> root)
    : m_engine(std::move(engine))
    , m_root(std::move(root))
{
}

AppBookCloudHost::~AppBookCloudHost() = default;

bool AppBookCloudHost::containsBook(const std::shared_ptr<CvBook> &)
{
    return false;
}

void AppBookCloudHost::cloudModeSwitch(FUISegmentedControl *control, const std::shared_ptr<CvBook> &book)
{
    iCloudSyncManager *engine = m_engine ? m_engine() : nullptr;
    if (engine && engine->isAuthenticated()) {
        // Only segment 1 with a book starts an upload. Any other choice while signed in leaves the
        // switch where the user put it and asks nothing of the engine.
        if (control && control->selectedSegmentIndex() == 1 && book)
            engine->syncBook(book);
        return;
    }
    // The switch goes back before the warning is tried, so it is right even when there is no
    // window to show the warning in.
    if (control)
        control->setSelectedSegmentIndex(0);
    showWarning();
}

void AppBookCloudHost::showWarning()
{
    const auto root = m_root.lock();
    // Needs a loaded root view that is in a window; otherwise the warning is dropped without a
    // trace.
    ui::Window *window = root && root->isViewLoaded() ? root->view()->window() : nullptr;
    if (!window)
        return;
    // The member keeps the latest alert alive while it is on screen; a new warning replaces the
    // earlier one.
    m_warning = ui::AlertController::alertControllerWithTitle({}, localized("iCloudWarning"));
    m_warning->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
    m_warning->showInWindow(window);
}

bool AppBookCloudHost::isAuthenticated() const
{
    iCloudSyncManager *engine = m_engine ? m_engine() : nullptr;
    return engine && engine->isAuthenticated();
}

void AppBookCloudHost::warnAboutAccount()
{
    if (iCloudSyncManager *engine = m_engine ? m_engine() : nullptr)
        engine->warnAboutAccount();
    else
        showWarning();
}

void AppBookCloudHost::acceptShareURL(const QString &url)
{
    // The engine fetches the share's metadata from the address and accepts it.
    if (iCloudSyncManager *engine = m_engine ? m_engine() : nullptr)
        engine->acceptShare({ QVariantMap { { QStringLiteral("url"), url } } });
}

void AppBookCloudHost::updateFiles() { }

void AppBookCloudHost::removeLocalCacheOfTopic(const QString &) { }

AppNotebookListHost::AppNotebookListHost(
    std::weak_ptr<CvUIDetailViewController> reader, std::weak_ptr<CvUIRidovezuzeController> workspace)
    : m_reader(std::move(reader))
    , m_workspace(std::move(workspace))
{
}

AppNotebookListHost::~AppNotebookListHost() = default;

QString AppNotebookListHost::activeReaderTopic() const
{
    const auto reader = m_reader.lock();
    const auto book = reader ? reader->fBookViewController() : nullptr;
    return book ? book->currTopicId() : QString();
}

QString AppNotebookListHost::activeReaderBookMd5() const
{
    const auto reader = m_reader.lock();
    const auto view = reader ? reader->fBookViewController() : nullptr;
    const auto book = view ? view->currBook() : nullptr;
    // The same hash AppShelfHost::isBookOpen compares, so a value from here can be passed there.
    return book ? book->md5real() : QString();
}

bool AppNotebookListHost::isNotebookOpen(const QString &topicid) const
{
    return notebookOpen(m_reader.lock(), m_workspace.lock(), topicid);
}

void AppNotebookListHost::renderCoverThumbnail(const QString &topicid, const QSizeF &size, CoverDone done)
{
    // The callback moves into the operation. When the reader pane is gone no operation is made and
    // the callback is never called, so a caller must not wait for it.
    if (const auto reader = m_reader.lock())
        reader->queue_link().addOperation(
            std::make_shared<BookThumbOperation>(topicid, size, std::move(done)));
}

void AppNotebookListHost::importMindMap(const QString &path, const QString &topicid)
{
    MindMapImportTool().importFromFile(path, topicid);
}

void AppNotebookListHost::renderMapThumbnail(
    const QString &topicid, const QSizeF &outputSize, qreal zoomScale)
{
    // Uses the search queue, while cover thumbnails go to the link queue.
    if (const auto reader = m_reader.lock())
        reader->queue_search().addOperation(
            std::make_shared<MindMapThumbnailRender>(topicid, QString(), outputSize, zoomScale));
}

AppShelfHost::AppShelfHost(std::weak_ptr<CvUIDetailViewController> reader,
    std::weak_ptr<CvUIRidovezuzeController> workspace, std::weak_ptr<CvUIRootViewController> root)
    : m_reader(std::move(reader))
    , m_workspace(std::move(workspace))
    , m_root(std::move(root))
{
}

AppShelfHost::~AppShelfHost() = default;

fnd::OperationQueue *AppShelfHost::searchQueue()
{
    const auto reader = m_reader.lock();
    // The queue belongs to the reader pane: the pointer is good only while the pane lives and must
    // not be stored.
    return reader ? &reader->queue_search() : nullptr;
}

bool AppShelfHost::workspaceShows() const
{
    const auto workspace = m_workspace.lock();
    // A view that was never loaded counts as not showing, and asking does not touch it.
    return workspace && workspace->isViewLoaded() && !workspace->view()->isHidden();
}

void AppShelfHost::setSupportButtonHidden(bool hidden)
{
    const auto root = m_root.lock();
    // The support button may be missing even when the root view is loaded, so it is tested before
    // use.
    if (root && root->isViewLoaded() && root->libraryPage().supportButton())
        root->libraryPage().supportButton()->setHidden(hidden);
}

void AppShelfHost::openSettings(ui::View *sender)
{
    if (const auto root = m_root.lock())
        root->setting(sender);
}

void AppShelfHost::openUserManual(ui::View *sender)
{
    if (const auto root = m_root.lock())
        root->userManual(sender);
}

CvUIHashtagViewController *AppShelfHost::hashtagList()
{
    const auto reader = m_reader.lock();
    return reader ? reader->hashtagController.get() : nullptr;
}

bool AppShelfHost::isBookOpen(const QString &md5) const
{
    const auto reader = m_reader.lock();
    // An empty hash is refused, since it would match an open book whose own hash is empty.
    if (!reader || md5.isEmpty())
        return false;
    for (const auto &view : reader->bookViewControllers())
        if (const auto book = view ? view->currBook() : nullptr; book && book->md5real() == md5)
            return true;
    return false;
}

bool AppShelfHost::isNotebookOpen(const QString &topicid) const
{
    return notebookOpen(m_reader.lock(), m_workspace.lock(), topicid);
}

void AppShelfHost::popTopicList(ui::View *sender, const QString &topicid)
{
    // Direction 4: the list opens beside the edit bar's button, to its right.
    if (const auto reader = m_reader.lock())
        reader->popTopicList(sender, topicid, 4);
}

void AppShelfHost::userSwitch(ui::View *sender, const std::shared_ptr<CvBook> &book)
{
    if (const auto reader = m_reader.lock())
        reader->userSwitch(sender, book);
}

// Book files and notebook records are not kept in the cloud yet: nothing to drop.
void AppShelfHost::removeLocalCacheOfBook(const QString &) { }

void AppShelfHost::removeLocalCacheOfTopic(const QString &) { }

void AppShelfHost::queueReviewCount(std::function<void(int count)> counted)
{
    // An empty notebook id counts every notebook.
    if (const auto reader = m_reader.lock())
        reader->queue_search().addOperation(
            std::make_shared<CalcReviewCountOperation>(QString(), std::move(counted)));
}

std::shared_ptr<ui::ViewController> AppShelfHost::makeDropboxHome()
{
    auto home = std::make_shared<ui::NavigationController>(std::make_shared<DropboxSettingsController>());
    // Asks for the view first so that the stack is loaded before its bar is styled.
    home->view();
    if (ui::NavigationBar *bar = home->navigationBar()) {
        ui::NavigationBarStyle barStyle = bar->style();
        barStyle.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
        bar->setStyle(barStyle);
        bar->setTintColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
        bar->setTranslucent(false);
    }
    // The host keeps no reference and adds no "Close" button, unlike for its own sheets: holding,
    // presenting and closing this stack is up to the caller.
    return home;
}
