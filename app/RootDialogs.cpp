#include "app/RootDialogs.h"

#include "app/AppNotifications.h"
#include "app/CvUIRootViewController.h"
#include "app/RootLibraryPage.h"
#include "app/RootPopoverSlot.h"
#include "app/ThemedNavigation.h"
#include "base/InterfaceTheme.h"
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
#include "sync/evernote/EvernoteSettingsController.h"

#include <QCoreApplication>
#include <utility>

namespace {

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

QColor pageColor()
{
    return CvThemeColors::toQColor(InterfaceTheme::defaultBookPageColor());
}

} // namespace

RootDialogs::RootDialogs(CvUIRootViewController &root, RootPopoverSlot &popovers)
    : m_root(root)
    , m_popovers(popovers)
{
}

RootDialogs::~RootDialogs()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_popovers.forgetDelegate(this);
}

bool RootDialogs::dropboxLinked() const
{
    DropboxSyncManager *dropbox = m_services.dropbox ? m_services.dropbox() : nullptr;
    return dropbox && !dropbox->linkedAccounts().isEmpty();
}

bool RootDialogs::evernoteSignedIn() const
{
    EverNoteSyncManager *evernote = m_services.evernote ? m_services.evernote() : nullptr;
    return evernote && evernote->isAuthenticated();
}

// ---- Dialog actions and account notices ---------------------------------------------------------

void RootDialogs::addBook(ui::View *sender)
{
    ui::View *shelf = m_root.shelfController() ? m_root.shelfController()->view() : m_root.view();
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), shelf) : QRectF();
    dismissPopover();
    if (!m_root.fileImportController())
        return; // defensive: the launch makes the import menu before any button can ask
    auto popover = std::make_shared<CvUIPopoverController>(m_root.fileImportController());
    popover->setPopoverPreferContentSize(kImportMenuSize);
    popover->setDelegate(this);
    // Our wrapper draws no background of its own, so the menu carries the page colour.
    m_root.fileImportController()->view()->setBackgroundColor(pageColor());
    m_popovers.present(std::move(popover), anchor, shelf, ui::PopoverArrowDirectionUp);
}

void RootDialogs::setting()
{
    if (m_services.openPreferences)
        m_services.openPreferences();
}

void RootDialogs::appWalkThrough(const QVariantMap &info)
{
    dismissPopover();
    const double delay = info.value(QStringLiteral("delay")).toDouble();
    CvUIRootViewController *root = &m_root;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "startWalkThrough", {}, qRound(delay * 1000),
        [root] { root->startWalkThrough(); });
}

void RootDialogs::dropboxSelect()
{
    dismissPopover();
    dropboxHome(m_root.libraryPage().dropboxButton());
}

void RootDialogs::dismissModalViewController()
{
    m_open.settingController.reset();
    m_open.dropboxHomeController.reset();
    m_open.dropboxSettingController.reset();
    m_open.dropboxFolderController.reset();
    m_open.evernoteSettingController.reset();
    std::weak_ptr<ui::ViewController> weak = m_root.weak_from_this();
    m_root.dismissViewController(true, [weak] {
        if (auto root = weak.lock())
            fnd::NotificationCenter::defaultCenter().post(
                notif::kRefreshStatusBarPos, static_cast<const void *>(root.get()));
    });
}

void RootDialogs::accountChanged()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshQuickDialog,
        static_cast<const void *>(&m_root), { { QStringLiteral("index"), QStringLiteral("cloudSetting") } });
}

// ---- Sync service dialogs -----------------------------------------------------------------------

void RootDialogs::dropboxHome(ui::View *)
{
    dismissPopover();
    auto settings = std::make_shared<DropboxSettingsController>();
    auto home = ThemedNavigation::make(settings);
    m_open.dropboxSettingController = settings;
    m_open.dropboxHomeController = home;
    if (dropboxLinked()) {
        auto folders = std::make_shared<DropboxFolderListController>(DropboxFolderListController::kRootPath);
        m_open.dropboxFolderController = folders;
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayPushDropbox", {}, kPushDelayMs,
            [this, folders] { delayPushDropbox(folders); });
    }
    settings->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(localized("Done"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModalViewController(); }));
    // Desktop windows have the tablet idiom: a form sheet.
    home->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    settings->setPreferredContentSize(kDropboxSize);
    home->setPreferredContentSize(kDropboxSize); // the sheet takes the presented controller's size
    m_root.presentViewController(home, true);
}

void RootDialogs::delayPushDropbox(const std::shared_ptr<DropboxFolderListController> &folders)
{
    auto home = std::dynamic_pointer_cast<ui::NavigationController>(m_open.dropboxHomeController);
    if (!home)
        return; // the dialog closed before the push came due
    folders->setPreferredContentSize(kDropboxSize);
    home->pushViewController(folders, true);
}

void RootDialogs::pushDropboxFolderList()
{
    auto home = std::dynamic_pointer_cast<ui::NavigationController>(m_open.dropboxHomeController);
    if (!dropboxLinked() || !home)
        return;
    home->popToRootViewController(false);
    auto folders = std::make_shared<DropboxFolderListController>(DropboxFolderListController::kRootPath);
    m_open.dropboxFolderController = folders;
    folders->setPreferredContentSize(kDropboxSize);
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

void RootDialogs::dismissPopover()
{
    m_popovers.dismiss(RootPopoverSlot::Animation::None);
}

void RootDialogs::evernoteExportSelect(ui::View *sender)
{
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), m_root.view()) : QRectF();
    dismissPopover();
    auto settings = std::make_shared<EvernoteSettingsController>();
    auto navigation = ThemedNavigation::make(settings);
    m_open.evernoteSettingController = settings;
    m_open.dropboxHomeController = navigation;
    settings->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { evernoteExport(); }));
    presentEvernoteChooser(settings, navigation, kEvernoteExportSize, anchor);
}

void RootDialogs::bookImportFromEvernote(ui::View *sender)
{
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), m_root.view()) : QRectF();
    dismissPopover();
    // Neither controller is kept in a root field: the popover holds them. No Close button: a click
    // outside closes the dialog.
    auto settings = std::make_shared<EvernoteSettingsController>();
    auto navigation = ThemedNavigation::make(settings);
    ThemedNavigation::styleToolbar(*navigation);
    settings->setNotesMode(true);
    settings->setImportBookMode(true);
    presentEvernoteChooser(settings, navigation, kEvernoteImportSize, anchor);
}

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
    if (!evernoteSignedIn())
        return;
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
    popover->setPreferDialogPresent(true);
    navigation->view()->setBackgroundColor(pageColor());
    m_popovers.present(std::move(popover), anchor, m_root.view(), ui::PopoverArrowDirectionAny);
}

void RootDialogs::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    m_open.dropboxHomeController.reset();
    m_open.dropboxSettingController.reset();
    m_open.dropboxFolderController.reset();
    m_open.evernoteSettingController.reset();
    m_popovers.forgetDismissed(popover);
}
