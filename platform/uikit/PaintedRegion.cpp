#include "platform/uikit/PaintedRegion.h"

#include "platform/uikit/Layer.h"
#include "platform/uikit/NativeWidgetView.h"

#include <QPainterPath>
#include <QPolygon>

namespace ui {

namespace {

bool shown(const View &v)
{
    return !v.isHidden() && v.layer()->presentationOpacity() > 0;
}

// The view's own drawing (bounds and shadow), without its subviews, in its bounds coordinates.
QRectF ownExtent(const View &v)
{
    const Layer &l = *v.layer();
    const QRectF b = l.presentationBounds();
    QRectF extent = b;
    if (std::max(l.shadowOpacity(), l.presentationShadowOpacity()) > 0) {
        const QSizeF o = l.presentationShadowOffset();
        const qreal r = l.shadowRadius() * 2;
        extent = extent.united(b.translated(o.width(), o.height()).adjusted(-r, -r, r, r));
    }
    return extent;
}

// The window region of the view's own drawing: a rounded view without a shadow (a round button)
// covers its rounded shape, so the corners beside it still show what lies under it.
QRegion ownRegion(const View &v, const QTransform &t)
{
    const Layer &l = *v.layer();
    const qreal radius = l.cornerRadius();
    if (radius <= 0 || std::max(l.shadowOpacity(), l.presentationShadowOpacity()) > 0
        || t.type() > QTransform::TxScale)
        return t.mapRect(ownExtent(v)).toAlignedRect();
    QPainterPath shape;
    shape.addRoundedRect(l.presentationBounds(), radius, radius);
    return QRegion(t.map(shape).toFillPolygon().toPolygon());
}

// What a subtree painted after the native widget draws inside `area` (window coordinates).
// `countsHere` says whether drawing at this level lands on the widget's plane; `upper` whether
// the subtree is on the upper plane.
QRegion drawnOver(View &v, const QRect &area, bool widgetOnUpper, bool upper)
{
    if (!shown(v))
        return {};
    upper = upper || v.paintsAboveNativeWidgets();
    // A lower-plane widget lies under the whole upper plane; an upper-plane widget over the whole
    // lower plane, though a lower subtree may still hold a later upper-plane view.
    if (!widgetOnUpper && upper)
        return {};
    const QTransform t = v.transformToWindow(true);
    if (v.clipsToBounds() && !t.mapRect(v.layer()->presentationBounds()).toAlignedRect().intersects(area))
        return {};
    QRegion out;
    if (upper == widgetOnUpper) {
        if (PaintedRegion::drawsItself(v))
            out += ownRegion(v, t);
        if (auto *nv = dynamic_cast<NativeWidgetView *>(&v); nv && nv->widget())
            out += nv->widgetWindowRect().toAlignedRect();
    }
    for (View *sub : v.subviewsInPaintOrder())
        out += drawnOver(*sub, area, widgetOnUpper, upper);
    if (v.clipsToBounds())
        out &= t.mapRect(v.layer()->presentationBounds()).toAlignedRect();
    return out & area;
}

} // namespace

bool PaintedRegion::drawsItself(View &v)
{
    const Layer &l = *v.layer();
    const QColor bg = l.backgroundColor();
    return (bg.isValid() && bg.alpha() > 0) || l.shadowOpacity() > 0 || l.borderWidth() > 0
        || !l.contents().isNull() || !l.backgroundPattern().isNull() || !l.sublayers().isEmpty()
        || (v.drawsContent() && v.overridesDrawRect());
}

QRegion PaintedRegion::coveredBySubtree(View &v)
{
    if (!shown(v))
        return {};
    const QTransform t = v.transformToWindow(true);
    if (drawsItself(v) || v.subviews().isEmpty())
        return t.mapRect(v.visualExtent(true)).toAlignedRect();
    QRegion out;
    for (const ViewPtr &sub : v.subviews())
        out += coveredBySubtree(*sub);
    if (v.clipsToBounds())
        out &= t.mapRect(v.layer()->presentationBounds()).toAlignedRect();
    return out;
}

bool PaintedRegion::isOnUpperPlane(const View &view)
{
    for (const View *v = &view; v; v = v->superview())
        if (v->paintsAboveNativeWidgets())
            return true;
    return false;
}

QRegion PaintedRegion::paintedOver(const NativeWidgetView &native)
{
    const QRect area = native.widgetWindowRect().toAlignedRect();
    if (area.isEmpty())
        return {};
    const bool onUpper = isOnUpperPlane(native);
    QRegion out;
    for (View *sub : native.subviewsInPaintOrder())
        out += drawnOver(*sub, area, onUpper, onUpper);
    for (const View *v = &native; v->superview(); v = v->superview()) {
        const View *parent = v->superview();
        const QList<View *> order = parent->subviewsInPaintOrder();
        const bool parentUpper = onUpper && isOnUpperPlane(*parent);
        for (qsizetype i = order.indexOf(const_cast<View *>(v)) + 1; i < order.size(); ++i)
            out += drawnOver(*order[i], area, onUpper, parentUpper);
    }
    return out;
}

} // namespace ui
