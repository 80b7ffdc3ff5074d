#pragma once
// Names of the notifications the mind map posts or hears besides the model's and the comment
// side's, the ones the outline above shares with it among them.
#include <QString>

namespace mindmap {

// {"note", "bookmd5", "rect" (the notebook pane's view)}: the book tips of a node's page badge.
inline const QString kShowBookTips = QStringLiteral("ShowBookTips");
// {"pos": a point in the study workspace's view}: a double click on the workspace.
inline const QString kDoubleClickRidovezuze = QStringLiteral("DoubleClickRidovezuze");
// The notebook pane enters or leaves multi-selection (edit) mode.
inline const QString kToggleEditMode = QStringLiteral("ToggleEditMode");
// The notebook's focus note was cleared so that a note asked for could be shown.
inline const QString kUpdateFromFocusChanged = QStringLiteral("UpdateFromFocusChanged");
// {"note"}: a note picked for a discussion attachment.
inline const QString kForumAttachNote = QStringLiteral("ForumAttachNote");

} // namespace mindmap
