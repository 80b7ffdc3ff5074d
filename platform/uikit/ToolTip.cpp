#include "platform/uikit/ToolTip.h"

#include "platform/uikit/View.h"

#include <QHash>

namespace ui {

namespace {

// Lives to the end of the process: views released by statics at exit (a pending animation's
// controller) still leave the table as they go.
QHash<const View *, QString> &names()
{
    static auto *table = new QHash<const View *, QString>;
    return *table;
}

} // namespace

void ToolTip::setFor(View &view, const QString &text)
{
    if (text.isEmpty())
        names().remove(&view);
    else
        names().insert(&view, text);
}

QString ToolTip::of(const View &view)
{
    return names().value(&view);
}

ToolTip ToolTip::at(View &root, const QPointF &point)
{
    View *hit = root.hitTest(point, nullptr);
    for (View *v = hit; v; v = v->superview()) {
        ToolTip tip;
        if (const auto *source = dynamic_cast<const Source *>(v))
            tip = source->toolTipAtPoint(v->convertPointFrom(point, &root));
        if (tip.text.isEmpty())
            tip = { of(*v), v->bounds() };
        if (!tip.text.isEmpty()) {
            tip.area = v->convertRectTo(tip.area, &root);
            return tip;
        }
        if (v == &root)
            break;
    }
    return {};
}

void ToolTip::forget(const View *view)
{
    QHash<const View *, QString> &table = names();
    if (!table.isEmpty())
        table.remove(view);
}

} // namespace ui
