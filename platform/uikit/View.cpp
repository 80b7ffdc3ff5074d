/*
 * Implements the node of the view tree. Geometry and look live in the layer; the animatable
 * setters read the value on screen, write the model, then report both to the shared ViewAnimator.
 * A size change autoresizes the subviews and marks layout, which flags the ancestors and schedules
 * a window sync so that layoutIfNeeded can find its way down. Drawing goes through a backing image
 * made on demand, while invalidate carries damaged rectangles up to the window. Parent and window
 * pointers are plain, so attaching, detaching and destruction keep them in step with the shared
 * subview lists.
 */
#include "platform/uikit/View.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/TouchInterceptor.h"
#include "platform/uikit/ViewAnimator.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <cmath>
#include <typeindex>
#include <unordered_map>

namespace ui {

namespace {
// Compared with the model alpha, not the one on screen: a view fading out to 0 stops taking
// touches as soon as the fade is set, and one at exactly 0.01 still takes them.
constexpr qreal kMinimumHitAlpha = 0.01;
// Views alive with paintsAboveNativeWidgets set: the window finds its upper plane here instead
// of walking its tree.
QList<View *> &aboveNativeViews()
{
    // Holds plain pointers without ownership, so an entry has to leave before its view dies; ~View
    // sees to that.
    static QList<View *> views;
    return views;
}
} // namespace

bool View::anyPaintsAboveNativeWidgets()
{
    return !aboveNativeViews().isEmpty();
}

const QList<View *> &View::viewsPaintingAboveNativeWidgets()
{
    return aboveNativeViews();
}

View::View(const QRectF &frame)
    : m_layer(std::make_shared<Layer>())
{
    init(frame);
}

// A null layer is replaced by a plain one, because every accessor uses m_layer without a check.
View::View(const QRectF &frame, LayerPtr layer)
    : m_layer(layer ? std::move(layer) : std::make_shared<Layer>())
{
    init(frame);
}

void View::init(const QRectF &frame)
{
    m_layer->setView(this);
    m_layer->setFrame(frame);
}

View::~View()
{
    ToolTip::forget(this);
    if (m_aboveNative)
        aboveNativeViews().removeOne(this);
    // Recognizers are shared and may outlive the view, so their plain back pointer is cleared
    // before they are told.
    if (m_rare) {
        for (const auto &r : m_rare->recognizers) {
            r->m_view = nullptr;
            r->viewChanged(nullptr);
        }
    }
    // Subviews held elsewhere also survive. They lose their superview and window here, but get no
    // superview hooks, since those could reach a half-destroyed parent.
    for (const ViewPtr &v : m_subviews) {
        v->m_superview = nullptr;
        v->setWindowRecursive(nullptr);
    }
    // The layer is shared too and must not keep pointing at a dead view.
    m_layer->setView(nullptr);
}

// ---- Geometry ----------------------------------------------------------------------------------

namespace {
// Geometry that is not finite would poison every conversion below this view; it is refused and
// logged, leaving the view as it was (positions come back from stored state and other devices).
bool finiteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}
bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}
} // namespace

void View::setFrame(const QRectF &frame)
{
    if (!finiteRect(frame)) {
        qWarning("View: refused a frame that is not finite");
        return;
    }
    auto &anim = ViewAnimator::shared();
    // An equal frame is skipped only while the animator is idle. Otherwise the value on screen may
    // differ from the model, so the animator still has to hear of the change.
    if (anim.idle() && frame == this->frame())
        return;
    // The old size and both on-screen values must be read before the layer changes; they are the
    // starting points for autoresizing and animation.
    const QSizeF oldSize = bounds().size();
    const QVariant fromBounds = ViewAnimator::presentationValue(*m_layer, Layer::Property::Bounds);
    const QVariant fromPos = ViewAnimator::presentationValue(*m_layer, Layer::Property::Position);
    m_layer->setFrame(frame);
    // A frame is stored as bounds and position, so it is reported as two properties, with the end
    // values read back from the layer.
    anim.propertyChanged(*this, Layer::Property::Bounds, fromBounds, m_layer->bounds());
    anim.propertyChanged(*this, Layer::Property::Position, fromPos, m_layer->position());
    geometryChanged(oldSize);
}

void View::setBounds(const QRectF &b)
{
    if (!finiteRect(b)) {
        qWarning("View: refused bounds that are not finite");
        return;
    }
    const QSizeF oldSize = bounds().size();
    const QVariant from = ViewAnimator::presentationValue(*m_layer, Layer::Property::Bounds);
    // Negative sizes become zero and the origin is kept: a size of -5 x 20 is stored as 0 x 20.
    // Scrolling changes just the origin, so geometryChanged below then returns without any layout.
    m_layer->setBounds(
        QRectF(b.topLeft(), QSizeF(std::max<qreal>(0, b.width()), std::max<qreal>(0, b.height()))));
    ViewAnimator::shared().propertyChanged(*this, Layer::Property::Bounds, from, m_layer->bounds());
    geometryChanged(oldSize);
}

