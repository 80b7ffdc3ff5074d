#pragma once
// Names of the notifications on the default centre that a note's comments post or observe and no
// folder below them uses. A name lives in the header of the lowest folder that every folder posting
// or observing it may include; call sites never spell a name out.
#include "model/ModelNotifications.h"

#include <QString>

namespace notif {

inline const QString kCreateSubNote = QStringLiteral("CreateSubNote");
inline const QString kSaveTextNote = QStringLiteral("SaveTextNote");
// The voice recorder's stop button (object: the recorder); the comment editor saves and closes.
inline const QString kAudioFileRecorded = QStringLiteral("AudioFileRecorded");
// A rich comment to render off screen (posted from the main thread for a waiting worker), and the
// viewer's close button (the viewer opens on OpenRichView, model/ModelNotifications.h).
inline const QString kRenderRichView = QStringLiteral("RenderRichView");
inline const QString kCloseRichView = QStringLiteral("CloseRichView");
// The workspace shows its bars again ({show}); the comment editor posts it when an editor closed.
inline const QString kShowBar = QStringLiteral("ShowBar");
// The card editor closes (a click in the outline is opening a note in its book).
inline const QString kCancelEditNote = QStringLiteral("CancelEditNote");

} // namespace notif
