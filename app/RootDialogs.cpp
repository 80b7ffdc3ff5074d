/*
 * Opens the import menu, the Dropbox dialog and the Evernote choosers on behalf of the root, and
 * closes them again. Dropbox is presented modally on the root view controller, while the import
 * menu and the Evernote choosers go through the shared popover slot with this object as delegate.
 * The m_open fields tell later steps which dialog is still there: closing clears them, and a
 * delayed push that finds its field empty does nothing. Account state is asked from the service
 * callbacks at each use, so a dialog reflects the sign-in state at the moment it opens.
 */
#include "app/RootDialogs.h"

#include "app/AppNotifications.h"
#include "app/RootLibrary.h"
#include "app/RootLibraryPage.h"
#include "app/RootPanes.h"
#include "app/RootPopoverSlot.h"
#include "app/SyncedFolderListAnswers.h"
#include "app/ThemedNavigation.h"
#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIPopoverController.h"
#include "exchange/CvUIFileImportViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "reader/ReaderNotifications.h"
#include "sync/dropbox/DropboxFolderListController.h"
#include "sync/dropbox/DropboxSettingsController.h"
#include "sync/dropbox/DropboxSyncEngine.h"
#include "sync/evernote/EvernoteSettingsController.h"

#include <utility>

namespace {

QColor pageColor()
{
    return toQColor(InterfaceTheme::defaultBookPageColor());
}

} // namespace

// The folder host gets a callback into this object, so its answers can close the dialog; the host
// is owned here and goes with it.
RootDialogs::RootDialogs(RootPanes &panes, RootLibrary &library, RootPopoverSlot &popovers)
    : m_panes(panes)
    , m_library(library)
    , m_popovers(popovers)
    , m_folderHost(std::make_unique<SyncedFolderListAnswers>(panes, [this] { dismissModalViewController(); }))
{
}

RootDialogs::~RootDialogs()
{
    // Delayed pushes capture this object, and the slot's popover may still name it as delegate, so
    // both ties are cut before the members go.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_popovers.forgetDelegate(this);
}

// A missing callback, a null manager and an empty account list all count as not linked.
bool RootDialogs::dropboxLinked() const
{
    DropboxSyncManager *dropbox = m_services.dropbox ? m_services.dropbox() : nullptr;
    return dropbox && !dropbox->linkedAccounts().isEmpty();
}

// Gives null when no manager is set or when the manager is not a DropboxSyncEngine; the
// controllers are then built with a null engine.
dropbox::DropboxSyncEngine *RootDialogs::dropboxEngine() const
{
    return dynamic_cast<dropbox::DropboxSyncEngine *>(m_services.dropbox ? m_services.dropbox() : nullptr);
}

std::shared_ptr<DropboxFolderListController> RootDialogs::makeFolderList() const
{
    return std::make_shared<DropboxFolderListController>(
        dropboxEngine(), m_folderHost.get(), DropboxFolderListController::kRootPath);
}

// Read anew at each use, since the workspace may appear or go between opening the dialog and
// pushing the browser: 400 x 400 over the workspace, 500 x 600 otherwise.
QSizeF RootDialogs::dropboxSize() const
{
    return m_folderHost->workspaceShows() ? kDropboxWorkspaceSize : kDropboxSize;
}

bool RootDialogs::evernoteSignedIn() const
{
    EverNoteSyncManager *evernote = m_services.evernote ? m_services.evernote() : nullptr;
    return evernote && evernote->isAuthenticated();
}

// ---- Dialog actions and account notices ---------------------------------------------------------

void RootDialogs::addBook(ui::View *sender)
{
    // Anchor and popover must share one coordinate space, so the same view serves for both;
    // without a shelf pane the root's view takes its place.
    ui::View *shelf = m_panes.shelfPane() ? m_panes.shelfPane()->view() : m_panes.rootViewController().view();
    // Measured before the popover is dismissed, while the sender's place on screen is still the
    // one clicked. A null sender gives an empty anchor.
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), shelf) : QRectF();
    dismissPopover();
    if (!m_importMenu)
        return; // defensive: the launch makes the import menu before any button can ask
    auto popover = std::make_shared<CvUIPopoverController>(m_importMenu);
    popover->setPopoverPreferContentSize(kImportMenuSize);
    popover->setDelegate(this);
    // Our wrapper draws no background of its own, so the menu carries the page colour.
    m_importMenu->view()->setBackgroundColor(pageColor());
    // Below the sender where it fits; the library's bottom "+" has no room below, so above it.
    m_popovers.present(
        std::move(popover), anchor, shelf, ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown);
}

