#pragma once
// Names of the notifications on the default centre that the study workspace posts or observes and no folder
// below it uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include "library/LibraryNotifications.h"
#include "notebook/NotebookNotifications.h"

#include <QString>

namespace notif {

inline const QString kAppShareTopic = QStringLiteral("AppShareTopic");
inline const QString kBookSummary = QStringLiteral("BookSummary");
inline const QString kDevonThinkExport = QStringLiteral("DevonThinkExport");
inline const QString kDropboxExport = QStringLiteral("DropboxExport");
inline const QString kDropboxExportSelect = QStringLiteral("DropboxExportSelect");
inline const QString kEvernoteExport = QStringLiteral("EvernoteExport");
inline const QString kEvernoteExportSelect = QStringLiteral("EvernoteExportSelect");
inline const QString kEvernoteSyncFinish = QStringLiteral("EvernoteSyncFinish");
inline const QString kExportPdf = QStringLiteral("ExportPdf");
inline const QString kGoTableView = QStringLiteral("GoTableView");
inline const QString kMindManagerExport = QStringLiteral("MindManagerExport");
inline const QString kOmniOutlinerExport = QStringLiteral("OmniOutlinerExport");
inline const QString kRefreshBookStyleDialog = QStringLiteral("RefreshBookStyleDialog");
inline const QString kRefreshStatusView = QStringLiteral("RefreshStatusView");
inline const QString kStopBookSummary = QStringLiteral("StopBookSummary");
inline const QString kUpdateRepetitionNotifications = QStringLiteral("UpdateRepetitionNotifications");
inline const QString kUpdateTopicTitle = QStringLiteral("UpdateTopicTitle");
inline const QString kUpdateUserNotifications = QStringLiteral("UpdateUserNotifications");
inline const QString kWordOutlinerExport = QStringLiteral("WordOutlinerExport");
inline const QString kZoomNotebookView = QStringLiteral("ZoomNotebookView");

} // namespace notif
