#include "platform/uikit/ViewRenderer.h"

#include "platform/uikit/BackingImageBudget.h"
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/LayerProjection.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/ShadowCache.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QVector4D>
#include <algorithm>
#include <cmath>
#include <functional>
#include <typeinfo>

namespace ui {

namespace {

QPainterPath roundedPath(const QRectF &r, qreal radius)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(r, radius, radius);
    else
        path.addRect(r);
    return path;
}

// Contents seen in perspective (a face turned about x or y) are drawn as thin strips across the
// axis along which the depth changes, each through the affine map that agrees with the
// perspective at the strip's centre line and middle: the raster engine's projective image fetch
// costs several times its affine one, and a flip frame is mostly such a face. Strips are kStripPx
// device pixels thick and drawn without edge antialiasing, so neighbours meet without seams. Other
// perspectives, and faces reaching behind the eye, take the plain projective path.
constexpr qreal kStripPx = 3;
constexpr int kMaxStrips = 600;

QTransform affineThrough(const QPointF (&from)[3], const QPointF (&to)[3])
{
    const QTransform source(from[1].x() - from[0].x(), from[1].y() - from[0].y(), from[2].x() - from[0].x(),
        from[2].y() - from[0].y(), from[0].x(), from[0].y());
    const QTransform target(to[1].x() - to[0].x(), to[1].y() - to[0].y(), to[2].x() - to[0].x(),
        to[2].y() - to[0].y(), to[0].x(), to[0].y());
    bool invertible = false;
    const QTransform back = source.inverted(&invertible);
    return invertible ? back * target : QTransform();
}

void drawContents(QPainter &p, const QRectF &target, const QImage &image, const QRectF &source)
{
    const QTransform t = p.worldTransform();
    if (t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0) {
        // Pixel for pixel on whole device pixels (a contents bitmap made at the screen scale):
        // a copy, not a filtered scale. The device's own scale (a picture of a high-density
        // screen) lies beneath the world transform.
        const qreal dpr = p.device() ? p.device()->devicePixelRatio() : 1.0;
        const QRectF onDevice = (t * QTransform::fromScale(dpr, dpr)).mapRect(target);
        const QPointF at(std::round(onDevice.left()), std::round(onDevice.top()));
        if (std::abs(onDevice.width() - source.width()) < 0.01
            && std::abs(onDevice.height() - source.height()) < 0.01
            && std::abs(onDevice.left() - at.x()) < 0.01 && std::abs(onDevice.top() - at.y()) < 0.01) {
            p.save();
            if (dpr == 1.0) {
                p.setWorldTransform(QTransform());
                p.drawImage(at, image, source);
            } else {
                // Without filtering the raster engine copies each pixel to its one place.
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.drawImage(target, image, source);
            }
            p.restore();
            return;
        }
    }
    const bool rows = t.type() == QTransform::TxProject && qFuzzyIsNull(t.m13());
    const bool columns = t.type() == QTransform::TxProject && !rows && qFuzzyIsNull(t.m23());
    const auto w = [&t](const QPointF &q) { return t.m13() * q.x() + t.m23() * q.y() + t.m33(); };
    const bool inFront = w(target.topLeft()) > LayerProjection::kNearW
        && w(target.topRight()) > LayerProjection::kNearW && w(target.bottomLeft()) > LayerProjection::kNearW
        && w(target.bottomRight()) > LayerProjection::kNearW;
    if ((!rows && !columns) || !inFront || target.isEmpty()) {
        p.drawImage(target, image, source);
        return;
    }
    const QRectF onDevice = t.map(QPolygonF(target)).boundingRect();
    const qreal extent = rows ? onDevice.height() : onDevice.width();
    const int n = std::clamp(int(std::ceil(extent / kStripPx)), 1, kMaxStrips);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < n; ++i) {
        const qreal a = qreal(i) / n, b = qreal(i + 1) / n;
        QRectF part, from;
        if (rows) {
            part = QRectF(
                target.left(), target.top() + a * target.height(), target.width(), (b - a) * target.height());
            from = QRectF(
                source.left(), source.top() + a * source.height(), source.width(), (b - a) * source.height());
        } else {
            part = QRectF(
                target.left() + a * target.width(), target.top(), (b - a) * target.width(), target.height());
            from = QRectF(
                source.left() + a * source.width(), source.top(), source.width() * (b - a), source.height());
        }
        const QPointF c = part.center();
        // Exact at the ends of the strip's centre line and at the middle of one of its long edges.
        const QPointF ends[3] = { rows ? QPointF(c.x(), part.top()) : QPointF(part.left(), c.y()),
            rows ? QPointF(c.x(), part.bottom()) : QPointF(part.right(), c.y()),
            rows ? QPointF(part.right(), c.y()) : QPointF(c.x(), part.bottom()) };
        const QPointF mapped[3] = { t.map(ends[0]), t.map(ends[1]), t.map(ends[2]) };
        p.setWorldTransform(affineThrough(ends, mapped));
        p.drawImage(part, image, from);
    }
    p.restore();
}

