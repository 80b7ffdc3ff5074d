#pragma once
// Names of the notifications on the default centre that the reader posts or observes and no folder
// below it uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include "model/ModelNotifications.h"

#include <QString>

namespace notif {

inline const QString kActiveBookViewController = QStringLiteral("ActiveBookViewController");
inline const QString kAddForumComment = QStringLiteral("AddForumComment");
inline const QString kAnnotationFound = QStringLiteral("AnnotationFound");
inline const QString kBrowseHistoryChanged = QStringLiteral("browseHistoryChanged");
inline const QString kClearContentsView = QStringLiteral("ClearContentsView");
inline const QString kGoBackAnchorHistory = QStringLiteral("goBackAnchorHistory");
inline const QString kGoForwardAnchorHistory = QStringLiteral("goForwardAnchorHistory");
inline const QString kHighlightModeChanged = QStringLiteral("highlightModeChanged");
inline const QString kOpenBookByInfo = QStringLiteral("openBookByInfo");
inline const QString kOpenBookByNote = QStringLiteral("openBookByNote");
inline const QString kRefreshCropBox = QStringLiteral("RefreshCropBox");
inline const QString kRefreshCurrentTopic = QStringLiteral("RefreshCurrentTopic");
inline const QString kRefreshSearchResult = QStringLiteral("RefreshSearchResult");
inline const QString kRefreshStatusBarPos = QStringLiteral("RefreshStatusBarPos");
inline const QString kSearchOver = QStringLiteral("SearchOver");
inline const QString kSearchProgress = QStringLiteral("SearchProgress");
inline const QString kStartDraggingPdfSelection = QStringLiteral("StartDraggingPdfSelection");
inline const QString kUpdateResearch = QStringLiteral("UpdateResearch");

} // namespace notif