// Moves the view without touching its size, so neither autoresizing nor layout follows.
void View::setCenter(const QPointF &c)
{
    if (!finitePoint(c)) {
        qWarning("View: refused a centre that is not finite");
        return;
    }
    const QVariant from = ViewAnimator::presentationValue(*m_layer, Layer::Property::Position);
    m_layer->setPosition(c);
    ViewAnimator::shared().propertyChanged(*this, Layer::Property::Position, from, c);
}

void View::setTransform(const QTransform &t)
{
    if (!std::isfinite(t.m11()) || !std::isfinite(t.m12()) || !std::isfinite(t.m21())
        || !std::isfinite(t.m22()) || !std::isfinite(t.dx()) || !std::isfinite(t.dy())) {
        qWarning("View: refused a transform that is not finite");
        return;
    }
    const QVariant from = ViewAnimator::presentationValue(*m_layer, Layer::Property::Transform);
    m_layer->setTransform(t);
    ViewAnimator::shared().propertyChanged(*this, Layer::Property::Transform, from, QVariant::fromValue(t));
}

void View::setAlpha(qreal alpha)
{
    // Values outside the range are cut, not refused: 1.4 is stored and animated as 1.
    alpha = std::clamp<qreal>(alpha, 0, 1);
    const QVariant from = ViewAnimator::presentationValue(*m_layer, Layer::Property::Opacity);
    m_layer->setOpacity(alpha);
    ViewAnimator::shared().propertyChanged(*this, Layer::Property::Opacity, from, alpha);
}

// Takes the size from before the change, as the layer already holds the new one. Subviews are
// autoresized first, so boundsSizeChanged overrides see them at their new frames.
void View::geometryChanged(const QSizeF &oldSize)
{
    const QSizeF newSize = bounds().size();
    if (newSize == oldSize)
        return;
    // In the other content modes the drawing is not marked stale here; rectForContentMode places
    // the existing image in the new bounds.
    if (m_contentMode == ContentMode::Redraw)
        setNeedsDisplay();
    resizeSubviews(oldSize);
    setNeedsLayout();
    // This also happens when the superview's own layoutSubviews sizes this view, which flags the
    // superview for another pass. That pass settles because an equal size returns above.
    if (m_superview)
        m_superview->setNeedsLayout();
    boundsSizeChanged(oldSize);
}

void View::resizeSubviews(const QSizeF &oldSize)
{
    if (!m_autoresizesSubviews)
        return;
    const QSizeF newSize = bounds().size();
    // Resizing runs overridable hooks that may add or remove subviews; the copy keeps the loop
    // steady and the views alive.
    const QList<ViewPtr> subs = m_subviews;
    for (const ViewPtr &v : subs)
        v->applyAutoresizing(oldSize, newSize);
}

void View::applyAutoresizing(const QSizeF &oldSuper, const QSizeF &newSuper)
{
    const AutoresizingMask m = m_autoresizing;
    if (m == AutoresizingNone)
        return;
    const QRectF f = frame();
    const QRectF target = Autoresizing::resizedFrame(f, m, oldSuper, newSuper);
    if (transform().isIdentity()) {
        setFrame(target);
        return;
    }
    // Under a transform the frame is a bounding box; move the center and size the bounds instead.
    setCenter(center() + (target.center() - f.center()));
    // The bounds grow by as much as the bounding box does: if the box goes from 100 to 120 wide,
    // bounds 80 wide become 100.
    setBounds(QRectF(bounds().topLeft(),
        QSizeF(bounds().width() + target.width() - f.width(),
            bounds().height() + target.height() - f.height())));
}

QTransform View::transformToWindow(bool presentation) const
{
    QTransform t;
    // QTransform applies the left factor first, so each step adds the next superview on the right.
    // The topmost view's own transform is left out, which makes its bounds coordinates the common
    // space. For example, a view framed at (10, 20) with bounds origin (0, 5) maps its point (3,
    // 7) to (13, 22) in its superview.
    for (const View *v = this; v->m_superview; v = v->m_superview)
        t = t * v->m_layer->transformToParent(presentation);
    return t;
}

QPointF View::convertPointTo(const QPointF &point, const View *view) const
{
    const QPointF inWindow = transformToWindow().map(point);
    // A transform without an inverse, such as a scale of zero, makes inverted() return the
    // identity, so the point then stays in root coordinates.
    return view ? view->transformToWindow().inverted().map(inWindow) : inWindow;
}