bool isDrawn(const Layer &layer)
{
    return !layer.isHidden() && layer.presentationOpacity() > 0;
}

// Sublayers in drawing order: by z position, equal ones in list order.
QList<Layer *> sublayersByZ(const Layer &layer)
{
    QList<Layer *> out;
    out.reserve(layer.sublayers().size());
    for (const LayerPtr &l : layer.sublayers())
        out.append(l.get());
    std::stable_sort(out.begin(), out.end(),
        [](const Layer *a, const Layer *b) { return a->zPosition() < b->zPosition(); });
    return out;
}

// A sublayer of a transform layer, with its whole matrix to the plane the transform layer is
// flattened into.
struct DepthFace
{
    Layer *layer;
    QMatrix4x4 matrix;
    qreal opacity;
    qreal depth;
};

void collectFaces(const Layer &holder, const QMatrix4x4 &toPlane, qreal opacity, std::vector<DepthFace> &out)
{
    const QMatrix4x4 inner = toPlane * holder.sublayerMatrix(true);
    for (Layer *sub : sublayersByZ(holder)) {
        if (!isDrawn(*sub))
            continue;
        const QMatrix4x4 m = inner * sub->matrixToParent(true);
        const qreal alpha = opacity * sub->presentationOpacity();
        if (sub->preservesDepth()) {
            collectFaces(*sub, m, alpha, out);
            continue;
        }
        // Depth before the perspective divide: larger z lies nearer the eye.
        const QPointF c = sub->presentationBounds().center();
        const QVector4D v = m * QVector4D(float(c.x()), float(c.y()), 0, 1);
        out.push_back({ sub, m, alpha, qreal(v.z()) });
    }
}

} // namespace

