#pragma once
// The account screen of the synced folder, at the bottom of the Dropbox dialog's navigation stack:
// "Link" chooses the folder (the engine's folder choice), the account row (the folder's path as the
// user knows it, with a disclosure indicator) opens the folder list, "Unlink" forgets the folder.
// Forgetting the folder elsewhere (File > Accounts) while its folder list shows pops back here and
// tells the user "Your account was unlinked!"; any other account change reloads the table.
// Sized 500 x 600 in a popover over the library, 400 x 400 over the study workspace.
// Thread contract: main thread only.
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

namespace dropbox {
class DropboxSyncEngine;
}
namespace ui {
class AlertController;
class TableView;
} // namespace ui
class SyncedFolderListHost;

class DropboxSettingsController : public ui::ViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate
{
public:
    enum RowType { LinkRow = 0, UnlinkRow = 1, AccountRow = 2 };
    static constexpr QSizeF kLibrarySize { 500, 600 };
    static constexpr QSizeF kWorkspaceSize { 400, 400 };

    // Both may be null (no engine: one "Link" row that links nothing).
    DropboxSettingsController(
        dropbox::DropboxSyncEngine *engine = nullptr, SyncedFolderListHost *host = nullptr);
    ~DropboxSettingsController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void reload();
    // The account of the folder list pushed right above this screen; empty when none is.
    QString currentAccount() const;
    RowType rowTypeForIndexPath(const ui::IndexPath &indexPath) const;
    ui::TableView *tableView() const { return m_table.get(); }
    ui::AlertController *alert() const { return m_alert.get(); }

    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

private:
    QStringList accounts() const;
    void accountUpdated();

    dropbox::DropboxSyncEngine *m_engine;
    SyncedFolderListHost *m_host;
    int m_observer = 0;
    QString m_shownAccount; // the account of the folder list last pushed above
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::AlertController> m_alert;
};