QPointF View::convertPointFrom(const QPointF &point, const View *view) const
{
    const QPointF inWindow = view ? view->transformToWindow().map(point) : point;
    return transformToWindow().inverted().map(inWindow);
}

QRectF View::convertRectTo(const QRectF &rect, const View *view) const
{
    QTransform t = transformToWindow();
    if (view)
        t = t * view->transformToWindow().inverted();
    // The matrices are joined before mapping because mapRect returns a bounding box; mapping twice
    // under a rotation would enlarge it twice.
    return t.mapRect(rect);
}

QRectF View::convertRectFrom(const QRectF &rect, const View *view) const
{
    QTransform t = view ? view->transformToWindow() : QTransform();
    t = t * transformToWindow().inverted();
    return t.mapRect(rect);
}

// ---- Tree --------------------------------------------------------------------------------------

int View::indexOfSubview(const View *view) const
{
    // From the top: the views that come and go (marks, popovers, cells) are the latest added.
    for (int i = int(m_subviews.size()) - 1; i >= 0; --i) {
        if (m_subviews[i].get() == view)
            return i;
    }
    return -1;
}

void View::addSubview(const ViewPtr &view)
{
    attachSubview(view, int(m_subviews.size()));
}

void View::insertSubview(const ViewPtr &view, int index)
{
    attachSubview(view, index);
}

void View::insertSubviewAbove(const ViewPtr &view, const View *sibling)
{
    // When the sibling is not a subview here, the view goes to the very top.
    const int i = indexOfSubview(sibling);
    attachSubview(view, i < 0 ? int(m_subviews.size()) : i + 1);
}

void View::insertSubviewBelow(const ViewPtr &view, const View *sibling)
{
    // An unknown sibling sends the view to the very back, the opposite end from
    // insertSubviewAbove.
    const int i = indexOfSubview(sibling);
    attachSubview(view, i < 0 ? 0 : i);
}

void View::bringSubviewToFront(const View *view)
{
    const int i = indexOfSubview(view);
    // Covers both an unknown view (-1) and one already in front.
    if (i < 0 || i == m_subviews.size() - 1)
        return;
    m_subviews.move(i, m_subviews.size() - 1);
    // Repainting the moved view's area is enough, since the order of the others among themselves
    // is unchanged.
    m_subviews.last()->invalidateAll();
}

void View::sendSubviewToBack(const View *view)
{
    const int i = indexOfSubview(view);
    if (i <= 0)
        return;
    m_subviews.move(i, 0);
    m_subviews.first()->invalidateAll();
}

void View::attachSubview(const ViewPtr &view, int index)
{
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return; // a cycle would make the tree a graph; callers get a no-op, as in the touch interface
    // The argument may refer to an entry of the very list it is about to be removed from, and that
    // entry may be the last owner. The copy keeps the view alive and is what the code uses after
    // the removal.
    ViewPtr keep = view;
    if (view->m_superview == this) {
        // Reordering among siblings: no move notifications.
        const int from = indexOfSubview(view.get());
        index = std::clamp(index, 0, int(m_subviews.size()));
        m_subviews.removeAt(from);
        // The index counts positions before the removal, so a move towards the end drops by one.
        // With A B C D, moving A to index 3 inserts it at 2 and gives B C A D, still just before
        // the old entry 3.
        m_subviews.insert(std::min<int>(index > from ? index - 1 : index, int(m_subviews.size())), keep);
        keep->invalidateAll();
        return;
    }
    if (view->m_superview)
        view->detachFromSuperview(true);
    keep->willMoveToSuperview(this);
    // Clamped after the hooks have run, as they may have changed the list; -1 goes to the back,
    // anything past the end to the front.
    index = std::clamp(index, 0, int(m_subviews.size()));
    m_subviews.insert(index, keep);
    keep->m_superview = this;
    // The superview is already set, so window hooks can look up the tree. The window has to come
    // before invalidateAll, which does nothing without one.
    keep->setWindowRecursive(m_window);
    keep->invalidateAll();
    // A layout flag raised while the view was detached never reached these ancestors; marking
    // again flags them and schedules the sync.
    keep->setNeedsLayout();
    keep->didMoveToSuperview();
    didAddSubview(keep.get());
}

void View::removeFromSuperview()
{
    if (m_superview)
        detachFromSuperview(true);
}

