/*
 * Shows whether a synced folder is linked and turns taps into engine calls or into a notification
 * that asks for the folder list. The table keeps no rows of its own: counts, row types and texts
 * are worked out from the engine's linked accounts each time the table asks. An account change in
 * the engine comes back through the observer added in the constructor, which closes a folder list
 * that has lost its folder and then reloads the table. The engine and the host are plain pointers
 * that may be null and are not owned here.
 */
#include "sync/dropbox/DropboxSettingsController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "sync/dropbox/DropboxFolderListController.h"
#include "sync/dropbox/DropboxSyncEngine.h"
#include "sync/dropbox/SyncedFolder.h"
#include "sync/dropbox/SyncedFolderListHost.h"

namespace {

const QString kCellId = QStringLiteral("cell");

} // namespace

DropboxSettingsController::DropboxSettingsController(
    dropbox::DropboxSyncEngine *engine, SyncedFolderListHost *host)
    : m_engine(engine)
    , m_host(host)
{
    setTitle(localized("Account"));
    if (m_engine)
        m_observer = m_engine->addAccountObserver([this] { accountUpdated(); });
}

DropboxSettingsController::~DropboxSettingsController()
{
    // The observer's closure holds this object, so it must leave the engine before the object
    // goes.
    if (m_engine)
        m_engine->removeAccountObserver(m_observer);
    if (m_table) {
        // The table is shared and may live longer than this controller, which it knows only by
        // plain pointers.
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

void DropboxSettingsController::loadView()
{
    ui::ViewController::loadView();
    view()->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    m_table = std::make_shared<ui::TableView>(view()->bounds(), ui::TableView::Style::Grouped);
    m_table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_table->registerCellFactory(kCellId,
        [] { return std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCellId); });
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    view()->addSubview(m_table);
}

void DropboxSettingsController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // Chosen at each appearance, since the same screen can come up over the library or over the
    // workspace.
    setPreferredContentSize(m_host && m_host->workspaceShows() ? kWorkspaceSize : kLibrarySize);
    view()->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    reload();
}

void DropboxSettingsController::reload()
{
    if (m_table)
        m_table->reloadData();
}

QStringList DropboxSettingsController::accounts() const
{
    return m_engine ? m_engine->linkedAccounts() : QStringList();
}

QString DropboxSettingsController::currentAccount() const
{
    ui::NavigationController *navigation = navigationController();
    // This screen is entry 0 of the stack, so the list pushed right above it is entry 1. Lists of
    // subfolders pushed further up do not change the answer.
    if (!navigation || navigation->viewControllers().size() < 2)
        return {};
    const auto *list
        = dynamic_cast<const DropboxFolderListController *>(navigation->viewControllers().at(1).get());
    return list ? list->account() : QString();
}

DropboxSettingsController::RowType DropboxSettingsController::rowTypeForIndexPath(
    const ui::IndexPath &indexPath) const
{
    // With one account linked, section 0 gives the account row and the unlink row, and section 1
    // is past the accounts. With none, section 0 is already past them and gives the link row.
    if (indexPath.section >= accounts().size())
        return LinkRow;
    return indexPath.row == 1 ? UnlinkRow : AccountRow;
}

int DropboxSettingsController::numberOfSectionsInTableView(ui::TableView *)
{
    return int(accounts().size()) + 1;
}

int DropboxSettingsController::numberOfRowsInSection(ui::TableView *, int section)
{
    const int linked = int(accounts().size());
    if (linked == 0)
        return 1;
    // The section after the accounts exists but is empty while a folder is linked: one account
    // gives 2 sections with 2 and 0 rows, no account gives 1 section with 1 row.
    return section < linked ? 2 : 0;
}

std::shared_ptr<ui::TableViewCell> DropboxSettingsController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    auto cell = tableView->dequeueReusableCell(kCellId, indexPath);
    // A reused cell still has the look of its last row, so accessory and alignment are set back
    // before the row type changes them.
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::None);
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    switch (rowTypeForIndexPath(indexPath)) {
    case LinkRow:
        cell->textLabel()->setText(localized("Link"));
        break;
    case UnlinkRow:
        cell->textLabel()->setText(localized("Unlink"));
        break;
    case AccountRow: {
        const auto info = m_engine ? m_engine->userInfo() : std::nullopt;
        const QString name = info ? info->value(QStringLiteral("username")).toString() : QString();
        cell->textLabel()->setText(name.isEmpty() ? QStringLiteral("Dropbox") : name);
        cell->textLabel()->setTextAlignment(ui::TextAlignment::Left);
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
        break;
    }
    }
    return cell;
}

void DropboxSettingsController::didSelectRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    switch (rowTypeForIndexPath(indexPath)) {
    case LinkRow:
        if (!m_engine)
            return;
        center.post(
            notif::kWaitHUD, self, { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(view()) } });
        // The block runs after a cancelled choice too, so the wait display ends either way. It
        // captures the address only as the notification's sender and does not use the object.
        m_engine->authenticateWithBlock(
            [self] { fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, self); });
        break;
    case UnlinkRow:
        if (!m_engine)
            return;
        center.post(
            notif::kWaitHUD, self, { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(view()) } });
        // The engine posts kStopWaitHUD itself and then calls accountUpdated() before this call
        // returns, so the table has been reloaded by then.
        m_engine->shutdown();
        break;
    case AccountRow:
        m_shownAccount = accounts().value(indexPath.section);
        center.post(QStringLiteral("PushDropboxFolderList"), self,
            { { QStringLiteral("filesystem"), m_shownAccount } });
        break;
    }
}

void DropboxSettingsController::accountUpdated()
{
    const QString shown = currentAccount();
    // An empty account means that no folder list is open above, and an account still linked means
    // that its list is still good; both need only the reload.
    if (!shown.isEmpty() && !accounts().contains(shown)) {
        // The folder list on screen belongs to a folder that was forgotten.
        if (ui::NavigationController *navigation = navigationController())
            navigation->popToViewController(this, true);
        m_alert = ui::AlertController::alertControllerWithTitle(
            QStringLiteral("Your account was unlinked!"), QString());
        m_alert->addAction({ QStringLiteral("OK"), ui::AlertController::ActionStyle::Default, {} });
        if (view()->window())
            m_alert->showInWindow(view()->window());
    }
    reload();
}
