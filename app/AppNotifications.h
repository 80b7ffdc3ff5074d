#pragma once
// Names of the notifications on the default centre that the application shell posts or observes and no folder
// below it uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include "base/views/FileIntakeNotifications.h"
#include "exchange/SharingNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "study/StudyNotifications.h"

#include <QString>

namespace notif {

inline const QString kAcceptNotebookExport = QStringLiteral("AcceptNotebookExport");
inline const QString kAppWalkThrough = QStringLiteral("AppWalkThrough");
inline const QString kDropboxLogout = QStringLiteral("DropboxLogout");
inline const QString kDropboxSelect = QStringLiteral("DropboxSelect");
inline const QString kEvernoteAuthenticated = QStringLiteral("EvernoteAuthenticated");
inline const QString kEvernoteLogout = QStringLiteral("EvernoteLogout");
inline const QString kPushDropboxFolderList = QStringLiteral("PushDropboxFolderList");
inline const QString kRefreshQuickDialog = QStringLiteral("RefreshQuickDialog");
inline const QString kSetHomeWebViewURL = QStringLiteral("SetHomeWebViewURL");
inline const QString kUpgradeComments = QStringLiteral("UpgradeComments");

} // namespace notif