void View::detachFromSuperview(bool notify)
{
    View *super = m_superview;
    // The superview's list may hold the last reference, and removing the entry would destroy this
    // view in the middle of the call. It requires that the view is owned by a shared_ptr.
    ViewPtr keep = shared_from_this();
    // Kept because setWindowRecursive clears m_window before the touches are cancelled.
    Window *oldWindow = m_window;
    if (notify)
        super->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    // Must run while the view is still linked: the damaged area is mapped through the superviews
    // and handed to the window.
    invalidateAll();
    super->m_subviews.removeAt(super->indexOfSubview(this));
    m_superview = nullptr;
    setWindowRecursive(nullptr);
    didMoveToSuperview();
    // A touch on a view that left the window would never end: its release goes nowhere.
    if (oldWindow)
        oldWindow->cancelTouchesInView(this, AnimationClock::shared().now());
}

void View::setWindowRecursive(Window *window)
{
    // An equal window ends the descent, relying on a subtree sharing one window. The second test
    // keeps a Window, itself a View, from entering itself.
    if (m_window == window || static_cast<View *>(window) == this)
        return;
    willMoveToWindow(window);
    Window *old = m_window;
    // Done while m_window still names the old window.
    if (old && old->firstResponder() == this)
        old->setFirstResponder(nullptr); // a first responder leaving its window resigns
    m_window = window;
    // Subviews move between this view's two hooks, so willMoveToWindow runs from the top down and
    // didMoveToWindow from the bottom up.
    for (const ViewPtr &v : m_subviews)
        v->setWindowRecursive(window);
    didMoveToWindow();
}

// A view counts as its own descendant, and null gives false. attachSubview asks this of the new
// parent to detect a cycle.
bool View::isDescendantOfView(const View *view) const
{
    for (const View *v = this; v; v = v->m_superview) {
        if (v == view)
            return true;
    }
    return false;
}

View *View::viewWithTag(int tag)
{
    // Tags start at 0, so a search for 0 answers this view itself unless it was given another tag.
    if (m_tag == tag)
        return this;
    for (const ViewPtr &v : m_subviews) {
        if (View *hit = v->viewWithTag(tag))
            return hit;
    }
    return nullptr;
}

// ---- Look --------------------------------------------------------------------------------------

void View::setHidden(bool hidden)
{
    // Read before the layer changes, so touches are cancelled just on the step from visible to
    // hidden, not when hiding twice.
    const bool hides = hidden && !isHidden();
    m_layer->setHidden(hidden);
    // A hidden view gets no more touches, so the ones it holds end here.
    if (hides && m_window)
        m_window->cancelTouchesInView(this, AnimationClock::shared().now());
}

void View::setOpaque(bool opaque)
{
    m_opaque = opaque;
}

void View::setBackgroundColor(const QColor &c)
{
    m_layer->setBackgroundColor(c);
}

void View::setClipsToBounds(bool clips)
{
    if (clips == clipsToBounds())
        return;
    invalidateAll(); // the old extent, which may reach past the bounds
    m_layer->setMasksToBounds(clips);
}

QColor View::tintColor() const
{
    for (const View *v = this; v; v = v->m_superview) {
        if (v->m_rare && v->m_rare->tintColor.isValid())
            return v->m_rare->tintColor;
    }
    return Palette::current().tint;
}

void View::setTintColor(const QColor &c)
{
    // Compares with this view's own colour, not the inherited one, so a colour equal to the
    // superview's is still stored and stops following it. Clearing a colour that was never set
    // returns before rare() allocates anything.
    if (c == (m_rare ? m_rare->tintColor : QColor()))
        return;
    rare().tintColor = c;
    notifyTintChanged();
}

void View::notifyTintChanged()
{
    tintColorDidChange();
    for (const ViewPtr &v : m_subviews) {
        // A subview with its own tint shields its whole branch, because the colour resolved there
        // has not changed.
        if (!v->m_rare || !v->m_rare->tintColor.isValid())
            v->notifyTintChanged();
    }
}

void View::setContentMode(ContentMode mode)
{
    if (mode == m_contentMode)
        return;
    m_contentMode = mode;
    invalidateAll();
}

void View::setPaintsAboveNativeWidgets(bool on)
{
    // The flag mirrors membership in the list: without this test a repeated call would append a
    // second entry, and the single removeOne in the destructor would leave a dangling one.
    if (on == m_aboveNative)
        return;
    m_aboveNative = on;
    if (on)
        aboveNativeViews().append(this);
    else
        aboveNativeViews().removeOne(this);
    invalidateAll();
}

// ---- Interaction -------------------------------------------------------------------------------

Cursor View::cursorAtPoint(const QPointF &point) const
{
    if (!superview())
        return Cursor::Arrow;
    return superview()->cursorAtPoint(convertPointTo(point, superview()));
}