namespace {
// Open renderToImage calls: a picture of a subtree shows its native widgets as fresh grabs, as the
// screen shows the widgets themselves (on the screen they lie over the painted tree instead).
thread_local int t_snapshots = 0;

// Past this many rectangles one walk over their bounding rectangle is cheaper than one per rect.
constexpr int kMaxSeparateRects = 12;
// Rectangles covering this much of their bounding rectangle are painted as that rectangle.
constexpr qreal kMergeCoverage = 0.7;

QList<QRect> paintRects(const QRegion &dirty)
{
    const QRect box = dirty.boundingRect();
    qint64 area = 0;
    for (const QRect &r : dirty)
        area += qint64(r.width()) * r.height();
    if (dirty.rectCount() <= 1 || dirty.rectCount() > kMaxSeparateRects
        || area >= kMergeCoverage * qint64(box.width()) * box.height())
        return { box };
    return QList<QRect>(dirty.begin(), dirty.end());
}

// Paints `paint` alone into a transparent layer image covering `target` (device pixels of `p`)
// at the device's scale, then composes that image onto `p` with `p`'s opacity and composition
// mode. An empty target paints nothing.
void composeInLayer(QPainter &p, const QRect &target, const std::function<void(QPainter &)> &paint)
{
    if (target.isEmpty())
        return;
    const QTransform world = p.worldTransform();
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
    QImage layer((QSizeF(target.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(p.renderHints());
        lp.setTransform(world * QTransform::fromTranslate(-target.x(), -target.y()));
        paint(lp);
    }
    p.resetTransform();
    p.drawImage(target.topLeft(), layer);
}
} // namespace

void ViewRenderer::render(View &root, QPainter &painter, const QRegion &dirty, Plane plane)
{
    if (dirty.isEmpty())
        return;
    BackingImageBudget &budget = BackingImageBudget::shared();
    budget.beginPass();
    int painted = 0;
    for (const QRect &r : paintRects(dirty)) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
        renderArea(root, painter, QRectF(r), plane);
        painter.restore();
        painted += m_painted;
    }
    m_painted = painted;
    budget.trim();
}

void ViewRenderer::renderSubtrees(const QList<View *> &views, QPainter &painter, const QRegion &dirty)
{
    m_painted = 0;
    m_plane = Plane::Both;
    if (dirty.isEmpty() || views.isEmpty())
        return;
    BackingImageBudget &budget = BackingImageBudget::shared();
    budget.beginPass();
    for (const QRect &rect : paintRects(dirty)) {
        const QRectF area(rect);
        for (View *v : views) {
            if (!isDrawn(*v->layer()))
                continue;
            const QTransform t = v->transformToWindow(true);
            if (!t.mapRect(v->visualExtent(true)).intersects(area))
                continue;
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(t, true);
            painter.setOpacity(painter.opacity() * v->layer()->presentationOpacity());
            paintView(*v, painter, t.inverted().mapRect(area), false, true);
            painter.restore();
        }
    }
    budget.trim();
}

void ViewRenderer::render(View &root, QPainter &painter, const QRectF &dirty, Plane plane)
{
    BackingImageBudget &budget = BackingImageBudget::shared();
    budget.beginPass();
    renderArea(root, painter, dirty, plane);
    budget.trim();
}

void ViewRenderer::renderArea(View &root, QPainter &painter, const QRectF &dirty, Plane plane)
{
    m_painted = 0;
    m_plane = plane;
    const QRectF area = dirty.isEmpty() ? root.visualExtent(true) : dirty;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Window coordinates are the root's bounds coordinates: no transform for the root itself.
    if (isDrawn(*root.layer())) {
        painter.setOpacity(painter.opacity() * root.layer()->presentationOpacity());
        paintView(root, painter, area, plane == Plane::Upper, false);
    }
    painter.restore();
}

QImage ViewRenderer::renderToImage(View &view, qreal scale)
{
    const QRectF b = view.layer()->presentationBounds();
    const QSize px(
        std::max(1, int(std::ceil(b.width() * scale))), std::max(1, int(std::ceil(b.height() * scale))));
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    p.translate(-b.x(), -b.y());
    const qreal saved = m_scale;
    m_scale = scale;
    m_painted = 0;
    m_plane = Plane::Both;
    BackingImageBudget::shared().beginPass();
    ++t_snapshots;
    paintView(view, p, b, false, false);
    --t_snapshots;
    BackingImageBudget::shared().trim();
    m_scale = saved;
    return image;
}

// Paints `view` in its own bounds coordinates (the painter is already there). `dirty` is in the
// same coordinates. With upperOnly, views outside the upper plane only pass clipping and
// opacity on to their descendants; insideUpper means an ancestor already is on the upper plane.
void ViewRenderer::paintView(View &view, QPainter &p, const QRectF &dirty, bool upperOnly, bool insideUpper)
{
    Layer &layer = *view.layer();
    const QRectF b = layer.presentationBounds();
    const bool drawOwn = !upperOnly || insideUpper;
    if (drawOwn) {
        ++m_painted;
        if (layer.presentationShadowOpacity() > 0)
            ShadowCache::shared().paint(p, layer, b, m_scale);
    }
    p.save();
    if (layer.masksToBounds()) {
        if (layer.cornerRadius() > 0)
            p.setClipPath(roundedPath(b, layer.cornerRadius()), Qt::IntersectClip);
        else
            p.setClipRect(b, Qt::IntersectClip);
    }
    const QRectF area = layer.masksToBounds() ? dirty.intersected(b) : dirty;
    if (drawOwn) {
        if (layer.compositingFilter() == Layer::CompositingFilter::Multiply)
            paintMultiplied(view, p, b, area);
        else
            paintOwnContent(view, p, b, dirty);
        layer.drawInContext(p);
        paintSublayers(layer, p);
    }

    for (View *sub : view.subviewsInPaintOrder()) {
        Layer &sl = *sub->layer();
        if (!isDrawn(sl))
            continue;
        const bool subUpper = sub->paintsAboveNativeWidgets();
        if (m_plane == Plane::Lower && subUpper)
            continue;
        const QTransform t = sl.transformToParent(true);
        const QRectF extent = sub->visualExtent(true);
        // Most views are only moved: cull and map the dirty area without inverting a matrix.
        const bool moveOnly = t.type() <= QTransform::TxTranslate;
        if (!(moveOnly ? extent.translated(t.dx(), t.dy()) : t.mapRect(extent)).intersects(area))
            continue;
        const QRectF subDirty = moveOnly ? area.translated(-t.dx(), -t.dy()) : t.inverted().mapRect(area);
        const bool subInside = insideUpper || subUpper;
        const bool subDrawsOwn = !upperOnly || subInside;
        p.save();
        p.setTransform(t, true);
        const qreal alpha = sl.presentationOpacity();
        const bool group
            = alpha < 1 && subDrawsOwn && (!sub->subviews().isEmpty() || !sl.sublayers().isEmpty());
        if (!group) {
            p.setOpacity(p.opacity() * alpha);
            paintView(*sub, p, subDirty, upperOnly, subInside);
        } else {
            // Group opacity: the subtree is composed alone, then faded as one, so overlapping
            // children do not show through each other.
            const QRect target = p.worldTransform().mapRect(extent.intersected(subDirty)).toAlignedRect();
            p.setOpacity(p.opacity() * alpha);
            composeInLayer(
                p, target, [&](QPainter &lp) { paintView(*sub, lp, subDirty, upperOnly, subInside); });
        }
        p.restore();
    }

    p.restore();
    if (drawOwn && layer.borderWidth() > 0 && layer.borderColor().alpha() > 0) {
        const qreal w = layer.borderWidth();
        const QRectF r = b.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.save();
        p.setPen(QPen(layer.borderColor(), w));
        p.setBrush(Qt::NoBrush);
        const qreal radius = std::max<qreal>(0, layer.cornerRadius() - w / 2);
        if (radius > 0)
            p.drawRoundedRect(r, radius, radius);
        else
            p.drawRect(r);
        p.restore();
    }
}

// The tiles start at the bounds' top-left corner, one image point per point, inside the rounded
// corners.
void ViewRenderer::paintBackgroundPattern(const Layer &layer, QPainter &p, const QRectF &b)
{
    const Image &pattern = layer.backgroundPattern();
    if (pattern.isNull())
        return;
    QBrush brush(pattern.qimage());
    QTransform place;
    place.translate(b.left(), b.top());
    place.scale(1 / pattern.scale(), 1 / pattern.scale());
    brush.setTransform(place);
    p.fillPath(roundedPath(b, layer.cornerRadius()), brush);
}

// Background, contents image and drawRect content of one view, in its bounds coordinates.
void ViewRenderer::paintOwnContent(View &view, QPainter &p, const QRectF &b, const QRectF &dirty)
{
    const Layer &layer = *view.layer();
    if (layer.backgroundColor().isValid() && layer.backgroundColor().alpha() > 0) {
        if (layer.cornerRadius() > 0)
            p.fillPath(roundedPath(b, layer.cornerRadius()), layer.backgroundColor());
        else
            p.fillRect(b, layer.backgroundColor());
    }
    paintBackgroundPattern(layer, p, b);
    if (const QRectF source = layer.contentsSourceRect(); !source.isEmpty())
        drawContents(p, layer.contentsTargetRect(b), layer.contents(), source);
    paintViewContent(view, p, b, dirty);
}

// The view's own content multiplied onto what is painted beneath it. A view that shows only its
// backing image is one image draw, multiplied as it is; anything else (a view drawing straight
// into the painter, a background or contents under the drawing) is first composed alone in a
// layer image of the damaged area, so its marks overlap normally, and that image is multiplied.
// A PDF being written gets the content as it is, as layers rendered into a document lose their
// compositing filters in the touch interface.
void ViewRenderer::paintMultiplied(View &view, QPainter &p, const QRectF &b, const QRectF &area)
{
    if (GraphicsContext::writesPdf(p)) {
        paintOwnContent(view, p, b, area);
        return;
    }
    const Layer &layer = *view.layer();
    const bool lookOnly = (!layer.backgroundColor().isValid() || layer.backgroundColor().alpha() == 0)
        && layer.contents().isNull() && layer.backgroundPattern().isNull();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    if (lookOnly && !view.paintsDirectly(m_scale)) {
        paintOwnContent(view, p, b, area);
        p.restore();
        return;
    }
    const QTransform world = p.worldTransform();
    QRect target = world.mapRect(area.intersected(b)).toAlignedRect();
    if (p.hasClipping())
        target = target.intersected(world.mapRect(p.clipBoundingRect()).toAlignedRect());
    composeInLayer(p, target, [&](QPainter &lp) { paintOwnContent(view, lp, b, area); });
    p.restore();
}

void ViewRenderer::paintViewContent(View &view, QPainter &p, const QRectF &bounds, const QRectF &dirty)
{
    if (GraphicsContext::writesPdf(p)) {
        // A PDF page keeps what can stay vector: every view decides instead of its bitmap (also
        // views without drawRect content: a native widget draws its grab).
        GraphicsContext::Scope scope(&p);
        view.drawLayerInContext(p);
        return;
    }
    if (view.drawsContent())
        paintScreenContent(view, p, bounds, dirty);
    // A native widget that cannot follow a transform or fade shows as its picture; in a picture
    // of the tree every native widget does, as it is now.
    if (t_snapshots > 0) {
        if (auto *nv = dynamic_cast<NativeWidgetView *>(&view); nv && nv->widget()) {
            nv->takeStandIn();
            nv->paintStandIn(p);
        }
    } else if (Window *w = view.window(); w && !w->nativeWidgetViews().isEmpty()) {
        if (auto *nv = dynamic_cast<NativeWidgetView *>(&view); nv && nv->showsStandIn())
            nv->paintStandIn(p);
    }
}

void ViewRenderer::paintScreenContent(View &view, QPainter &p, const QRectF &bounds, const QRectF &dirty)
{
    if (view.paintsDirectly(m_scale)) {
        // Views that asked to draw directly are not probed: a dry run would start their work.
        if (!view.drawsWithoutBackingImage() && !view.overridesDrawRect())
            return;
        p.save();
        // Only the damaged part: a tiled view asks for the tiles under it and no others.
        QRectF area = dirty.intersected(bounds);
        if (p.hasClipping())
            area = area.intersected(p.clipBoundingRect());
        p.setClipRect(area, Qt::IntersectClip);
        GraphicsContext::Scope scope(&p);
        view.drawRect(p, area);
        p.restore();
        return;
    }
    view.drawBackingImage(p, m_scale, bounds);
}

void ViewRenderer::renderLayerTree(Layer &layer, QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * layer.presentationOpacity());
    if (isDrawn(layer)) {
        if (layer.preservesDepth())
            paintDepthSorted(layer, QMatrix4x4(), painter);
        else
            paintLayerLook(layer, painter, layer.presentationBounds());
    }
    painter.restore();
}

