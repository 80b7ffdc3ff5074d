#pragma once
// The root's small dialogs and the sync service dialogs it opens for every pane:
//   - the add button's import menu in a 240 x 160 popover; settings and help; the first-run
//     walk-through; closing what the root presents; the three account notices, which ask an open
//     preferences window to show its Cloud pane (RefreshQuickDialog {"index": "cloudSetting"});
//   - the Dropbox home dialog (account screen, folder browser pushed 0.2 s later while an account
//     is linked) as a 500 x 500 form sheet; pushing a fresh folder browser and closing the dialog;
//   - the Evernote export chooser (400 x 400) and book import chooser (500 x 500) as centred
//     dialog popovers.
//
// One popover per root (RootPopoverSlot): every opening first dismisses the root's popover
// without animation and forgets it. The root's dialog fields (settingController, dropboxHomeController,
// dropboxSettingController, dropboxFolderController, evernoteSettingController) live from a
// dialog's opening until dismissModalViewController() or the popover's dismissal clears them.
// The Dropbox and Evernote services are not reachable here; their engines report signed out, so
// the dialogs open on their account screens.
// Thread contract: main thread only; delayed pushes run on the main thread's delayed calls and
// are dropped when this object goes.
#include "base/views/CvUIPopoverControllerDelegate.h"

#include <QSizeF>
#include <QVariantMap>
#include <functional>
#include <memory>

class RootLibrary;
class RootPanes;
class RootPopoverSlot;
class CvUIFileImportViewController;
class DropboxFolderListController;
class SyncedFolderListAnswers;
namespace dropbox {
class DropboxSyncEngine;
}
class DropboxSyncManager;
class EverNoteSyncManager;
class EvernoteSettingsController;
class QRectF;
namespace ui {
class NavigationController;
class View;
class ViewController;
}

class RootDialogs : public CvUIPopoverControllerDelegate
{
public:
    static constexpr QSizeF kImportMenuSize { 240, 160 };
    // The Dropbox dialog over the library, and over the study workspace.
    static constexpr QSizeF kDropboxSize { 500, 600 };
    static constexpr QSizeF kDropboxWorkspaceSize { 400, 400 };
    static constexpr QSizeF kEvernoteExportSize { 400, 400 };
    static constexpr QSizeF kEvernoteImportSize { 500, 500 };
    static constexpr int kPushDelayMs = 200;

    struct Services
    {
        // The engines the launch made (null before it).
        std::function<DropboxSyncManager *()> dropbox;
        std::function<EverNoteSyncManager *()> evernote;
        // Opens the preferences window.
        std::function<void()> openPreferences;
    };

    // The controllers of the dialogs open now (null: that dialog is not open).
    struct OpenDialogs
    {
        std::shared_ptr<ui::ViewController> settingController;
        std::shared_ptr<ui::ViewController> dropboxHomeController; // also the Evernote export's
        std::shared_ptr<ui::ViewController> dropboxSettingController;
        std::shared_ptr<ui::ViewController> dropboxFolderController;
        std::shared_ptr<ui::ViewController> evernoteSettingController; // the Evernote export chooser
    };

    // `panes` and `library` (the root) and `popovers` (the root's one popover) outlive this object.
    RootDialogs(RootPanes &panes, RootLibrary &library, RootPopoverSlot &popovers);
    ~RootDialogs() override;
    RootDialogs(const RootDialogs &) = delete;
    RootDialogs &operator=(const RootDialogs &) = delete;

    void setServices(Services services) { m_services = std::move(services); }
    // The import menu the add button opens (null until the launch sets it; without one the
    // button shows nothing).
    const std::shared_ptr<CvUIFileImportViewController> &importMenu() const { return m_importMenu; }
    void setImportMenu(std::shared_ptr<CvUIFileImportViewController> menu) { m_importMenu = std::move(menu); }
    OpenDialogs &open() { return m_open; }
    const OpenDialogs &open() const { return m_open; }

    // ---- Dialog actions and account notices --------------------------------------------------
    // The import menu in a popover pointing up at `sender` (its bounds in the shelf's view).
    void addBook(ui::View *sender);
    void setting();
    // Closes the root's popover at once; starts the walk-through "delay" seconds later (0 absent).
    void appWalkThrough(const QVariantMap &info);
    // Closes the root's popover and opens the Dropbox home dialog at the Dropbox button.
    void dropboxSelect();
    // Clears the dialog fields and dismisses what the root presents (animated); posts
    // RefreshStatusBarPos with the root as object once the dismissal finished.
    void dismissModalViewController();
    // EvernoteAuthenticated, EvernoteLogout, DropboxLogout.
    void accountChanged();

    // ---- Sync service dialogs ------------------------------------------------------------------
    void dropboxHome(ui::View *sender);
    void delayPushDropbox(const std::shared_ptr<DropboxFolderListController> &folders);
    void pushDropboxFolderList();
    void popDropboxFolderList();
    void dropboxExport();
    void evernoteExport();
    void dismissPopover();
    void evernoteExportSelect(ui::View *sender);
    void bookImportFromEvernote(ui::View *sender);
    // The chooser of service notes to append to a note (notes mode), in its themed navigation
    // controller, its chooser loaded 0.2 s later while signed in; the card editor presents it.
    std::shared_ptr<ui::NavigationController> noteCommentChooser();

    // ---- CvUIPopoverControllerDelegate -------------------------------------------------------
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;

private:
    bool dropboxLinked() const;
    dropbox::DropboxSyncEngine *dropboxEngine() const;
    std::shared_ptr<DropboxFolderListController> makeFolderList() const;
    QSizeF dropboxSize() const;
    // The chooser popover of both Evernote dialogs: centred dialog, page colour, chooser loaded
    // 0.2 s later while signed in.
    void presentEvernoteChooser(const std::shared_ptr<EvernoteSettingsController> &settings,
        const std::shared_ptr<ui::NavigationController> &navigation, const QSizeF &size,
        const QRectF &anchor);
    bool evernoteSignedIn() const;
    void loadChooserWhenSignedIn(const std::shared_ptr<EvernoteSettingsController> &settings);

    RootPanes &m_panes;
    RootLibrary &m_library;
    RootPopoverSlot &m_popovers;
    Services m_services;
    OpenDialogs m_open;
    std::shared_ptr<CvUIFileImportViewController> m_importMenu;
    std::unique_ptr<SyncedFolderListAnswers> m_folderHost;
};
