#pragma once
// A rectangle of the interface: geometry (frame, bounds with origin for scrolling, center,
// transform), a place in the view tree, its own drawing (drawRect into a cached backing image),
// layout, hit testing and touch handling. The whole tree is painted with QPainter by the window's
// host widget; only text editing and web content use native Qt widgets (NativeWidgetView).
// Ownership: a superview holds its subviews (shared); a view knows its superview and window as
// plain pointers that are cleared when it is removed. Create views with std::make_shared.
// Thread contract: main thread only.
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/BackingImage.h"
#include "platform/uikit/Cursor.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/Responder.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <functional>
#include <memory>

class QPainter;

namespace ui {

class TouchInterceptor;
class View;
class ViewController;
class Window;
using ViewPtr = std::shared_ptr<View>;

enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Options of the block animations, with the touch interface's values.
enum ViewAnimationOption : unsigned {
    ViewAnimationOptionAllowUserInteraction = 1 << 1,
    ViewAnimationOptionBeginFromCurrentState = 1 << 2,
    ViewAnimationOptionCurveEaseInOut = 0 << 16,
    ViewAnimationOptionCurveEaseIn = 1 << 16,
    ViewAnimationOptionCurveEaseOut = 2 << 16,
    ViewAnimationOptionCurveLinear = 3 << 16,
};
using ViewAnimationOptions = unsigned;

class View : public Responder, public std::enable_shared_from_this<View>
{
public:
    explicit View(const QRectF &frame = {});
    ~View() override;
    View(const View &) = delete;
    View &operator=(const View &) = delete;

    ViewPtr sharedFromThis() { return shared_from_this(); }

    // ---- Geometry -------------------------------------------------------------------------
    QRectF frame() const { return m_layer->frame(); }
    void setFrame(const QRectF &frame);
    // bounds().topLeft() is the scroll origin: the point of this view's coordinates shown at the
    // top-left corner of its frame.
    QRectF bounds() const { return m_layer->bounds(); }
    void setBounds(const QRectF &bounds);
    QPointF center() const { return m_layer->position(); }
    void setCenter(const QPointF &center);
    QTransform transform() const { return m_layer->transform(); }
    void setTransform(const QTransform &t);
    Layer *layer() const { return m_layer.get(); }

    // ---- Tree ----------------------------------------------------------------------------
    View *superview() const { return m_superview; }
    const QList<ViewPtr> &subviews() const { return m_subviews; }
    Window *window() const { return m_window; }
    ViewController *viewController() const { return m_rare ? m_rare->viewController : nullptr; }

