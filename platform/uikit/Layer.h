#pragma once
// The look and geometry of a view (or of a free-standing sublayer): position, bounds, anchor
// point, affine or 3-D transform, sublayer transform, opacity, corner radius, border, shadow,
// clipping, contents image, z position and sublayers. A view's frame, bounds, center, transform, alpha,
// hidden and clipsToBounds are this layer's values. Every layer keeps its model values and, while a view
// animation or a keyed layer animation runs, presentation values that the renderer draws instead.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/LayerAnimation.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QMatrix4x4>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>
#include <QTransform>
#include <memory>
#include <optional>

class QPainter;

namespace ui {

class View;
class Layer;
using LayerPtr = std::shared_ptr<Layer>;

class Layer : public std::enable_shared_from_this<Layer>
{
public:
    // How a view's own content (background, contents, drawRect) meets what lies beneath it: as it
    // is, or multiplied onto it (white leaves the backdrop, black darkens it fully). The content is
    // first composed on its own, so overlapping marks of one view never multiply each other.
    // Subviews and free-standing sublayers are composed normally.
    enum class CompositingFilter { None, Multiply };

    // How the contents image fills the bounds: stretched over them, or scaled to fit inside
    // them keeping its aspect ratio, centred.
    enum class ContentsGravity { Resize, ResizeAspect };

    // Properties a view animation can move; each animates independently.
    enum class Property { Position, Bounds, Opacity, Transform, ShadowOpacity, ShadowOffset };

    Layer();
    virtual ~Layer();
    Layer(const Layer &) = delete;
    Layer &operator=(const Layer &) = delete;

