// Hit testing: which view a touch lands on, with hidden, faint, non-interactive, transformed,
// layered, pass-through and outside-the-bounds views.
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Answers hits over its subviews even where they stick out of its bounds.
class ReachingView : public View
{
public:
    using View::View;
    bool pointInside(const QPointF &p, const Event *e) const override
    {
        // The normal bounds test comes first, so the subviews are searched just for points outside
        // the bounds.
        if (View::pointInside(p, e))
            return true;
        for (const ViewPtr &s : subviews()) {
            // A subview's frame is in this view's coordinates, the same as the point, so nothing
            // is converted. This only lets the point in; hitTest still picks the view.
            if (s->frame().contains(p))
                return true;
        }
        return false;
    }
};

// An overlay that lets touches through except on its subviews.
class PassThroughView : public View
{
public:
    using View::View;
    View *hitTest(const QPointF &p, const Event *e) override
    {
        View *hit = View::hitTest(p, e);
        // The base returns this view when no subview takes the point. Turning that into null lets
        // the search go on to the views behind, while hits on subviews pass unchanged.
        return hit == this ? nullptr : hit;
    }
};

// Members are initialized in the order they are declared, and that order matters twice: the window
// must exist before the first add call, and the siblings are stacked in it, which puts overlay
// over under and front over back.
struct Scene
{
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 400, 400));
    ViewPtr plain = add(std::make_shared<View>(QRectF(0, 0, 100, 100)));
    ViewPtr hidden = add(std::make_shared<View>(QRectF(100, 0, 100, 100)));
    ViewPtr faint = add(std::make_shared<View>(QRectF(200, 0, 100, 100)));
    ViewPtr justVisible = add(std::make_shared<View>(QRectF(300, 0, 100, 100)));
    ViewPtr inert = add(std::make_shared<View>(QRectF(0, 100, 100, 100)));
    ViewPtr inertChild = std::make_shared<View>(QRectF(10, 10, 50, 50));
    ViewPtr clipped = add(std::make_shared<View>(QRectF(100, 100, 50, 50)));
    // At x = 60 in a parent 50 wide, this child lies wholly outside its parent, as reachingChild
    // does.
    ViewPtr clippedChild = std::make_shared<View>(QRectF(60, 0, 30, 30));
    std::shared_ptr<ReachingView> reaching = add(std::make_shared<ReachingView>(QRectF(200, 100, 50, 50)));
    ViewPtr reachingChild = std::make_shared<View>(QRectF(60, 0, 30, 30));
    ViewPtr under = add(std::make_shared<View>(QRectF(0, 200, 400, 100)));
    std::shared_ptr<PassThroughView> overlay
        = add(std::make_shared<PassThroughView>(QRectF(0, 200, 400, 100)));
    ViewPtr overlayButton = std::make_shared<View>(QRectF(300, 10, 50, 50));
    ViewPtr back = add(std::make_shared<View>(QRectF(0, 300, 100, 100)));
    ViewPtr front = add(std::make_shared<View>(QRectF(0, 300, 100, 100)));
    ViewPtr rotated = add(std::make_shared<View>(QRectF(200, 300, 100, 20)));

    template <class T> std::shared_ptr<T> add(std::shared_ptr<T> v)
    {
        window->addSubview(v);
        return v;
    }
    Scene()
    {
        hidden->setHidden(true);
        faint->setAlpha(0.005);
        justVisible->setAlpha(0.01);
        inert->setUserInteractionEnabled(false);
        inert->addSubview(inertChild);
        clipped->addSubview(clippedChild);
        reaching->addSubview(reachingChild);
        overlay->addSubview(overlayButton);
        back->layer()->setZPosition(1); // drawn and hit above the later sibling
        // The 100x20 view turns about its center (250, 310) and then covers x 240 to 260 and y 260
        // to 360. So (250, 350) hits it, and (210, 310), inside its old frame, does not.
        rotated->setTransform(QTransform().rotate(90));
    }
};

} // namespace

TEST(ViewHitTest, Table)
{
    Scene s;
    // The points (170, 110) and (270, 110) are both (70, 10) in their parent, outside its 50x50
    // bounds but inside the child. Only the parent's pointInside differs, so one falls through to
    // the window and the other reaches the child. Clipping plays no part, since neither parent
    // turns it on.
    struct Case
    {
        const char *why;
        QPointF point;
        View *expected;
    } cases[] = {
        { "plain view", { 50, 50 }, s.plain.get() },
        { "hidden view is skipped", { 150, 50 }, s.window.get() },
        { "alpha 0.005 is skipped", { 250, 50 }, s.window.get() },
        { "alpha 0.01 still takes touches", { 350, 50 }, s.justVisible.get() },
        { "interaction off skips the view and its subtree", { 20, 120 }, s.window.get() },
        { "a subview outside its parent's bounds is not reached", { 170, 110 }, s.window.get() },
        { "unless the parent's pointInside reaches it", { 270, 110 }, s.reachingChild.get() },
        { "pass-through overlay lets touches reach the view below", { 50, 250 }, s.under.get() },
        { "but its own subviews still take touches", { 320, 230 }, s.overlayButton.get() },
        { "higher z position wins over list order", { 50, 350 }, s.back.get() },
        { "rotated view is hit where it shows", { 250, 350 }, s.rotated.get() },
        { "rotated view is not hit where it no longer shows", { 210, 310 }, s.window.get() },
        { "outside the window", { -1, -1 }, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(s.window->hitTest(c.point, nullptr), c.expected);
    }
}
