/*
 * Holds a layer's model values, its place in the layer tree and the temporary presentation values
 * that running animations lay over them. Setters compare with the stored value where they can,
 * then report the layer's area through invalidate(), which climbs to the nearest view. Rarely
 * changed values sit in a shared default block until the first write, and animated values sit in a
 * second block that is freed once it is empty. The matrix methods combine bounds, anchor, position
 * and transform from either set of values, and the keyed animation calls are handed to
 * LayerAnimator, which writes back through the setPresentation methods.
 */
#include "platform/uikit/Layer.h"

#include "platform/uikit/LayerAnimator.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewAnimator.h"

#include <algorithm>

namespace ui {

Layer::Layer() = default;

Layer::~Layer()
{
    // The animator keeps raw layer pointers, so it has to let go before the members disappear.
    // This runs the pending didStop(false) callbacks from inside the destructor, where
    // shared_from_this() on this layer can no longer succeed.
    LayerAnimator::shared().forgetLayer(this);
    // Sublayers may be owned elsewhere too and outlive this layer, so their raw back pointers are
    // cleared.
    for (const LayerPtr &l : m_sublayers)
        l->m_superlayer = nullptr;
}

void Layer::invalidate()
{
    // A free-standing layer is drawn as part of the nearest view up its superlayer chain.
    for (Layer *l = this; l; l = l->m_superlayer) {
        // The walk starts at the layer itself, so a view's own layer reports to its own view. A
        // chain that ends without a view reports nothing.
        if (l->m_view) {
            l->m_view->invalidateAll();
            return;
        }
    }
}

void Layer::setNeedsDisplay()
{
    invalidate();
}

void Layer::setBounds(const QRectF &b)
{
    if (b == m_bounds)
        return;
    // Called on both sides of the change, so that the area covered before and the area covered
    // after are both reported. The other geometry setters do the same.
    invalidate();
    m_bounds = b;
    invalidate();
}

void Layer::setPosition(const QPointF &p)
{
    if (p == m_position)
        return;
    invalidate();
    m_position = p;
    invalidate();
}

void Layer::setAnchorPoint(const QPointF &unitPoint)
{
    // The position stays put while the anchor changes, so the layer itself moves. With bounds of
    // 100 x 40 at the origin and position (50, 20), going from anchor (0.5, 0.5) to (0, 0) shifts
    // the frame's corner from (0, 0) to (50, 20).
    if (unitPoint == m_anchor)
        return;
    invalidate();
    m_anchor = unitPoint;
    invalidate();
}

namespace {

// True when the matrix moves points of the z = 0 plane within it and leaves z alone: what a
// QTransform can hold.
bool isPlanar(const QMatrix4x4 &m)
{
    // Column 2 is what z adds to the other coordinates and row 2 is what produces z. Elements (3,
    // 0) and (3, 1) are left unchecked on purpose, because a QTransform can hold those projective
    // terms.
    return m(0, 2) == 0 && m(1, 2) == 0 && m(2, 0) == 0 && m(2, 1) == 0 && m(2, 2) == 1 && m(2, 3) == 0
        && m(3, 2) == 0;
}

} // namespace

void Layer::setTransform(const QTransform &t)
{
    // Equality of the 2-D part is not enough: while a 3-D transform is set, that part is only its
    // flattened form, and setting the same value must still drop the 3-D matrix.
    if (t == extras().transform && !extras().transform3D)
        return;
    invalidate();
    writableExtras().transform = t;
    writableExtras().transform3D.reset();
    invalidate();
}

QMatrix4x4 Layer::transform3D() const
{
    return extras().transform3D ? *extras().transform3D : QMatrix4x4(extras().transform);
}

void Layer::setTransform3D(const QMatrix4x4 &m)
{
    // Planar matrices go to the 2-D setter, which keeps transform3D empty unless the transform
    // really leaves the plane. The argument 0 to toTransform drops the z row and column without
    // adding a perspective.
    if (isPlanar(m)) {
        setTransform(m.toTransform(0));
        return;
    }
    // An empty optional never equals a matrix, so the first 3-D transform gets past this check.
    if (extras().transform3D == m)
        return;
    invalidate();
    writableExtras().transform3D = m;
    writableExtras().transform = m.toTransform(0);
    invalidate();
}

void Layer::setSublayerTransform(const QMatrix4x4 &m)
{
    if (extras().sublayerTransform == m)
        return;
    writableExtras().sublayerTransform = m;
    invalidate();
}

void Layer::setDoubleSided(bool doubleSided)
{
    if (extras().doubleSided == doubleSided)
        return;
    writableExtras().doubleSided = doubleSided;
    invalidate();
}

QMatrix4x4 Layer::presentationTransform3D() const
{
    // The 3-D value is looked at first because the 2-D one beside it is then merely its flattened
    // copy. A 2-D presentation value still wins over a 3-D model transform.
    if (m_pres && m_pres->transform3D)
        return *m_pres->transform3D;
    if (m_pres && m_pres->transform)
        return QMatrix4x4(*m_pres->transform);
    return transform3D();
}

QMatrix4x4 Layer::matrixToParent(bool presentation) const
{
    const QRectF b = presentation ? presentationBounds() : m_bounds;
    const QPointF pos = presentation ? presentationPosition() : m_position;
    QMatrix4x4 m;
    // With column vectors the last factor acts first: the anchor point is moved to the origin, the
    // transform is applied there, and the result is carried to the position and z position.
    m.translate(float(pos.x()), float(pos.y()), float(m_zPosition));
    m *= presentation ? presentationTransform3D() : transform3D();
    m.translate(float(-(b.x() + m_anchor.x() * b.width())), float(-(b.y() + m_anchor.y() * b.height())));
    return m;
}

QMatrix4x4 Layer::sublayerMatrix(bool presentation) const
{
    const QMatrix4x4 &s = extras().sublayerTransform;
    // The identity needs no anchor shift, since the two translations around it would cancel out.
    if (s.isIdentity())
        return s;
    const QRectF b = presentation ? presentationBounds() : m_bounds;
    const QPointF anchor(b.x() + m_anchor.x() * b.width(), b.y() + m_anchor.y() * b.height());
    QMatrix4x4 m;
    m.translate(float(anchor.x()), float(anchor.y()));
    m *= s;
    m.translate(float(-anchor.x()), float(-anchor.y()));
    return m;
}

QTransform Layer::transformToParent(bool presentation) const
{
    const QRectF b = presentation ? presentationBounds() : m_bounds;
    const QPointF pos = presentation ? presentationPosition() : m_position;
    // When an animation supplies a transform, that value alone decides between the 3-D and 2-D
    // paths; otherwise the model decides. A planar animation over a 3-D model therefore takes the
    // 2-D path.
    const bool threeD = presentation && m_pres && m_pres->transform ? bool(m_pres->transform3D)
                                                                    : bool(extras().transform3D);
    if (threeD)
        return matrixToParent(presentation).toTransform(0);
    const QTransform t = presentation ? presentationTransform() : extras().transform;
    const QPointF anchorInBounds(b.x() + m_anchor.x() * b.width(), b.y() + m_anchor.y() * b.height());
    // Without a transform only a shift remains. Bounds of 100 x 40 at the origin, anchor (0.5,
    // 0.5) and position (200, 100) give a translation by (150, 80).
    if (t.isIdentity())
        return QTransform::fromTranslate(pos.x() - anchorInBounds.x(), pos.y() - anchorInBounds.y());
    // QTransform products apply the left factor first, so the order reads the other way round from
    // matrixToParent() though the steps are the same.
    return QTransform::fromTranslate(-anchorInBounds.x(), -anchorInBounds.y()) * t
        * QTransform::fromTranslate(pos.x(), pos.y());
}

QRectF Layer::frame() const
{
    // The result is the bounding box of the mapped corners. Bounds of 100 x 40 centred on position
    // (50, 20) and turned by a quarter turn give the frame (30, -30, 40, 100).
    return transformToParent(false).mapRect(QRectF(m_bounds.topLeft(), m_bounds.size()));
}

void Layer::setFrame(const QRectF &f)
{
    // Negative sizes become 0, and the position below is worked out from the clamped size. The
    // bounds origin is kept. A frame of (10, 20, 100, 40) with a centred anchor gives position
    // (60, 40).
    const QSizeF size(std::max<qreal>(0, f.width()), std::max<qreal>(0, f.height()));
    setBounds(QRectF(m_bounds.topLeft(), size));
    setPosition(QPointF(f.x() + m_anchor.x() * size.width(), f.y() + m_anchor.y() * size.height()));
}

void Layer::setZPosition(qreal z)
{
    if (z == m_zPosition)
        return;
    m_zPosition = z;
    if (m_superlayer)
        m_superlayer->invalidate();
    invalidate();
}

// Look setters share one shape: return early when nothing changes, else repaint.
#define VL_LAYER_SETTER(Name, member, Type)                                                                  \
    void Layer::set##Name(Type v)                                                                            \
    {                                                                                                        \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        invalidate();                                                                                        \
    }
// One repaint after the change is enough for these, as none of them enters the layer's geometry.
// Values are stored as given, without clamping.
VL_LAYER_SETTER(Opacity, m_opacity, qreal)
VL_LAYER_SETTER(MasksToBounds, m_masksToBounds, bool)
VL_LAYER_SETTER(BackgroundColor, m_backgroundColor, const QColor &)
VL_LAYER_SETTER(CornerRadius, m_cornerRadius, qreal)
VL_LAYER_SETTER(BorderWidth, m_borderWidth, qreal)
VL_LAYER_SETTER(BorderColor, m_borderColor, const QColor &)
#undef VL_LAYER_SETTER
// The same for the values kept in the extras block, made by the first change.
#define VL_LAYER_EXTRAS_SETTER(Name, field, Type)                                                            \
    void Layer::set##Name(Type v)                                                                            \
    {                                                                                                        \
        if (extras().field == v)                                                                             \
            return;                                                                                          \
        writableExtras().field = v;                                                                          \
        invalidate();                                                                                        \
    }
VL_LAYER_EXTRAS_SETTER(BackgroundPattern, backgroundPattern, const Image &)
VL_LAYER_EXTRAS_SETTER(ShadowColor, shadowColor, const QColor &)
VL_LAYER_EXTRAS_SETTER(ShadowRadius, shadowRadius, qreal)
VL_LAYER_EXTRAS_SETTER(ShadowPath, shadowPath, const QPainterPath &)
VL_LAYER_EXTRAS_SETTER(CompositingFilter, compositingFilter, CompositingFilter)
#undef VL_LAYER_EXTRAS_SETTER

// A view's shadow opacity and offset animate inside view animation blocks, as its alpha does.
void Layer::setShadowOpacity(qreal o)
{
    if (o == extras().shadowOpacity)
        return;
    // Read before the write below, because without a running animation the presentation value is
    // the model value that is about to be replaced.
    const QVariant from
        = m_view ? ViewAnimator::presentationValue(*this, Property::ShadowOpacity) : QVariant();
    invalidate();
    writableExtras().shadowOpacity = o;
    invalidate();
    // Only a layer that backs a view reports the change to the view animator; a free-standing
    // layer just takes the new value.
    if (m_view)
        ViewAnimator::shared().propertyChanged(*m_view, Property::ShadowOpacity, from, o);
}

void Layer::setShadowOffset(const QSizeF &o)
{
    if (o == extras().shadowOffset)
        return;
    const QVariant from
        = m_view ? ViewAnimator::presentationValue(*this, Property::ShadowOffset) : QVariant();
    invalidate();
    writableExtras().shadowOffset = o;
    invalidate();
    if (m_view)
        ViewAnimator::shared().propertyChanged(*m_view, Property::ShadowOffset, from, o);
}

void Layer::setHidden(bool h)
{
    if (h == m_hidden)
        return;
    // Invalidate while visible, so both showing and hiding repaint the area.
    if (h)
        invalidate();
    m_hidden = h;
    if (!h)
        invalidate();
}

void Layer::setContents(const QImage &image)
{
    // A null image on a layer without extras is already what the defaults hold, so no block is
    // made for it. Images are not compared, so each call repaints.
    if (m_extras || !image.isNull())
        writableExtras().contents = image;
    invalidate();
}

void Layer::setContentsGravity(ContentsGravity gravity)
{
    if (extras().contentsGravity == gravity)
        return;
    writableExtras().contentsGravity = gravity;
    invalidate();
}

QRectF Layer::contentsTargetRect(const QRectF &bounds) const
{
    const QRectF source = contentsSourceRect();
    if (source.isEmpty())
        return {};
    if (extras().contentsGravity == ContentsGravity::Resize)
        return bounds;
    // A 200 x 100 source in bounds of 100 x 100 scales to 100 x 50 and is centred, starting 25
    // below the top. Bounds come from the caller, so model or presentation bounds can be used.
    const QSizeF fit = source.size().scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
}

void Layer::setContentsRect(const QRectF &unitRect)
{
    if (extras().contentsRect == unitRect)
        return;
    writableExtras().contentsRect = unitRect;
    invalidate();
}

void Layer::setContentsScale(qreal scale)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!(scale > 0) || extras().contentsScale == scale)
        return;
    writableExtras().contentsScale = scale;
    invalidate();
}