void RootDialogs::setting()
{
    if (m_services.openPreferences)
        m_services.openPreferences();
}

void RootDialogs::appWalkThrough(const QVariantMap &info)
{
    dismissPopover();
    // The delay comes in seconds and the call takes milliseconds, so 1.5 becomes 1500; an absent
    // value reads as 0.
    const double delay = info.value(QStringLiteral("delay")).toDouble();
    // The walk-through starts with the application importing the quick guide.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "startWalkThrough", {}, qRound(delay * 1000), [] {
            // The services are looked up when the call comes due, not when it is scheduled, and
            // without them nothing happens.
            if (AppServices *services = AppServices::current())
                services->importQuickGuide();
        });
}

void RootDialogs::dropboxSelect()
{
    dismissPopover();
    dropboxHome(m_library.libraryPage().dropboxButton());
}

void RootDialogs::dismissModalViewController()
{
    // The fields are cleared before the animated dismissal, so a folder push coming due meanwhile
    // finds no home dialog and is dropped.
    m_open.settingController.reset();
    m_open.dropboxHomeController.reset();
    m_open.dropboxSettingController.reset();
    m_open.dropboxFolderController.reset();
    m_open.evernoteSettingController.reset();
    // The completion runs after the animation, so it holds the root weakly: it neither extends the
    // root's life nor posts for one that is gone.
    std::weak_ptr<ui::ViewController> weak = m_panes.rootViewController().weak_from_this();
    m_panes.rootViewController().dismissViewController(true, [weak] {
        if (auto root = weak.lock())
            fnd::NotificationCenter::defaultCenter().post(
                notif::kRefreshStatusBarPos, static_cast<const void *>(root.get()));
    });
}

void RootDialogs::accountChanged()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshQuickDialog,
        static_cast<const void *>(&m_panes.rootViewController()),
        { { QStringLiteral("index"), QStringLiteral("cloudSetting") } });
}

// ---- Sync service dialogs -----------------------------------------------------------------------

void RootDialogs::dropboxHome(ui::View *)
{
    // The shared popover is closed first so that it does not stay open beside the sheet.
    dismissPopover();
    auto settings = std::make_shared<DropboxSettingsController>(dropboxEngine(), m_folderHost.get());
    auto home = ThemedNavigation::make(settings);
    m_open.dropboxSettingController = settings;
    m_open.dropboxHomeController = home;
    // Only a linked account gets the folder browser. It is built now but pushed after 200 ms, so
    // the account screen is the first page and stays underneath as the way back.
    if (dropboxLinked()) {
        auto folders = makeFolderList();
        m_open.dropboxFolderController = folders;
        // The lambda shares ownership of the browser, which keeps it valid until the push even if
        // the field is cleared.
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayPushDropbox", {}, kPushDelayMs,
            [this, folders] { delayPushDropbox(folders); });
    }
    settings->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(localized("Done"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModalViewController(); }));
    // Desktop windows have the tablet idiom: a form sheet.
    home->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    settings->setPreferredContentSize(dropboxSize());
    home->setPreferredContentSize(dropboxSize()); // the sheet takes the presented controller's size
    m_panes.rootViewController().presentViewController(home, true);
}

void RootDialogs::delayPushDropbox(const std::shared_ptr<DropboxFolderListController> &folders)
{
    auto home = std::dynamic_pointer_cast<ui::NavigationController>(m_open.dropboxHomeController);
    if (!home)
        return; // the dialog closed before the push came due
    // Set again at push time, because the workspace may have appeared or gone during the delay.
    folders->setPreferredContentSize(dropboxSize());
    home->pushViewController(folders, true);
}

void RootDialogs::pushDropboxFolderList()
{
    // Needs both a linked account and an open Dropbox navigation; otherwise the current pages stay
    // as they are.
    auto home = std::dynamic_pointer_cast<ui::NavigationController>(m_open.dropboxHomeController);
    if (!dropboxLinked() || !home)
        return;
    // Drops older browsers without animation, so the new one always lies directly on the account
    // screen and repeated calls do not pile up pages.
    home->popToRootViewController(false);
    auto folders = makeFolderList();
    m_open.dropboxFolderController = folders;
    folders->setPreferredContentSize(dropboxSize());
    home->pushViewController(folders, true);
}

