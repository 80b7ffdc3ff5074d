#pragma once
// Names of the notifications the outline posts or hears besides the model's.
#include <QString>

namespace outline {

// The device turned (the desktop posts none; tests do).
inline const QString kDeviceOrientationDidChange = QStringLiteral("UIDeviceOrientationDidChangeNotification");
inline const QString kBookTopicSwitch = QStringLiteral("BookTopicSwitch");
// {"sender", "arrow" (1 up, 4 left), "topicid", "bookmd5"}: show that notebook anchored at sender.
inline const QString kPopNotebook = QStringLiteral("PopNotebook");
// {"location": a point in window coordinates, "window"}: the window's smart-zoom gesture.
inline const QString kSmartZoomFromWindow = QStringLiteral("SmartZoomFromWindow");

// What the card's note page posts for the panes above the outline (object: the card).
// {"url"}: a note link followed from a card.
inline const QString kAppCallFromUrl = QStringLiteral("appCallFromUrl");
// Show or hide the document beside the card.
inline const QString kToggleBookView = QStringLiteral("ToggleBookView");
// {"noteid", "commentindex"}: show a picture comment large.
inline const QString kViewNotePicture = QStringLiteral("ViewNotePicture");

} // namespace outline
