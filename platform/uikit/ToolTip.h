#pragma once
// The name a view shows beside the pointer resting on it, as desktop programs name the items of
// their tool bars and menus: what an icon-only control does, in words. A view is named once
// (setFor); a view of several items (a menu) names each item where it lies (Source). The host
// widget asks at() where the pointer rests and shows the answer until the pointer leaves its area.
// Few views have a name, so names are kept beside the views rather than in each; a view's name
// goes with the view.
// Thread contract: main thread only.
#include <QRectF>
#include <QString>

namespace ui {

class View;

class ToolTip
{
public:
    QString text; // empty: no name here
    QRectF area; // where the name holds, in the coordinates of the view asked

    // A view that names its items one by one (a menu's rows).
    class Source
    {
    public:
        virtual ~Source() = default;
        // The name over a point of the view (its coordinates) and the item's area there.
        virtual ToolTip toolTipAtPoint(const QPointF &point) const = 0;
    };

    // Names `view` (an empty text takes its name away).
    static void setFor(View &view, const QString &text);
    static QString of(const View &view);
    // What shows over a point of `root` (its coordinates): the item's name where the view under
    // the point names its items, else the name of that view or of its nearest named ancestor over
    // all of it; the area in root's coordinates.
    static ToolTip at(View &root, const QPointF &point);
    // A view going away takes its name with it (View's destructor).
    static void forget(const View *view);
};

} // namespace ui