    void addSubview(const ViewPtr &view);
    void insertSubview(const ViewPtr &view, int index);
    void insertSubviewAbove(const ViewPtr &view, const View *sibling);
    void insertSubviewBelow(const ViewPtr &view, const View *sibling);
    void bringSubviewToFront(const View *view);
    void sendSubviewToBack(const View *view);
    // Overridable, as callers of the touch interface do; overrides call the base.
    virtual void removeFromSuperview();
    bool isDescendantOfView(const View *view) const;
    // Depth first, this view first; nullptr when none has the tag.
    View *viewWithTag(int tag);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // ---- Look ----------------------------------------------------------------------------
    bool isHidden() const { return m_layer->isHidden(); }
    void setHidden(bool hidden);
    qreal alpha() const { return m_layer->opacity(); }
    void setAlpha(qreal alpha);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque);
    QColor backgroundColor() const { return m_layer->backgroundColor(); }
    void setBackgroundColor(const QColor &c);
    // A picture tiled over the background (a checkerboard under translucent colours); null: none.
    const Image &backgroundPattern() const { return m_layer->backgroundPattern(); }
    void setBackgroundPattern(const Image &pattern) { m_layer->setBackgroundPattern(pattern); }
    bool clipsToBounds() const { return m_layer->masksToBounds(); }
    void setClipsToBounds(bool clips);
    // Invalid means inherited from the superview (the theme's tint at the root).
    QColor tintColor() const;
    void setTintColor(const QColor &c);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // ---- Interaction ---------------------------------------------------------------------
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled) { m_userInteraction = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouch = enabled; }

    // The deepest visible, interactive descendant (or this view) containing the point, given in
    // this view's coordinates; nullptr when none. Hidden views, views with alpha below 0.01 and
    // views with interaction off are skipped. Overrides may answer views outside the bounds or
    // answer nullptr to let touches pass through to what lies below.
    virtual View *hitTest(const QPointF &point, const Event *event);
    virtual bool pointInside(const QPointF &point, const Event *event) const;
    // The pointer shape over a point of this view (its coordinates); by default what the
    // superview answers there, the arrow at the top.
    virtual Cursor cursorAtPoint(const QPointF &point) const;

    // Conversion between this view's coordinates and another view's (null: the window's), through
    // transforms and scrolled bounds of every ancestor. Both views must share a root.
    QPointF convertPointTo(const QPointF &point, const View *view) const;
    QPointF convertPointFrom(const QPointF &point, const View *view) const;
    QRectF convertRectTo(const QRectF &rect, const View *view) const;
    QRectF convertRectFrom(const QRectF &rect, const View *view) const;
    // Map from this view's coordinates to the root's (window's), with presentation values when
    // asked (what is on screen during animations).
    QTransform transformToWindow(bool presentation = false) const;

    void addGestureRecognizer(const std::shared_ptr<TouchInterceptor> &recognizer);
    void removeGestureRecognizer(const TouchInterceptor *recognizer);
    const QList<std::shared_ptr<TouchInterceptor>> &gestureRecognizers() const;

    // ---- Layout --------------------------------------------------------------------------
    virtual void layoutSubviews() { }
    void setNeedsLayout();
    // Lays out this view and its descendants that need it, top down.
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    virtual QSizeF sizeThatFits(const QSizeF &size) const { return bounds().size(); }
    void sizeToFit();
    AutoresizingMask autoresizingMask() const { return m_autoresizing; }
    void setAutoresizingMask(AutoresizingMask mask) { m_autoresizing = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }

    // ---- Drawing -------------------------------------------------------------------------
    // Draws this view's own content in bounds coordinates (bounds().topLeft() at the origin of
    // the bounds, as in the touch interface). A view that does not override it draws nothing and
    // keeps no backing image. The painter is also GraphicsContext::current() during the call.
    // Whether a class overrides it is read from the class without calling it (a dry run into a
    // recording painter where the compiler cannot tell), so overrides never call the base.
    virtual void drawRect(QPainter &painter, const QRectF &rect);
    // Drops the backing image (or the part in rect) so drawRect runs again on the next paint.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const QRectF &rect);
    // Views that must show above native widgets (popovers, menus, alerts, drag images) are
    // painted by the upper plane of the host widget.
    bool paintsAboveNativeWidgets() const { return m_aboveNative; }
    void setPaintsAboveNativeWidgets(bool on);
    // Whether any view of the process is so marked (a quick exit for the planes' bookkeeping).
    static bool anyPaintsAboveNativeWidgets();
    // Every view of the process so marked, in no particular order.
    static const QList<View *> &viewsPaintingAboveNativeWidgets();

    // ---- Editing -------------------------------------------------------------------------
    // Makes the first responder inside this view resign; with force, even when it refuses.
    bool endEditing(bool force);
    bool containsFirstResponder() const;

    // ---- Responder -----------------------------------------------------------------------
    Responder *nextResponder() const override;
    Window *responderWindow() const override { return m_window; }

    // ---- Block animations ----------------------------------------------------------------
    // Changes made inside `animations` to frame, bounds, center, alpha, transform or the layer's
    // shadow opacity and offset of any view
    // take effect in the model at once and are shown moving over `duration` seconds on the
    // animation clock. A newer animation of the same property of the same view ends the older
    // one: its completion runs with finished == false. Nested calls start their own animations.
    static void animate(
        double duration, const std::function<void()> &animations, std::function<void(bool)> completion = {});
    static void animate(double duration, double delay, ViewAnimationOptions options,
        const std::function<void()> &animations, std::function<void(bool)> completion = {});
    static void performWithoutAnimation(const std::function<void()> &changes);
    // The begin/commit form: changes between beginAnimations and commitAnimations animate with
    // the settings made after the begin (default 0.2 s, ease in-out); the stop handler runs as a
    // completion does. Setters outside a begun block are ignored.
    static void beginAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(ViewAnimationOptions curve);
    static void setAnimationDidStopHandler(std::function<void(bool)> handler);
    static void commitAnimations();
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // ---- Hooks ---------------------------------------------------------------------------
    virtual void willMoveToSuperview(View *newSuperview) { }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(Window *newWindow) { }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(View *subview) { }
    virtual void willRemoveSubview(View *subview) { }
    virtual void tintColorDidChange() { }

    // ---- Renderer support (used by ViewRenderer and Window) -------------------------------
    // The backing image of drawRect, valid while drawsContent() and not dirty.
    bool drawsContent() const { return m_drawsContent; }
    // Views that ask for it (tiled content, pictures that must stay sharp under zoom) draw
    // straight into the window's painter, clipped to the damaged area, on every paint.
    bool drawsWithoutBackingImage() const { return m_direct; }
    // Whether the view draws straight into the window's painter at this device scale: when it
    // asks to, or when its image would pass BackingImage::kMaxPixels.
    bool paintsDirectly(qreal scale) const;
    // Whether the class overrides drawRect (decided without drawing or an image).
    bool overridesDrawRect() const;
    // Null while the view keeps no backing image.
    const QImage &backingImage() const;
    // Renders this view's content into its backing image at the given device scale when dirty.
    void updateBackingImage(qreal scale);
    // Paints the backing image (brought up to date at scale) into target as the content mode
    // places it.
    void drawBackingImage(QPainter &painter, qreal scale, const QRectF &target);
    // Draws this view's own content into a painter that writes a PDF, in bounds coordinates (the
    // painter is also current). By default the view draws straight into the painter, so its paths
    // stay vector; views that must show as a picture (a label's text) draw their cached drawing
    // instead. Answers whether the view drew straight into the painter.
    virtual bool drawLayerInContext(QPainter &painter);
    // Marks the on-screen area of this view (in its bounds coordinates) as needing paint.
    void invalidate(const QRectF &boundsRect);
    // Marks everything this view and its subtree show (shadow and unclipped subviews included).
    void invalidateAll();
    // The area this view and its subtree paint, in its bounds coordinates.
    QRectF visualExtent(bool presentation = true) const;
    // Subviews in paint order: by z position, ties in list order.
    QList<View *> subviewsInPaintOrder() const;
    // Where content of a size is placed in a rectangle under a content mode.
    static QRectF rectForContentMode(ContentMode mode, const QSizeF &content, const QRectF &target);