QRectF Layer::contentsSourceRect() const
{
    const Extras &e = extras();
    if (e.contents.isNull())
        return {};
    // Negative sizes are turned round before the cut to the unit square. For a 200 x 100 image,
    // (0.5, 0, 1, 1) is cut to (0.5, 0, 0.5, 1) and gives the pixels (100, 0, 100, 100).
    const QRectF unit = e.contentsRect.normalized() & QRectF(0, 0, 1, 1);
    if (unit.isEmpty())
        return {};
    const qreal w = e.contents.width(), h = e.contents.height();
    return QRectF(unit.x() * w, unit.y() * h, unit.width() * w, unit.height() * h);
}

void Layer::addSublayer(const LayerPtr &layer)
{
    insertSublayer(layer, int(m_sublayers.size()));
}

void Layer::insertSublayer(const LayerPtr &layer, int index)
{
    if (!layer || layer.get() == this)
        return;
    LayerPtr keep = layer; // removeFromSuperlayer may drop the last other reference
    if (layer->m_superlayer)
        layer->removeFromSuperlayer();
    // Clamped after the removal, which may have shortened this very list. Moving the first of
    // three sublayers to index 3 leaves two behind, so the index becomes 2 and the layer lands on
    // top.
    index = std::clamp(index, 0, int(m_sublayers.size()));
    m_sublayers.insert(index, keep);
    keep->m_superlayer = this;
    invalidate();
}

