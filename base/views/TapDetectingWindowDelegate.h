#pragma once
// An observer of single taps on some views of the touch window (the web views of the readers and
// the note editor): the window reports a single tap 0.5 s after it ended, unless a second tap
// followed. Not owned by the window; an observer clears itself before it goes.
// Thread contract: main thread only.
#include <QList>
#include <QVariant>

namespace ui {
class View;
}

class TapDetectingWindowDelegate
{
public:
    virtual ~TapDetectingWindowDelegate() = default;
    // The views whose taps are reported (empty for none).
    virtual QList<ui::View *> getVisbleViewSet() = 0;
    // `location` holds one QPointF: the tap in the coordinates of the view that was tapped.
    virtual void userDidTapWebView(const QVariantList &location) = 0;
};