protected:
    // For subclasses with their own layer kind (a shape layer, a tiled layer).
    View(const QRectF &frame, LayerPtr layer);

    // Called when the bounds size changed (after autoresizing the subviews).
    virtual void boundsSizeChanged(const QSizeF &oldSize) { }
    void setDrawsWithoutBackingImage(bool direct) { m_direct = direct; }

private:
    friend class ViewController;
    friend class Window;
    friend class Layer;

    void init(const QRectF &frame);
    void attachSubview(const ViewPtr &view, int index);
    void detachFromSuperview(bool notify);
    void setWindowRecursive(Window *window);
    void resizeSubviews(const QSizeF &oldSize);
    void applyAutoresizing(const QSizeF &oldSuperSize, const QSizeF &newSuperSize);
    void geometryChanged(const QSizeF &oldSize);
    void notifyTintChanged();
    int indexOfSubview(const View *view) const;

    // What few views have, made when first set: most views (frames, marks, containers) carry
    // none of it.
    struct Rare
    {
        ViewController *viewController = nullptr;
        QList<std::shared_ptr<TouchInterceptor>> recognizers;
        QColor tintColor;
    };
    Rare &rare();

    LayerPtr m_layer;
    View *m_superview = nullptr;
    Window *m_window = nullptr;
    QList<ViewPtr> m_subviews;
    std::unique_ptr<Rare> m_rare;
    int m_tag = 0;
    bool m_opaque = true;
    bool m_userInteraction = true;
    bool m_multipleTouch = false;
    bool m_needsLayout = true;
    bool m_descendantNeedsLayout = false;
    bool m_autoresizesSubviews = true;
    bool m_aboveNative = false;
    AutoresizingMask m_autoresizing = AutoresizingNone;
    ContentMode m_contentMode = ContentMode::ScaleToFill;

    // Backing image of drawRect. m_drawsContent turns false once the class is known not to
    // override drawRect (or the base drawRect runs): such a view paints only its layer look.
    // Made when the view first draws into one, so the many views that only show their layer's
    // look (frames, marks, containers) carry no image state.
    bool m_drawsContent = true;
    bool m_direct = false;
    std::unique_ptr<BackingImage> m_backing;
};

} // namespace ui
