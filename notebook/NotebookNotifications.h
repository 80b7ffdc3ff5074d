#pragma once
// Names of the notifications on the default centre that the notebook pane posts or observes and no folder
// below it uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include "base/views/PopoverNotifications.h"
#include "model/ModelNotifications.h"
#include "review/ReviewNotifications.h"

#include <QString>

namespace notif {

inline const QString kClearSearch = QStringLiteral("ClearSearch");
// The note-service chooser's notes to import {"notelist"}, and the end of that import {"importOK"}.
inline const QString kImportNotesFromEvernote = QStringLiteral("ImportNotesFromEvernote");
inline const QString kEvernoteImportFinished = QStringLiteral("EvernoteImportFinished");
// The notebook pane asks the reader pane to offer the notes other notebooks hold on the open book.
inline const QString kQueryImportableNotes = QStringLiteral("QueryImportableNotes");
// The share button asks the reader pane for the notebook's export menu {"view", "sender"}.
inline const QString kOpenFileExport = QStringLiteral("OpenFileExport");

} // namespace notif
