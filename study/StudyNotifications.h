#pragma once
// Names of the notifications on the default centre that the study workspace posts or observes and no folder
// below it uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include <QString>

namespace notif {

inline const QString kChangeCurrentTopic = QStringLiteral("ChangeCurrentTopic");
inline const QString kDismissSummary = QStringLiteral("DismissSummary");
inline const QString kExportPdf = QStringLiteral("ExportPdf");
inline const QString kRefreshStatusView = QStringLiteral("RefreshStatusView");
inline const QString kStopBookSummary = QStringLiteral("StopBookSummary");
inline const QString kUpdateTopicTitle = QStringLiteral("UpdateTopicTitle");

} // namespace notif
