#pragma once
// The synced folder, one folder at a time: its subfolders, PDF and EPUB books and notebook files
// (".vellorances.opf", listed without ".opf"); never the engine's own folder ("DropboxRoot").
//
// Over the library it is a browser: a folder row's switch chooses the folder for book sync (a
// folder inside a synced one shows on and cannot be turned off); a book or notebook file the
// library has opens in the study workspace (a book with two or more notebooks opens the reader
// pane's notebook chooser first); any other file is fetched (the engine's temporary sync path);
// rows can be swiped away (the file is deleted); "Done" closes the dialog.
// Over the study workspace it chooses where the open notebook is exported: folders and notebook
// files only, no switches, "Create Folder" in the tool bar and "Save to current folder" (posts
// DropboxExport {topicid, storePath}); selecting a file fetches it.
//
// A row of a file that is still coming in shows a turning indicator and is looked at again every
// 0.5 s; the listing follows the folder's changes (FolderWatch) and the link's (the engine's account
// observer redraws the bars).
// Thread contract: main thread only. A listing reads the folder on a thread of its own and hands
// its rows back to the main thread; one asked for while another runs is dropped.
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace dropbox {
class DropboxSyncEngine;
}
namespace fnd {
class OperationQueue;
}
namespace services {
class FolderWatch;
}
namespace ui {
class ActivityIndicatorView;
class AlertController;
class Switch;
class TableView;
} // namespace ui
class CvTopic;
class DropboxFolderListController;
class SyncedFolderListHost;

class DropboxFolderListCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "DropboxFolderCell"
    DropboxFolderListCell();
    ui::Switch *syncSwitch() const { return m_switch.get(); }
    ui::ActivityIndicatorView *indicator() const { return m_indicator.get(); }
    QString path;
    DropboxFolderListController *controller = nullptr;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Switch> m_switch;
    std::shared_ptr<ui::ActivityIndicatorView> m_indicator;
};

class DropboxFolderListController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate
{
public:
    static const QString kRootPath; // "/"
    static constexpr QSizeF kLibrarySize { 500, 600 };
    static constexpr QSizeF kWorkspaceSize { 400, 400 };
    static constexpr QSizeF kPushedSize { 500, 500 };
    static constexpr qreal kRowHeight = 50;

    struct Entry
    {
        QString path; // the folder's own path: "/Course/Book.pdf"
        QString name;
        bool isFolder = false;
    };

    // `path` is the folder shown, "/" the top of the synced folder.
    DropboxFolderListController(
        dropbox::DropboxSyncEngine *engine, SyncedFolderListHost *host, const QString &path);
    ~DropboxFolderListController() override;
    const QString &path() const { return m_path; }
    // The id of the folder linked when the list was made (empty without one).
    QString account() const;
    // nullopt until the first listing arrives.
    const std::optional<QList<Entry>> &contents() const { return m_contents; }
    bool loadingFiles() const { return m_loadingFiles; }
    ui::TableView *tableView() const { return m_table.get(); }
    ui::AlertController *alert() const { return m_alert.get(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void loadFiles();
    void reload();
    void refreshRow(int row);
    void didPressDone();
    void didPressAdd();
    void didPressExport();
    // Makes folder `name` (one path component) in the shown folder and pushes its list; the
    // "Create Folder" error alert otherwise.
    void createAt(const QString &name);
    void switchChanged(const QString &path, bool on);

    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void commitEditingStyle(
        ui::TableView *tableView, EditingStyle style, const ui::IndexPath &indexPath) override;

private:
    bool fromWorkspace() const;
    void watchFolder();
    void stopWatching();
    void listed(const QList<Entry> &entries);
    QString absolutePath(const QString &path) const;
    void configureFolder(DropboxFolderListCell &cell, const Entry &entry);
    void configureFile(DropboxFolderListCell &cell, const Entry &entry, int row);
    void selectFile(const Entry &entry);
    bool openBook(const QString &hash);
    bool openNotebook(const QString &hash);
    // Closes the dialog and opens the notebook with its book in display mode `mode`.
    void openInWorkspace(const std::shared_ptr<CvTopic> &topic, int mode);
    void forgetHash(const QString &path, int row);
    void refreshRowLater(int row, int ms);
    void pushList(const QString &path);
    void showAlert(const QString &title, const QString &message, const QString &button);

    dropbox::DropboxSyncEngine *m_engine;
    SyncedFolderListHost *m_host;
    QString m_path;
    QString m_account;
    std::optional<QList<Entry>> m_contents;
    bool m_loadingFiles = false;
    bool m_creatingFolder = false;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::TableViewCell> m_loadingCell;
    std::unique_ptr<services::FolderWatch> m_watch;
    int m_accountObserver = -1;
    std::shared_ptr<ui::AlertController> m_alert;
    // A listing's rows reach the list only while this lives; the queue goes first, so no listing
    // runs once the context is gone.
    QObject m_listingContext;
    std::unique_ptr<fnd::OperationQueue> m_lister;
};
