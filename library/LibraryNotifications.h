#pragma once
// Names of the notifications on the default centre that the library posts or observes and no folder
// below it uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include "model/ModelNotifications.h"
#include "review/ReviewNotifications.h"

#include <QString>

namespace notif {

inline const QString kRefreshBookThumbmails = QStringLiteral("RefreshBookThumbmails");
// The notebook chooser copied or imported the notes: the clone pane that hosts it closes.
inline const QString kDismissClone = QStringLiteral("DismissClone");
// The book grid: a book's title or tags changed for sync; the shelf's edit bar and selection; a
// book to rename in place; the cloud file list changed; the notebook list chose a notebook.
inline const QString kUpdateShelfEditSelection = QStringLiteral("UpdateShelfEditSelection");
inline const QString kSwitchBar = QStringLiteral("SwitchBar");
inline const QString kCloseCategory = QStringLiteral("CloseCategory");
inline const QString kRenameShelfItem = QStringLiteral("RenameShelfItem");
inline const QString kICloudFilesDidChange = QStringLiteral("iCloudFilesDidChange");
inline const QString kCloseTopicSwitchPopover = QStringLiteral("CloseTopicSwitchPopover");
// The library's home page is built again (a notebook was added, renamed or deleted).
inline const QString kRefreshHomeWebView = QStringLiteral("RefreshHomeWebView");
// A book's tags line was tapped: the shelf opens the tag editor for it.
inline const QString kShelfEditTags = QStringLiteral("ShelfEditTags");
// A notebook is to be sent to a nearby device ({topic}): the book grid shows the send sheet, which
// goes away once the notebook is sent (ClearNotebookShare). Before it shows, the cloud settings
// popover closes (ClearCloudSetting).
inline const QString kEvernoteShareTopic = QStringLiteral("EvernoteShareTopic");
inline const QString kClearNotebookShare = QStringLiteral("ClearNotebookShare");
inline const QString kClearCloudSetting = QStringLiteral("ClearCloudSetting");

// The library's tag filter changed ({"tag": a BookTag record} or {"uncategorized": true} or nothing
// for the whole library): the root switches the shelf to it.
inline const QString kSwitchTag = QStringLiteral("SwitchTag");
// The root order of the tags (corvane_roottaglinks) changed from outside: the tag trees reload.
inline const QString kUpdateTagRootLinks = QStringLiteral("UpdateTagRootLinks");
// A tag was renamed, or put on or taken off items: the shelf reloads its list.
inline const QString kRefreshTagOnShelf = QStringLiteral("RefreshTagOnShelf");
// The shelf's iCloud tab: the reader pane opens the cloud storage dialog.
inline const QString kICloudManage = QStringLiteral("iCloudManage");
// The shelf shows its Dropbox home (SwitchDropbox) or its forum list (GotoForum, which posts
// SwitchStudyStream first).
inline const QString kSwitchDropbox = QStringLiteral("SwitchDropbox");
inline const QString kGotoForum = QStringLiteral("GotoForum");
inline const QString kSwitchStudyStream = QStringLiteral("SwitchStudyStream");

// "Make a notebook from a book": the shelf opens its book import menu.
inline const QString kOpenImportBookMenu = QStringLiteral("OpenImportBookMenu");
// The shelf writes a backup of the note database ({fileName}: where it is written first).
inline const QString kBackupDB = QStringLiteral("BackupDB");
// Books left the library: the root builds its book list again.
inline const QString kUpdateBooks = QStringLiteral("UpdateBooks");

} // namespace notif