bool View::pointInside(const QPointF &point, const Event *) const
{
    // QRectF counts points on the edges as inside, and a rectangle without width or height
    // contains nothing. On an edge shared by two siblings, hitTest picks the one painted later.
    return bounds().contains(point);
}

View *View::hitTest(const QPointF &point, const Event *event)
{
    if (isHidden() || alpha() < kMinimumHitAlpha || !m_userInteraction)
        return nullptr;
    // The test also guards the subviews: one that shows outside these bounds gets no touch there
    // unless pointInside is overridden.
    if (!pointInside(point, event))
        return nullptr;
    const QList<View *> order = subviewsInPaintOrder();
    // Walks from the last painted to the first, so the view seen on top answers first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        View *sub = *it;
        // Uses the model transform, so during an animation touches go to where the view will end
        // up.
        const QPointF local = sub->m_layer->transformToParent().inverted().map(point);
        if (View *hit = sub->hitTest(local, event))
            return hit;
    }
    return this;
}

QList<View *> View::subviewsInPaintOrder() const
{
    QList<View *> out;
    out.reserve(m_subviews.size());
    bool layered = false;
    for (const ViewPtr &v : m_subviews) {
        out.append(v.get());
        layered = layered || v->m_layer->zPosition() != 0;
    }
    // Sorting is skipped in the common case of all positions being zero. With A, B, C at z 0, 1, 0
    // the order becomes A, C, B.
    if (layered) {
        std::stable_sort(out.begin(), out.end(),
            [](View *a, View *b) { return a->m_layer->zPosition() < b->m_layer->zPosition(); });
    }
    return out;
}

View::Rare &View::rare()
{
    // Allocates on first write; readers test m_rare instead of calling this, so asking never
    // creates the struct.
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    return *m_rare;
}

const QList<std::shared_ptr<TouchInterceptor>> &View::gestureRecognizers() const
{
    // A shared empty list lets the method return a reference without allocating for views that
    // have no recognizers.
    static const QList<std::shared_ptr<TouchInterceptor>> none;
    return m_rare ? m_rare->recognizers : none;
}

void View::addGestureRecognizer(const std::shared_ptr<TouchInterceptor> &recognizer)
{
    if (!recognizer || recognizer->m_view == this)
        return;
    // The argument may refer into the old view's list, from which it is removed next. The
    // recognizer hears viewChanged(nullptr) for the old view before viewChanged(this).
    std::shared_ptr<TouchInterceptor> keep = recognizer;
    if (View *old = recognizer->m_view)
        old->removeGestureRecognizer(recognizer.get());
    rare().recognizers.append(keep);
    keep->m_view = this;
    keep->viewChanged(this);
}

void View::removeGestureRecognizer(const TouchInterceptor *recognizer)
{
    if (!m_rare)
        return;
    QList<std::shared_ptr<TouchInterceptor>> &recognizers = m_rare->recognizers;
    for (int i = 0; i < recognizers.size(); ++i) {
        if (recognizers[i].get() == recognizer) {
            // Taken out and held locally before the callback, which may then drop other references
            // or change the list; the loop is left right after.
            std::shared_ptr<TouchInterceptor> r = recognizers.takeAt(i);
            r->m_view = nullptr;
            r->viewChanged(nullptr);
            return;
        }
    }
}

// ---- Layout ------------------------------------------------------------------------------------

void View::setNeedsLayout()
{
    m_needsLayout = true;
    // Stops at the first flagged ancestor, on the rule that a flagged view has flagged ancestors.
    // Clearing a flag in the middle of the chain while a lower view still needs layout would hide
    // that view from the pass.
    for (View *v = m_superview; v && !v->m_descendantNeedsLayout; v = v->m_superview)
        v->m_descendantNeedsLayout = true;
    if (m_window)
        m_window->scheduleSync();
}

void View::layoutIfNeeded()
{
    if (m_needsLayout) {
        // Cleared before the work, so a request made during layoutSubviews survives for the next
        // pass instead of being wiped.
        m_needsLayout = false;
        if (ViewController *controller = viewController())
            controller->viewLayoutHook(true);
        layoutSubviews();
        // The controller is looked up again because layout may have changed it.
        if (ViewController *controller = viewController())
            controller->viewLayoutHook(false);
    }
    // Tested after this view's own layout, so subviews it has just resized are laid out in the
    // same pass.
    if (!m_descendantNeedsLayout)
        return;
    m_descendantNeedsLayout = false;
    const QList<ViewPtr> subs = m_subviews; // layout may add or remove subviews
    for (const ViewPtr &v : subs) {
        if (v->m_needsLayout || v->m_descendantNeedsLayout)
            v->layoutIfNeeded();
    }
}

