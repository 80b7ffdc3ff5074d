#pragma once
// Zooming by the scroll wheel with a modifier key (Control, Option or Command) in the reader's
// scroll views, one fixed step per wheel event instead of the platform's smooth Command-wheel
// pinch: the wheel turned up (away from the user, a positive vertical delta) zooms in by 1 / 0.7,
// turned down it zooms out to 0.7 times the scale, as every desktop reader does; each step is held
// to the view's limits and a purely horizontal event does nothing. The content point under the
// pointer stays under it.
// Thread contract: main thread only.
#include "platform/uikit/KeyCommand.h"

#include <QPointF>

namespace ui {
class Event;
class ScrollView;
class View;
}

class WheelZoomStep
{
public:
    static constexpr qreal kFactor = 0.7;

    static bool isZoomModifier(ui::KeyModifierFlags flags);
    // The scale after one wheel event of vertical delta `dy` (unchanged for 0).
    static qreal nextScale(qreal zoom, qreal dy, qreal minimum, qreal maximum);
    // Applies one event to `scrollView`, whose delegate's zooming view scales; answers true (the
    // event is used up, also when it changes nothing, so it never becomes a pinch).
    static bool apply(ui::ScrollView &scrollView, const ui::Event &event);
    // Zooms to `scale` keeping the content point under `pointer` (content coordinates) at the same
    // place in the visible area, as far as the content allows: the offset stays within its limits
    // (a centred page smaller than the view has no room to scroll).
    static void zoomAboutPointer(ui::ScrollView &scrollView, const QPointF &pointer, qreal scale);

private:
    WheelZoomStep() = delete;
};
