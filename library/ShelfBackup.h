#pragma once
// The shelf's backup and restore of the whole note database.
//
// Backup: the store is saved, a BackupRestoreOperation writes "Vellorance_NoteBoards.vellorabackup"
// in the temporary folder under a progress ring over the bottom 160 points of the shelf's parent;
// then a save panel (type "vellorabackup", name "Vellorance_NoteBoards", the download folder)
// asks where it goes. The chosen file is replaced only once a complete copy lies beside it, and
// the copy is shown in the file manager. A failed backup or copy is told ("BackupFailed",
// "BackupCopyFailed"), never revealed.
// Restore: "EraseNotify" asks first (Cancel starts nothing); OK saves the store and merges the file
// in under the progress ring. Success posts "PopulateShelf" and then tells "RestoreOK"; a file that
// is no backup leaves the store as it was and tells "RestoreFailed".
// Thread contract: main thread only.
#include <QString>

#include <functional>
#include <memory>

class ShelfHost;
namespace ui {
class AlertController;
class ProgressHud;
class View;
}

class ShelfBackup
{
public:
    // `owner` posts the notifications; `place` answers the view the progress ring covers and the
    // alerts' window is found from (null: nothing is shown).
    ShelfBackup(const void *owner, std::function<ui::View *()> place);
    ~ShelfBackup();
    ShelfBackup(const ShelfBackup &) = delete;
    ShelfBackup &operator=(const ShelfBackup &) = delete;

    void setHost(ShelfHost *host) { m_host = host; }

    // "Vellorance_NoteBoards.vellorabackup" in the temporary folder.
    static QString temporaryBackupPath();

    // Writes the backup to `fileName`, then offers the save panel.
    void backupDB(const QString &fileName);
    // Asks before merging `fileName` into the store.
    void restoreDB(const QString &fileName);

    // The backup or restore file of the operation under way or last run.
    const QString &restoreFileName() const { return m_fileName; }
    ui::ProgressHud *hud() const { return m_hud.get(); }
    // The alert shown last (the restore question, its answer, a failure), while shown.
    ui::AlertController *alert() const;

private:
    void ensureOpenHUD();
    void closeHUD();
    void startOperation(bool restore);
    void backupDone(bool ok);
    void saveBackupAs(const QString &path);
    void restoreDone(bool ok);
    void tell(const char *messageKey);

    const void *m_owner;
    std::function<ui::View *()> m_place;
    ShelfHost *m_host = nullptr;
    QString m_fileName;
    std::shared_ptr<ui::ProgressHud> m_hud;
    std::shared_ptr<ui::AlertController> m_alert;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