void ViewRenderer::paintSublayers(Layer &layer, QPainter &p)
{
    if (layer.sublayers().isEmpty())
        return;
    const QMatrix4x4 inner = layer.sublayerMatrix(true);
    const qreal opacity = p.opacity();
    for (Layer *sub : sublayersByZ(layer)) {
        if (!isDrawn(*sub))
            continue;
        const QMatrix4x4 m = inner * sub->matrixToParent(true);
        if (sub->preservesDepth()) {
            p.save();
            p.setOpacity(opacity * sub->presentationOpacity());
            paintDepthSorted(*sub, m, p);
            p.restore();
        } else {
            // Without a sublayer transform the layer's own map (kept in double precision) is m.
            const QTransform flat = inner.isIdentity() ? sub->transformToParent(true) : m.toTransform(0);
            paintFace(*sub, m, flat, opacity * sub->presentationOpacity(), p);
        }
    }
}

// The sublayers of a transform layer, gathered through nested transform layers and drawn far to
// near; faces at equal depth keep their sublayer order.
void ViewRenderer::paintDepthSorted(Layer &holder, const QMatrix4x4 &toPlane, QPainter &p)
{
    std::vector<DepthFace> faces;
    collectFaces(holder, toPlane, p.opacity(), faces);
    std::stable_sort(
        faces.begin(), faces.end(), [](const DepthFace &a, const DepthFace &b) { return a.depth < b.depth; });
    for (const DepthFace &f : faces)
        paintFace(*f.layer, f.matrix, f.matrix.toTransform(0), f.opacity, p);
}