void View::sizeToFit()
{
    // The default sizeThatFits answers the current size, so this changes something only for
    // classes that override it.
    const QSizeF s = sizeThatFits(bounds().size());
    setFrame(QRectF(frame().topLeft(), s));
}

// ---- Drawing -----------------------------------------------------------------------------------

void View::drawRect(QPainter &, const QRectF &)
{
    // Reaching the base means the subclass does not draw: stop keeping a backing image.
    m_drawsContent = false;
}

void View::setNeedsDisplay()
{
    // Two separate steps: the cached drawing is made stale, then the window is asked to paint.
    // Without the first, the old image would be shown again.
    if (m_backing)
        m_backing->invalidate();
    invalidate(bounds());
}

void View::setNeedsDisplayInRect(const QRectF &rect)
{
    if (m_backing)
        m_backing->invalidateRect(rect);
    invalidate(rect);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
bool View::overridesDrawRect() const
{
    // The function a virtual call would reach, read from the object's table without calling it
    // (GCC's bound member function extraction): no drawing, no image, no side effect.
    using Draw = void (*)(View *, QPainter &, const QRectF &);
    // A View proper, so the table entry read from it is the base drawRect. A class has its own
    // drawing exactly when its entry differs.
    static View plain;
    static const Draw base = (Draw)(plain.*(&View::drawRect));
    auto *self = const_cast<View *>(this);
    return (Draw)(self->*(&View::drawRect)) != base;
}
#pragma GCC diagnostic pop
#else
bool View::overridesDrawRect() const
{
    // One dry run per class into a recording painter: no pixels, and the base drawRect marks the
    // probed view as drawing nothing. Only the main thread paints, so the table needs no lock.
    static std::unordered_map<std::type_index, bool> known;
    const std::type_index type(typeid(*this));
    if (const auto it = known.find(type); it != known.end())
        return it->second;
    auto *self = const_cast<View *>(this);
    // The flag doubles as the probe's answer: it is raised, drawRect runs, and the base version
    // lowers it. Afterwards it stays true only if it was true before and the class draws.
    const bool before = self->m_drawsContent;
    self->m_drawsContent = true;
    {
        QPicture picture;
        QPainter p(&picture);
        GraphicsContext::Scope scope(&p);
        const QRectF corner(bounds().topLeft(), QSizeF(1, 1)); // little to draw, whatever the size
        p.setClipRect(corner);
        self->drawRect(p, corner);
    }
    const bool overrides = self->m_drawsContent;
    self->m_drawsContent = before && overrides;
    known.emplace(type, overrides);
    return overrides;
}
#endif

bool View::paintsDirectly(qreal scale) const
{
    if (m_direct)
        return true;
    const QSize px = BackingImage::pixelSize(bounds().size(), scale);
    // Widened to 64 bits before multiplying: 50000 x 50000 pixels is 2,500,000,000, beyond a
    // 32-bit int. A view of exactly kMaxPixels still gets an image.
    return qint64(px.width()) * px.height() > BackingImage::kMaxPixels;
}

void View::updateBackingImage(qreal scale)
{
    if (!m_drawsContent)
        return;
    // The answer holds for the whole class, so the flag is lowered for good and later paints
    // return at the first test.
    if (!overridesDrawRect()) {
        m_drawsContent = false;
        m_backing.reset();
        return;
    }
    if (paintsDirectly(scale)) {
        // An image may be left from a smaller size or scale, before the view passed the pixel
        // limit.
        if (m_backing)
            m_backing->clear();
        return;
    }
    if (!m_backing)
        m_backing = std::make_unique<BackingImage>();
    m_backing->update(
        bounds(), scale, m_contentMode == ContentMode::Redraw, [this](QPainter &p, const QRectF &r) {
            GraphicsContext::Scope scope(&p);
            drawRect(p, r);
        });
    // The callback may have reached the base drawRect, which lowers the flag; nothing was drawn
    // worth keeping then.
    if (!m_drawsContent)
        m_backing.reset();
}

const QImage &View::backingImage() const
{
    static const QImage none;
    return m_backing ? m_backing->image() : none;
}

void View::drawBackingImage(QPainter &painter, qreal scale, const QRectF &target)
{
    updateBackingImage(scale);
    const QImage &img = backingImage();
    // Null for views that draw directly or draw nothing, so their callers get no output from here.
    if (img.isNull())
        return;
    // The image is measured in device pixels but placed in view units: 200 x 100 pixels at a ratio
    // of 2 count as 100 x 50.
    const QSizeF size = QSizeF(img.size()) / img.devicePixelRatio();
    painter.drawImage(rectForContentMode(m_contentMode, size, target), img);
}

bool View::drawLayerInContext(QPainter &painter)
{
    if (!m_drawsContent)
        return false;
    if (!m_direct && !overridesDrawRect())
        return false;
    // The drawing itself goes into the page, limited to what is visible: its paths and text stay
    // vector, and the page holds no picture of it to compress and copy.
    QRectF area = bounds();
    // Narrows just the rectangle passed to drawRect; no clip is set here. A painter without
    // clipping gets the whole bounds.
    if (painter.hasClipping())
        area = area.intersected(painter.clipBoundingRect());
    drawRect(painter, area);
    return true;
}

QRectF View::rectForContentMode(ContentMode mode, const QSizeF &c, const QRectF &t)
{
    // Also keeps the aspect modes below from dividing by zero.
    if (c.isEmpty())
        return t;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return t;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        const qreal sx = t.width() / c.width(), sy = t.height() / c.height();
        // Content of 200 x 100 in a 100 x 100 target gives ratios 0.5 and 1. Fit takes 0.5 and
        // yields 100 x 50 placed at y 25; fill takes 1 and yields 200 x 100 placed at x -50.
        const qreal s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const QSizeF size(c.width() * s, c.height() * s);
        return QRectF(t.center().x() - size.width() / 2, t.center().y() - size.height() / 2, size.width(),
            size.height());
    }
    default:
        break;
    }
    // The remaining modes keep the content's size. They start centred and the switch replaces only
    // the axes a mode pins: 20 x 10 in 100 x 50 sits at (40, 20) for Center and at (80, 40) for
    // BottomRight.
    qreal x = t.x() + (t.width() - c.width()) / 2, y = t.y() + (t.height() - c.height()) / 2;
    switch (mode) {
    case ContentMode::Top:
        y = t.y();
        break;
    case ContentMode::Bottom:
        y = t.bottom() - c.height();
        break;
    case ContentMode::Left:
        x = t.x();
        break;
    case ContentMode::Right:
        x = t.right() - c.width();
        break;
    case ContentMode::TopLeft:
        x = t.x();
        y = t.y();
        break;
    case ContentMode::TopRight:
        x = t.right() - c.width();
        y = t.y();
        break;
    case ContentMode::BottomLeft:
        x = t.x();
        y = t.bottom() - c.height();
        break;
    case ContentMode::BottomRight:
        x = t.right() - c.width();
        y = t.bottom() - c.height();
        break;
    default:
        break;
    }
    return QRectF(QPointF(x, y), c);
}

