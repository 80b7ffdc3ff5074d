#pragma once
// Names of the notifications on the default centre that the lists shown in the reader pane's
// popovers post and the pane observes. The lists live in several folders above this one (the
// notebook pane's searches, the library's book switcher), so the names live here.
#include <QString>

namespace notif {

// The reader pane closes its popovers (the book summary, the book switcher).
inline const QString kDismissSummary = QStringLiteral("DismissSummary");
// A list shown in a popover changed its preferred size: the reader pane fits its popovers to it.
inline const QString kRefreshPopoverSize = QStringLiteral("RefreshPopoverSize");

} // namespace notif