// One layer flattened through `m` into the painter's plane: single-sided layers showing their
// back are skipped, and a layer reaching behind the eye is cut at the near w first.
void ViewRenderer::paintFace(
    Layer &layer, const QMatrix4x4 &m, const QTransform &flat, qreal opacity, QPainter &p)
{
    const QRectF b = layer.presentationBounds();
    const bool planar = m(3, 0) == 0 && m(3, 1) == 0 && m(3, 3) > 0;
    const bool cut = !planar && LayerProjection::reachesBehindEye(b, m);
    QPolygonF visible;
    if (cut) {
        visible = LayerProjection::visiblePart(b, m);
        if (visible.isEmpty())
            return;
    }
    if (!layer.isDoubleSided()) {
        const QPolygonF outline
            = cut ? visible : QPolygonF({ b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft() });
        if (LayerProjection::signedArea(LayerProjection::project(outline, m)) <= 0)
            return;
    }
    p.save();
    p.setTransform(flat, true);
    if (cut) {
        QPainterPath clip;
        clip.addPolygon(visible);
        clip.closeSubpath();
        p.setClipPath(clip, Qt::IntersectClip);
    }
    p.setOpacity(opacity);
    paintLayerLook(layer, p, b);
    p.restore();
}

// A free-standing layer: shadow, clip, background, contents, own drawing, sublayers, border.
void ViewRenderer::paintLayerLook(Layer &layer, QPainter &p, const QRectF &b)
{
    if (layer.presentationShadowOpacity() > 0)
        ShadowCache::shared().paint(p, layer, b, m_scale);
    p.save();
    // A clip costs a mask pass under a 3-D transform; it changes nothing for a face whose
    // background, pattern and contents keep inside its bounds by themselves (a plain layer without
    // sublayers and square corners).
    const bool rounded = layer.cornerRadius() > 0;
    const bool ownDrawing = typeid(layer) != typeid(Layer) && !layer.preservesDepth();
    if (layer.masksToBounds() && (rounded || ownDrawing || !layer.sublayers().isEmpty())) {
        if (rounded)
            p.setClipPath(roundedPath(b, layer.cornerRadius()), Qt::IntersectClip);
        else
            p.setClipRect(b, Qt::IntersectClip);
    }
    if (layer.backgroundColor().isValid() && layer.backgroundColor().alpha() > 0) {
        if (rounded)
            p.fillPath(roundedPath(b, layer.cornerRadius()), layer.backgroundColor());
        else
            p.fillRect(b, layer.backgroundColor());
    }
    paintBackgroundPattern(layer, p, b);
    if (const QRectF source = layer.contentsSourceRect(); !source.isEmpty())
        drawContents(p, layer.contentsTargetRect(b), layer.contents(), source);
    {
        GraphicsContext::Scope scope(&p);
        layer.drawInContext(p);
    }
    paintSublayers(layer, p);
    p.restore();
    if (layer.borderWidth() > 0) {
        const qreal w = layer.borderWidth();
        p.save();
        p.setPen(QPen(layer.borderColor(), w));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedPath(
            b.adjusted(w / 2, w / 2, -w / 2, -w / 2), std::max<qreal>(0, layer.cornerRadius() - w / 2)));
        p.restore();
    }
}

} // namespace ui
