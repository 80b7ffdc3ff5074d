#pragma once
// Names of the notifications that carry files into the application: the shelf's dropped files, the
// notebook packages, maps and backups the file dispatch hands on, and the import menu's rows. Here because
// the library, the exchange folder and the shell post or observe them alike.
#include <QString>

namespace notif {

// {"files": paths} - files dropped on the library shelf, for the file dispatch.
inline const QString kOpenMultipleFiles = QStringLiteral("OpenMultipleFiles");
// {"url": file URL of a ".vellorances" or ".vellorapkg" file} - opens the notebook package.
inline const QString kOpenNotebook = QStringLiteral("openNotebook");
// {"url": file URL of a MindManager map} - imports the map into a new notebook.
inline const QString kOpenMindmap = QStringLiteral("openMindmap");
// {"fileName": path of a ".vellorabackup" copy} - asks to restore the database from it.
inline const QString kRestoreDB = QStringLiteral("RestoreDB");
// The import menu's rows: the menu's popover (and a Dropbox folder list) closes; the note service's
// import starts.
inline const QString kPopDropboxFolderList = QStringLiteral("PopDropboxFolderList");
inline const QString kBookImportFromEvernote = QStringLiteral("BookImportFromEvernote");

} // namespace notif