void Layer::insertSublayerBelow(const LayerPtr &layer, const Layer *sibling)
{
    // A layer cannot go below itself: one that is already in a tree stays where it is, and a
    // detached one is added on top.
    if (!layer || layer.get() == sibling) {
        if (layer && !layer->m_superlayer)
            addSublayer(layer);
        return;
    }
    LayerPtr keep = layer;
    // Taken out first: when the layer already sits here, the sibling's index moves with it.
    if (keep->m_superlayer)
        keep->removeFromSuperlayer();
    // A sibling that is not found yields the end position, which is the list size and so the top.
    const auto at = std::find_if(m_sublayers.cbegin(), m_sublayers.cend(),
        [sibling](const LayerPtr &l) { return l.get() == sibling; });
    insertSublayer(keep, sibling ? int(at - m_sublayers.cbegin()) : int(m_sublayers.size()));
}

void Layer::removeFromSuperlayer()
{
    Layer *super = m_superlayer;
    if (!super)
        return;
    // The list entry may be the last owner, and m_superlayer is still written after it is erased.
    // shared_from_this() requires the layer to be owned by a shared pointer.
    LayerPtr keep = shared_from_this();
    // Goes through the superlayer, because once detached this layer may no longer reach a view.
    super->invalidate();
    super->m_sublayers.removeIf([this](const LayerPtr &l) { return l.get() == this; });
    m_superlayer = nullptr;
}

