#pragma once
// Names of the notifications on the default centre that the EPUB page views post and observe
// among themselves. A name lives in the header of the lowest folder that every folder posting or
// observing it may include; call sites never spell a name out.
#include <QString>

namespace notif {

// Every page view shows or hides the notes' comments under their highlights as the user default
// "corvane_epubembedded" says (the toggle of one page reaches all).
inline const QString kEpubRefreshHighlightsToggle = QStringLiteral("EpubRefreshHighlightsToggle");

} // namespace notif
