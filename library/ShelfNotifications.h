#pragma once
// Names of the notifications the notebook chooser and the shelf post to the shell and the
// workspace. The reader posts the first three too (reader/ReaderNotifications.h and
// notes/comments/CommentsNotifications.h hold the same names, which this folder cannot include);
// a file includes one of these headers, never both.
#include <QString>

namespace notif {

// The library's shelf lists the books again (a book lost its last notebook).
inline const QString kPopulateShelf = QStringLiteral("PopulateShelf");
// The application saves the store now.
inline const QString kSaveDatabase = QStringLiteral("saveDatabase");
// The notebook side shows a note ({noteid, topicid, noselect, focus, delay}).
inline const QString kOpenBookDigestView = QStringLiteral("OpenBookDigestView");
// "Make a notebook from a book": the shelf opens its book import menu.
inline const QString kOpenImportBookMenu = QStringLiteral("OpenImportBookMenu");
// The shelf writes a backup of the note database ({fileName}: where it is written first).
inline const QString kBackupDB = QStringLiteral("BackupDB");

} // namespace notif
