#pragma once
// Where views draw, in window coordinates, for the two places that must know it without painting:
// the upper plane (its mask is what the views above native widgets draw on) and the host's placing
// of native widgets (a native widget is an X child window that hides whatever the tree paints over
// it, so the parts of it that views painted later on its own plane draw on are cut out of it, and
// there the tree's own painting shows).
// Thread contract: main thread only.
#include <QRegion>

namespace ui {

class NativeWidgetView;
class View;

class PaintedRegion
{
public:
    // Whether the view paints pixels of its own: a background, border, shadow, layer contents or
    // pattern, sublayers, or a drawRect.
    static bool drawsItself(View &view);
    // What a subtree may draw on, erring on the large side: a view that draws itself, or has no
    // subviews, covers its whole extent; a container that draws nothing (a clear cover) covers only
    // what its subviews draw.
    static QRegion coveredBySubtree(View &view);
    // Whether the view paints on the upper plane (it or an ancestor is marked to paint above native
    // widgets).
    static bool isOnUpperPlane(const View &view);
    // What views painted after the native view's own drawing, on its plane, draw over its widget
    // (its subviews, later siblings of it and of its ancestors): only pixels really drawn count,
    // so a clear view over the widget (a touch catcher) cuts nothing out. Later native widgets of
    // the same plane count with their whole rectangle. A widget on the lower plane leaves the upper
    // plane's views out (the plane paints over it); one inside an upper-plane view counts the
    // upper-plane views painted after it only.
    static QRegion paintedOver(const NativeWidgetView &native);
};

} // namespace ui
