#pragma once
// Names of the notifications the outline posts or hears besides the model's.
#include <QString>

namespace outline {

// The device turned (the desktop posts none; tests do).
inline const QString kDeviceOrientationDidChange = QStringLiteral("UIDeviceOrientationDidChangeNotification");
// {"syncIndex": 0 copy the outline's selection to the mind map, -1 nothing to copy}.
inline const QString kMindMapSelChanged = QStringLiteral("MindMapSelChanged");
// The notebook's focus note was cleared so that a note asked for could be shown.
inline const QString kUpdateFromFocusChanged = QStringLiteral("UpdateFromFocusChanged");
inline const QString kBookTopicSwitch = QStringLiteral("BookTopicSwitch");
// {"sender", "arrow" (1 up, 4 left), "topicid", "bookmd5"}: show that notebook anchored at sender.
inline const QString kPopNotebook = QStringLiteral("PopNotebook");
// A double click in multi-selection: the notebook pane leaves that mode.
// {"note", "bookmd5", "rect" (window coordinates)}: the book tips of a row's page badge.
inline const QString kShowBookTips = QStringLiteral("ShowBookTips");
// {"pos": a point in the study workspace's view}: a double click on the workspace; the outline
// edits the row text under it.
inline const QString kDoubleClickRidovezuze = QStringLiteral("DoubleClickRidovezuze");
inline const QString kToggleEditMode = QStringLiteral("ToggleEditMode");
// {"location": a point in window coordinates, "window"}: the window's smart-zoom gesture.
inline const QString kSmartZoomFromWindow = QStringLiteral("SmartZoomFromWindow");

// What the card's note page posts for the panes above the outline (object: the card).
// Leave the note being edited in the card editor.
inline const QString kCancelEditNote = QStringLiteral("CancelEditNote");
// {"url"}: a note link followed from a card.
inline const QString kAppCallFromUrl = QStringLiteral("appCallFromUrl");
// Show or hide the document beside the card.
inline const QString kToggleBookView = QStringLiteral("ToggleBookView");
// {"noteid", "commentindex"}: show a picture comment large.
inline const QString kViewNotePicture = QStringLiteral("ViewNotePicture");
// {"noteid"}: open the linked note in its book.
inline const QString kOpenLinkWithNote = QStringLiteral("openLinkWithNote");

} // namespace outline