namespace {

// What a free-standing layer and its own sublayers may paint, in its superlayer's coordinates.
QRectF sublayerExtent(const Layer &layer, bool presentation)
{
    const QRectF b = presentation ? layer.presentationBounds() : layer.bounds();
    QRectF extent = b;
    if (layer.borderWidth() > 0)
        extent = extent.adjusted(-1, -1, 1, 1); // antialiased border edges
    // A masking layer cuts its sublayers and outsets, so they cannot widen the area.
    if (!layer.masksToBounds()) {
        if (const QMarginsF out = layer.drawingOutsets(); !out.isNull())
            extent = extent.united(b.marginsAdded(out));
        for (const LayerPtr &sub : layer.sublayers())
            if (!sub->isHidden())
                extent = extent.united(sublayerExtent(*sub, presentation));
    }
    return layer.transformToParent(presentation).mapRect(extent);
}

} // namespace

QRectF View::visualExtent(bool presentation) const
{
    const QRectF b = presentation ? m_layer->presentationBounds() : bounds();
    QRectF extent = b;
    // The larger of the two opacities counts, so a shadow fading in or out is included from start
    // to end.
    if (std::max(m_layer->shadowOpacity(), m_layer->presentationShadowOpacity()) > 0) {
        const QSizeF o = presentation ? m_layer->presentationShadowOffset() : m_layer->shadowOffset();
        // Twice the radius is allowed around the offset bounds: radius 5 and offset (0, 3) on 100
        // x 50 reach from (-10, -7) to (110, 63).
        const qreal r = m_layer->shadowRadius() * 2;
        extent = extent.united(b.translated(o.width(), o.height()).adjusted(-r, -r, r, r));
    }
    if (m_layer->borderWidth() > 0 && !m_layer->masksToBounds())
        extent = extent.adjusted(-1, -1, 1, 1); // antialiased border edges
    // Clipping cuts what lies inside the view but not its shadow, which is already part of the
    // extent.
    if (m_layer->masksToBounds())
        return extent;
    // The layer's own drawing and free-standing sublayers may reach past the bounds, as a mark's
    // handle past its node.
    if (const QMarginsF out = m_layer->drawingOutsets(); !out.isNull())
        extent = extent.united(b.marginsAdded(out));
    for (const LayerPtr &l : m_layer->sublayers()) {
        if (!l->isHidden())
            extent = extent.united(sublayerExtent(*l, presentation));
    }
    // Each subview's extent is computed in its own coordinates and then mapped, so a clipping
    // subview has already cut its branch.
    for (const ViewPtr &v : m_subviews) {
        if (v->isHidden())
            continue;
        extent = extent.united(
            v->m_layer->transformToParent(presentation).mapRect(v->visualExtent(presentation)));
    }
    return extent;
}