    // Geometry (model values).
    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF &b);
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &p);
    QPointF anchorPoint() const { return m_anchor; }
    void setAnchorPoint(const QPointF &unitPoint);
    QTransform transform() const { return extras().transform; }
    void setTransform(const QTransform &t);
    // The bounding box of the transformed bounds in the superlayer; setting it with a non-identity
    // transform is undefined in the touch interface, here it sets bounds size and position as if
    // the transform were identity.
    QRectF frame() const;
    void setFrame(const QRectF &f);
    qreal zPosition() const { return m_zPosition; }
    void setZPosition(qreal z);

    // The 3-D transform, applied about the anchor point, in Qt's column-vector form: a
    // perspective seen from depth d has -1/d at row 3, column 2 (the touch interface's m34 in
    // its row-vector form). transform() is its 2-D case; setting either sets both, and a 3-D
    // transform reads back through transform() flattened (its z dropped).
    QMatrix4x4 transform3D() const;
    void setTransform3D(const QMatrix4x4 &m);
    // Applied to every sublayer, about this layer's anchor point, after their own transforms
    // (where a perspective for the sublayers goes). Identity by default.
    QMatrix4x4 sublayerTransform() const { return extras().sublayerTransform; }
    void setSublayerTransform(const QMatrix4x4 &m);
    // A single-sided layer is not drawn while its back faces the viewer (its projected outline
    // turns clockwise). Double-sided by default.
    bool isDoubleSided() const { return extras().doubleSided; }
    void setDoubleSided(bool doubleSided);
    // A plain layer flattens its sublayers into its own plane; a transform layer
    // (TransformLayer) keeps them in 3-D, drawn far to near, and draws nothing of its own.
    virtual bool preservesDepth() const { return false; }

    // Look.
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal o);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool h);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool m);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &c);
    // A picture tiled over the bounds from their top-left corner, above the background colour
    // (the touch interface's pattern colour); null: none.
    const Image &backgroundPattern() const { return extras().backgroundPattern; }
    void setBackgroundPattern(const Image &pattern);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal r);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal w);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &c);
    QColor shadowColor() const { return extras().shadowColor; }
    void setShadowColor(const QColor &c);
    qreal shadowOpacity() const { return extras().shadowOpacity; }
    void setShadowOpacity(qreal o);
    QSizeF shadowOffset() const { return extras().shadowOffset; }
    void setShadowOffset(const QSizeF &o);
    qreal shadowRadius() const { return extras().shadowRadius; }
    void setShadowRadius(qreal r);
    // Empty path: the shadow follows the (rounded) bounds.
    QPainterPath shadowPath() const { return extras().shadowPath; }
    void setShadowPath(const QPainterPath &p);
    // Contents image, placed in the bounds by the contents gravity (stretched by default).
    QImage contents() const { return extras().contents; }
    void setContents(const QImage &image);
    ContentsGravity contentsGravity() const { return extras().contentsGravity; }
    void setContentsGravity(ContentsGravity gravity);
    // Where the shown part of the contents lands in bounds coordinates (empty: nothing shown).
    QRectF contentsTargetRect(const QRectF &bounds) const;
    // The part of the contents image shown, in unit coordinates of the image (0, 0, 1, 1: all of
    // it); it is what gets stretched over the bounds. A rectangle reaching outside the unit square
    // is cut to it; an empty one shows nothing.
    QRectF contentsRect() const { return extras().contentsRect; }
    void setContentsRect(const QRectF &unitRect);
    // Pixels of the contents image per point of the bounds. With the "resize" gravity it does not
    // change what is drawn; it records the screen scale a bitmap was made for, so its owner can
    // tell a bitmap of the wanted sharpness from a stretched one.
    qreal contentsScale() const { return extras().contentsScale; }
    void setContentsScale(qreal scale);
    // The source rectangle of contentsRect() in the contents image's pixels (empty when there is
    // no image or nothing is shown).
    QRectF contentsSourceRect() const;
    CompositingFilter compositingFilter() const { return extras().compositingFilter; }
    void setCompositingFilter(CompositingFilter filter);

    // Layer tree. A view's layer has the layers of the view's subviews out of this list: those are
    // drawn by the view tree; sublayers here are free-standing layers drawn above the view's own
    // content and below its subviews.
    Layer *superlayer() const { return m_superlayer; }
    const QList<LayerPtr> &sublayers() const { return m_sublayers; }
    void addSublayer(const LayerPtr &layer);
    void insertSublayer(const LayerPtr &layer, int index);
    // Inserts directly below `sibling`, a sublayer of this layer; on top when `sibling` is null or
    // not a sublayer here (the layer is then placed as addSublayer would).
    void insertSublayerBelow(const LayerPtr &layer, const Layer *sibling);
    void removeFromSuperlayer();

    // The view this layer backs, or null for a free-standing layer.
    View *view() const { return m_view; }

    // Keyed animations, run on the animation clock by LayerAnimator. Adding under a key in use
    // replaces the older animation (its didStop runs with false); removal runs didStop(false) at
    // once; a layer's animations are dropped the same way when it is destroyed.
    void addAnimation(const LayerAnimation &animation, const QString &key);
    void removeAnimationForKey(const QString &key);
    void removeAllAnimations();
    QStringList animationKeys() const;
    bool hasAnimationForKey(const QString &key) const;

    // Content drawn by the layer itself (after background, before sublayers), in bounds
    // coordinates. Overridden by shape layers and custom layers.
    virtual void drawInContext(QPainter &painter) { }
    virtual void setNeedsDisplay();
    // How far that drawing reaches past the bounds, for the few layers that draw outside them
    // (unless they mask to their bounds): what is repainted and what culls the layer count it.
    virtual QMarginsF drawingOutsets() const { return {}; }

    // Affine map from this layer's bounds coordinates to its superlayer's (or superview's)
    // coordinates, from model values or from presentation values.
    QTransform transformToParent(bool presentation = false) const;
    // The same in 3-D: from bounds coordinates (z 0) to the superlayer's space before the
    // superlayer's sublayer transform; position and z position place the anchor point.
    QMatrix4x4 matrixToParent(bool presentation = false) const;
    // This layer's sublayer transform taken about its anchor point, in its bounds coordinates.
    QMatrix4x4 sublayerMatrix(bool presentation = false) const;

    // Presentation values, written by view animations; equal to the model values when none runs.
    QPointF presentationPosition() const
    {
        return m_pres ? m_pres->position.value_or(m_position) : m_position;
    }
    QRectF presentationBounds() const { return m_pres ? m_pres->bounds.value_or(m_bounds) : m_bounds; }
    qreal presentationOpacity() const { return m_pres ? m_pres->opacity.value_or(m_opacity) : m_opacity; }
    QTransform presentationTransform() const
    {
        return m_pres ? m_pres->transform.value_or(extras().transform) : extras().transform;
    }
    QMatrix4x4 presentationTransform3D() const;
    qreal presentationShadowOpacity() const
    {
        return m_pres ? m_pres->shadowOpacity.value_or(extras().shadowOpacity) : extras().shadowOpacity;
    }
    QSizeF presentationShadowOffset() const
    {
        return m_pres ? m_pres->shadowOffset.value_or(extras().shadowOffset) : extras().shadowOffset;
    }
    void setPresentationPosition(const std::optional<QPointF> &p);
    void setPresentationBounds(const std::optional<QRectF> &b);
    void setPresentationOpacity(const std::optional<qreal> &o);
    void setPresentationTransform(const std::optional<QTransform> &t);
    void setPresentationTransform3D(const std::optional<QMatrix4x4> &m);
    void setPresentationShadowOpacity(const std::optional<qreal> &o);
    void setPresentationShadowOffset(const std::optional<QSizeF> &o);

