#pragma once
// Names of the notifications on the default centre that the library posts or observes and no folder
// below it uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include <QString>

namespace notif {

inline const QString kRefreshBookThumbmails = QStringLiteral("RefreshBookThumbmails");
// The notebook chooser copied or imported the notes: the clone pane that hosts it closes.
inline const QString kDismissClone = QStringLiteral("DismissClone");

} // namespace notif