void RootDialogs::popDropboxFolderList()
{
    dismissModalViewController();
    dismissPopover();
}

void RootDialogs::dropboxExport()
{
    dismissPopover();
    dismissModalViewController();
}

void RootDialogs::evernoteExport()
{
    dismissPopover();
}

// Every opening here passes through this call, because the root has a single popover slot.
void RootDialogs::dismissPopover()
{
    m_popovers.dismiss(RootPopoverSlot::Animation::None);
}

void RootDialogs::evernoteExportSelect(ui::View *sender)
{
    // Taken in root view coordinates, the view the chooser is presented in, and before the
    // dismissal changes what is on screen.
    const QRectF anchor
        = sender ? sender->convertRectTo(sender->bounds(), m_panes.rootViewController().view()) : QRectF();
    dismissPopover();
    auto settings = std::make_shared<EvernoteSettingsController>();
    auto navigation = ThemedNavigation::make(settings);
    m_open.evernoteSettingController = settings;
    // The export's navigation shares the field of the Dropbox home dialog, so opening either one
    // replaces the other's entry.
    m_open.dropboxHomeController = navigation;
    settings->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { evernoteExport(); }));
    presentEvernoteChooser(settings, navigation, kEvernoteExportSize, anchor);
}

void RootDialogs::bookImportFromEvernote(ui::View *sender)
{
    const QRectF anchor
        = sender ? sender->convertRectTo(sender->bounds(), m_panes.rootViewController().view()) : QRectF();
    dismissPopover();
    // Neither controller is kept in a root field: the popover holds them. No Close button: a click
    // outside closes the dialog.
    auto settings = std::make_shared<EvernoteSettingsController>();
    auto navigation = ThemedNavigation::make(settings);
    ThemedNavigation::styleToolbar(*navigation);
    // Both modes are set before the chooser is loaded, since presentEvernoteChooser schedules that
    // load.
    settings->setNotesMode(true);
    settings->setImportBookMode(true);
    presentEvernoteChooser(settings, navigation, kEvernoteImportSize, anchor);
}

// Nothing is presented or stored in a field here: the caller receives the navigation and decides
// how long it lives. The delayed load holds the settings weakly, so dropping the result early is
// harmless.
std::shared_ptr<ui::NavigationController> RootDialogs::noteCommentChooser()
{
    auto settings = std::make_shared<EvernoteSettingsController>();
    auto navigation = ThemedNavigation::make(settings);
    ThemedNavigation::styleToolbar(*navigation);
    settings->setNotesMode(true);
    loadChooserWhenSignedIn(settings);
    return navigation;
}

void RootDialogs::loadChooserWhenSignedIn(const std::shared_ptr<EvernoteSettingsController> &settings)
{
    // The sign-in state is checked now and not again when the call comes due. Signed out, no load
    // is scheduled from here, and the controller stays as it was built.
    if (!evernoteSignedIn())
        return;
    // A weak pointer keeps a dialog closed within the 200 ms from being kept alive just to load
    // its list.
    std::weak_ptr<EvernoteSettingsController> weak = settings;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "loadChooser", {}, kPushDelayMs, [weak] {
        if (auto s = weak.lock())
            s->loadChooser();
    });
}

void RootDialogs::presentEvernoteChooser(const std::shared_ptr<EvernoteSettingsController> &settings,
    const std::shared_ptr<ui::NavigationController> &navigation, const QSizeF &size, const QRectF &anchor)
{
    loadChooserWhenSignedIn(settings);
    auto popover = std::make_shared<CvUIPopoverController>(navigation, CvUIPopoverController::Mode::Package);
    popover->setPopoverPreferContentSize(size);
    popover->setDelegate(this);
    // Asks for presentation as a dialog; the anchor is still handed on to the slot below.
    popover->setPreferDialogPresent(true);
    navigation->view()->setBackgroundColor(pageColor());
    m_popovers.present(
        std::move(popover), anchor, m_panes.rootViewController().view(), ui::PopoverArrowDirectionAny);
}

// Clears the fields of the dialogs, but leaves settingController alone, which only
// dismissModalViewController() resets.
void RootDialogs::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    m_open.dropboxHomeController.reset();
    m_open.dropboxSettingController.reset();
    m_open.dropboxFolderController.reset();
    m_open.evernoteSettingController.reset();
    // The slot is told which popover went, so the notice is tied to that one and not simply to
    // whichever is current.
    m_popovers.forgetDismissed(popover);
}
