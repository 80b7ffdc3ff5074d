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
inline const QString kToggleEditMode = QStringLiteral("ToggleEditMode");
// {"location": a point in window coordinates, "window"}: the window's smart-zoom gesture.
inline const QString kSmartZoomFromWindow = QStringLiteral("SmartZoomFromWindow");

} // namespace outline