void View::invalidate(const QRectF &boundsRect)
{
    if (!m_window || boundsRect.isEmpty())
        return;
    // Up to the root, cut by every ancestor that clips: what a clip hides needs no paint. A change
    // inside an upper-plane subtree, or to the whole window (the root itself), is also one to the
    // upper plane's own drawing; any other change only shows through it.
    QRectF r = boundsRect;
    bool upperPlane = !m_superview;
    for (const View *v = this; v; v = v->m_superview) {
        upperPlane = upperPlane || v->m_aboveNative;
        // At this point r is in v's coordinates. A rectangle of 200 x 30 in a subview at (10, 20)
        // arrives at a clipping 100 x 100 superview as (10, 20, 200, 30) and leaves as (10, 20,
        // 90, 30).
        if (v->m_layer->masksToBounds()) {
            r = r.intersected(v->m_layer->presentationBounds());
            if (r.isEmpty())
                return;
        }
        if (!v->m_superview)
            break; // window coordinates are the root's bounds coordinates
        // Presentation values are used because the pixels to repaint are where the view shows now,
        // not where an animation will leave it.
        r = v->m_layer->transformToParent(true).mapRect(r);
    }
    m_window->invalidateWindowRect(r, upperPlane);
}

void View::invalidateAll()
{
    if (!m_window)
        return;
    invalidate(visualExtent(true));
}

// ---- Editing and responder chain ---------------------------------------------------------------

bool View::containsFirstResponder() const
{
    if (!m_window)
        return false;
    // The first responder need not be a view; for another responder, such as a controller, the
    // cast gives null and the answer is false.
    auto *v = dynamic_cast<View *>(m_window->firstResponder());
    return v && v->isDescendantOfView(this);
}

bool View::endEditing(bool force)
{
    // Nothing to end counts as success, so false means that the responder refused and force was
    // off.
    if (!containsFirstResponder())
        return true;
    Responder *r = m_window->firstResponder();
    if (r->resignFirstResponder())
        return true;
    if (force) {
        // Clears the responder at the window, which bypasses the refusal.
        m_window->setFirstResponder(nullptr);
        return true;
    }
    return false;
}

Responder *View::nextResponder() const
{
    // A view with a controller passes events to it before its superview; a root view without one
    // ends the chain with null.
    if (ViewController *controller = viewController())
        return controller;
    return m_superview;
}

// ---- Block animations --------------------------------------------------------------------------

void View::animate(
    double duration, const std::function<void()> &animations, std::function<void(bool)> completion)
{
    // Options of 0 mean the ease in-out curve, whose value is 0, with no other option set.
    ViewAnimator::shared().animate(duration, 0, 0, animations, std::move(completion));
}

void View::animate(double duration, double delay, ViewAnimationOptions options,
    const std::function<void()> &animations, std::function<void(bool)> completion)
{
    ViewAnimator::shared().animate(duration, delay, options, animations, std::move(completion));
}

void View::beginAnimations()
{
    // The begun block belongs to the shared animator, not to a view, so the settings that follow
    // apply to changes on any view until the commit.
    ViewAnimator::shared().beginAnimations();
}

void View::setAnimationDuration(double duration)
{
    ViewAnimator::shared().setBlockDuration(duration);
}

void View::setAnimationDelay(double delay)
{
    ViewAnimator::shared().setBlockDelay(delay);
}

void View::setAnimationCurve(ViewAnimationOptions curve)
{
    ViewAnimator::shared().setBlockCurve(curve);
}

void View::setAnimationDidStopHandler(std::function<void(bool)> handler)
{
    ViewAnimator::shared().setBlockCompletion(std::move(handler));
}

void View::commitAnimations()
{
    ViewAnimator::shared().commitAnimations();
}

void View::performWithoutAnimation(const std::function<void()> &changes)
{
    ViewAnimator::shared().performWithoutAnimation(changes);
}

bool View::areAnimationsEnabled()
{
    return ViewAnimator::shared().enabled();
}

void View::setAnimationsEnabled(bool enabled)
{
    ViewAnimator::shared().setEnabled(enabled);
}

} // namespace ui