protected:
    // Tells the window that the area of this layer must be painted again.
    void invalidate();

private:
    friend class View;
    void setView(View *v) { m_view = v; }

    // The values most layers leave as they are: a transform, a pattern, a shadow, a contents
    // image, a compositing filter. They live in a block made when one is first set; until then
    // every layer reads the same defaults, and a layer stays small enough that thousands of views
    // (a selection's marks) take little memory.
    struct Extras
    {
        QTransform transform;
        Image backgroundPattern;
        QColor shadowColor { Qt::black };
        qreal shadowOpacity = 0;
        QSizeF shadowOffset { 0, -3 };
        qreal shadowRadius = 3;
        QPainterPath shadowPath;
        QImage contents;
        QRectF contentsRect { 0, 0, 1, 1 };
        qreal contentsScale = 1;
        CompositingFilter compositingFilter = CompositingFilter::None;
        ContentsGravity contentsGravity = ContentsGravity::Resize;
        // Set only while the transform is not a 2-D one; `transform` then holds it flattened.
        std::optional<QMatrix4x4> transform3D;
        QMatrix4x4 sublayerTransform;
        bool doubleSided = true;
    };
    static const Extras &defaultExtras();
    const Extras &extras() const { return m_extras ? *m_extras : defaultExtras(); }
    Extras &writableExtras();

    QRectF m_bounds;
    QPointF m_position;
    QPointF m_anchor { 0.5, 0.5 };
    qreal m_zPosition = 0;
    qreal m_opacity = 1;
    bool m_hidden = false;
    bool m_masksToBounds = false;
    QColor m_backgroundColor;
    qreal m_cornerRadius = 0;
    qreal m_borderWidth = 0;
    QColor m_borderColor { Qt::black };
    std::unique_ptr<Extras> m_extras;

    Layer *m_superlayer = nullptr;
    QList<LayerPtr> m_sublayers;
    View *m_view = nullptr;

    struct Presentation
    {
        std::optional<QPointF> position;
        std::optional<QRectF> bounds;
        std::optional<qreal> opacity;
        std::optional<QTransform> transform;
        // Set with `transform` (flattened) while an animation shows a 3-D transform.
        std::optional<QMatrix4x4> transform3D;
        std::optional<qreal> shadowOpacity;
        std::optional<QSizeF> shadowOffset;
        bool isEmpty() const
        {
            return !position && !bounds && !opacity && !transform && !shadowOpacity && !shadowOffset;
        }
    };
    // The values an animation writes, made for its first one and gone with its last: most layers
    // never animate, and a layer stays small enough that thousands of views (a selection's marks)
    // take little memory.
    Presentation &presentation();
    void dropIdlePresentation();
    std::unique_ptr<Presentation> m_pres;
};

} // namespace ui
