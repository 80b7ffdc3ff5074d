#pragma once
// Names of the notifications on the default centre that the note line and the card editor posts or observes
// and no folder below it uses. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include "notebook/NotebookNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "review/ReviewNotifications.h"

#include <QString>

namespace notif {

inline const QString kChangeSpeechNote = QStringLiteral("ChangeSpeechNote");
inline const QString kDigestViewResize = QStringLiteral("DigestViewResize");
inline const QString kFlipFlashcard = QStringLiteral("FlipFlashcard");
inline const QString kGoNotebook = QStringLiteral("GoNotebook");
inline const QString kNewForumCommentFromStream = QStringLiteral("NewForumCommentFromStream");
inline const QString kNoteEditCancelled = QStringLiteral("NoteEditCancelled");
inline const QString kNoteEditPopup = QStringLiteral("NoteEditPopup");
// The note line changed its width.
inline const QString kNotelineSizeChange = QStringLiteral("NotelineSizeChange");
inline const QString kResetNoteline = QStringLiteral("ResetNoteline");
inline const QString kSpeechStarted = QStringLiteral("SpeechStarted");
inline const QString kSpeechStopped = QStringLiteral("SpeechStopped");
inline const QString kStopWebDownload = QStringLiteral("StopWebDownload");
inline const QString kZoomNoteEdit = QStringLiteral("ZoomNoteEdit");

} // namespace notif