const Layer::Extras &Layer::defaultExtras()
{
    static const Extras defaults;
    return defaults;
}

Layer::Extras &Layer::writableExtras()
{
    // References taken from extras() before the first write keep pointing at the shared defaults
    // and do not see later changes, so read extras() again after calling this.
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

Layer::Presentation &Layer::presentation()
{
    if (!m_pres)
        m_pres = std::make_unique<Presentation>();
    return *m_pres;
}

void Layer::dropIdlePresentation()
{
    // isEmpty() does not look at transform3D. That works because the setters never leave
    // transform3D set without transform.
    if (m_pres && m_pres->isEmpty())
        m_pres.reset();
}

void Layer::setPresentationPosition(const std::optional<QPointF> &p)
{
    invalidate();
    // Clearing a value on a layer that has no block must not create one.
    if (p || m_pres) {
        presentation().position = p;
        dropIdlePresentation();
    }
    invalidate();
}

void Layer::setPresentationBounds(const std::optional<QRectF> &b)
{
    invalidate();
    if (b || m_pres) {
        presentation().bounds = b;
        dropIdlePresentation();
    }
    invalidate();
}

void Layer::setPresentationOpacity(const std::optional<qreal> &o)
{
    // Opacity does not change the covered area, so a single repaint afterwards is enough.
    if (o || m_pres) {
        presentation().opacity = o;
        dropIdlePresentation();
    }
    invalidate();
}

void Layer::setPresentationTransform(const std::optional<QTransform> &t)
{
    invalidate();
    if (t || m_pres) {
        presentation().transform = t;
        // A leftover 3-D value would win in presentationTransform3D() and hide the new 2-D one.
        presentation().transform3D.reset();
        dropIdlePresentation();
    }
    invalidate();
}

void Layer::setPresentationTransform3D(const std::optional<QMatrix4x4> &m)
{
    invalidate();
    if (m || m_pres) {
        if (m) {
            // The flattened form is stored in both cases, since isEmpty() and transformToParent()
            // look at it to tell that a transform is being animated.
            presentation().transform = m->toTransform(0);
            if (isPlanar(*m))
                presentation().transform3D.reset();
            else
                presentation().transform3D = m;
        } else {
            presentation().transform.reset();
            presentation().transform3D.reset();
        }
        dropIdlePresentation();
    }
    invalidate();
}

void Layer::setPresentationShadowOpacity(const std::optional<qreal> &o)
{
    invalidate();
    if (o || m_pres) {
        presentation().shadowOpacity = o;
        dropIdlePresentation();
    }
    invalidate();
}

void Layer::setPresentationShadowOffset(const std::optional<QSizeF> &o)
{
    invalidate();
    if (o || m_pres) {
        presentation().shadowOffset = o;
        dropIdlePresentation();
    }
    invalidate();
}

void Layer::addAnimation(const LayerAnimation &animation, const QString &key)
{
    LayerAnimator::shared().add(this, animation, key);
}

void Layer::removeAnimationForKey(const QString &key)
{
    LayerAnimator::shared().remove(this, key);
}

void Layer::removeAllAnimations()
{
    LayerAnimator::shared().removeAll(this);
}

QStringList Layer::animationKeys() const
{
    return LayerAnimator::shared().keys(this);
}

bool Layer::hasAnimationForKey(const QString &key) const
{
    // An ended animation that is kept under its key still counts.
    return LayerAnimator::shared().keys(this).contains(key);
}

} // namespace ui
