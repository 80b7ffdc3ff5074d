// Geometry of the view tree: conversions through transformed, scrolled and clipped ancestors,
// autoresizing under a superview resize, and tree edits that keep the tree a tree.
#include "platform/uikit/Geometry.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Checks coordinate conversion, frames under transforms, autoresizing and tree edits against
// results worked out by hand. The conversion tests share one Tree, in which scrolling, rotation,
// scaling and a negative bounds origin sit on different views, so a conversion through several
// ancestors has to combine them. The autoresizing tests build a new parent and child for each
// table row, resize the parent and look at the child's frame. Geometry is mostly compared within a
// tolerance through expectNear, while the order and links of the tree must match exactly.
void expectNear(const QPointF &a, const QPointF &b, double eps = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), eps);
    EXPECT_NEAR(a.y(), b.y(), eps);
}

// Origin and size are compared one by one, so a failure names the value that is off. The default
// tolerance is wider than the one for points.
void expectNear(const QRectF &a, const QRectF &b, double eps = 1e-6)
{
    EXPECT_NEAR(a.x(), b.x(), eps);
    EXPECT_NEAR(a.y(), b.y(), eps);
    EXPECT_NEAR(a.width(), b.width(), eps);
    EXPECT_NEAR(a.height(), b.height(), eps);
}

// window 400x400
//   scroller (50,50,200,200), bounds origin (0,100), clips
//     turned (10,120,100,100), rotated 90 degrees about its center
//       leaf (5,5,20,20), scaled 2x about its center
//   shifted (300,0,100,100), bounds origin (-10,-20)
struct Tree
{
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 400, 400));
    ViewPtr scroller = std::make_shared<View>(QRectF(50, 50, 200, 200));
    ViewPtr turned = std::make_shared<View>(QRectF(10, 120, 100, 100));
    ViewPtr leaf = std::make_shared<View>(QRectF(5, 5, 20, 20));
    ViewPtr shifted = std::make_shared<View>(QRectF(300, 0, 100, 100));
    Tree()
    {
        window->addSubview(scroller);
        scroller->addSubview(turned);
        turned->addSubview(leaf);
        window->addSubview(shifted);
        scroller->setClipsToBounds(true);
        // The size equals the frame's, so this scrolls without scaling: content at y = 100 shows
        // at the top edge of the frame.
        scroller->setBounds(QRectF(0, 100, 200, 200));
        // The frame given at construction describes the view before rotation. Its center, (60,
        // 170) in the scroller, is what stays fixed.
        turned->setTransform(QTransform().rotate(90));
        leaf->setTransform(QTransform::fromScale(2, 2));
        // Content moves against the bounds origin, so this view's point (0, 0) shows 10 to the
        // right and 20 down from its corner, at (310, 20) in the window.
        shifted->setBounds(QRectF(-10, -20, 100, 100));
    }
};

} // namespace

TEST(ViewGeometry, KnownPointsThroughScrolledRotatedAndScaledAncestors)
{
    Tree t;
    // The rotated corner as an example: (0, 0) is (-50, -50) from the center, which turns into
    // (50, -50) and gives (110, 120) in the scroller. Taking off the scroll of 100 and adding the
    // frame origin (50, 50) gives (160, 70) in the window. Across branches, (0, 0) in shifted is
    // (310, 20) in the window, and so (310 - 50, 20 - 50 + 100) = (260, 70) in the scroller.
    struct Case
    {
        const char *why;
        View *from;
        QPointF point;
        View *to; // null: window
        QPointF expected;
    } cases[] = {
        { "scroll origin shows at the frame's corner", t.scroller.get(), { 0, 100 }, nullptr, { 50, 50 } },
        { "rotation keeps the center fixed", t.turned.get(), { 50, 50 }, nullptr, { 110, 120 } },
        // Rotating (x, y) by 90 degrees in y-down coordinates gives (-y, x) about the center.
        { "rotated corner", t.turned.get(), { 0, 0 }, nullptr, { 160, 70 } },
        { "scale doubles distances from the leaf's center", t.leaf.get(), { 0, 0 }, t.turned.get(),
            { -5, -5 } },
        { "negative bounds origin moves content right and down", t.shifted.get(), { -10, -20 }, nullptr,
            { 300, 0 } },
        { "across branches", t.shifted.get(), { 0, 0 }, t.scroller.get(), { 260, 70 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        expectNear(c.from->convertPointTo(c.point, c.to), c.expected);
        // The same row is read backwards, so both conversion methods are held to one set of
        // numbers.
        expectNear(c.from->convertPointFrom(c.expected, c.to), c.point);
    }
}

TEST(ViewGeometry, RoundTripsBetweenEveryPairOfViews)
{
    Tree t;
    View *views[] = { t.window.get(), t.scroller.get(), t.turned.get(), t.leaf.get(), t.shifted.get() };
    // Several of these points lie far outside the views. Conversion is pure mapping, so they must
    // survive the trip even through the scroller, which clips.
    const QPointF points[] = { { 0, 0 }, { 13.25, -7.5 }, { 199.5, 301 }, { -1e3, 1e3 } };
    // The pairs include a view with itself, ancestors with descendants in both directions, and
    // views on separate branches.
    for (View *a : views) {
        for (View *b : views) {
            for (const QPointF &p : points) {
                SCOPED_TRACE(
                    testing::Message() << "pair " << a << " " << b << " point " << p.x() << "," << p.y());
                // The tolerance is wider than the default because each trip runs through two
                // conversions, with coordinates in the thousands adding to the rounding.
                expectNear(b->convertPointTo(a->convertPointTo(p, b), a), p, 1e-8);
                // The way back uses the other method on the same view, so the two must be exact
                // inverses of each other.
                expectNear(a->convertPointFrom(a->convertPointTo(p, b), b), p, 1e-8);
            }
        }
    }
}

TEST(ViewGeometry, RectConversionIsTheBoundingBoxOfTheMappedCorners)
{
    // In the first check the 40x10 rectangle spans (-50, -50) to (-10, -40) from the center.
    // Turned by (-y, x) it spans x 40 to 50 and y -50 to -10, and with the center at (110, 120) in
    // the window that is (150, 70, 10, 40).
    Tree t;
    // 90-degree rotation swaps width and height; the leaf's 2x scale doubles both.
    expectNear(t.turned->convertRectTo(QRectF(0, 0, 40, 10), nullptr), QRectF(150, 70, 10, 40));
    expectNear(t.leaf->convertRectTo(t.leaf->bounds(), t.turned.get()), QRectF(-5, -5, 40, 40));
    // The rectangle is the part of the scroller's content now in view, so it maps onto the
    // scroller's own frame.
    expectNear(
        t.window->convertRectFrom(QRectF(0, 100, 200, 200), t.scroller.get()), QRectF(50, 50, 200, 200));
}

TEST(ViewGeometry, FrameUnderTransformIsTheBoundingBoxAndCenterStays)
{
    auto v = std::make_shared<View>(QRectF(0, 0, 100, 50));
    v->setTransform(QTransform().rotate(90));
    // The center (50, 25) stays while the half sizes 50 and 25 swap, so x runs from 25 to 75 and y
    // from -25 to 75.
    expectNear(v->frame(), QRectF(25, -25, 50, 100));
    expectNear(v->center(), QPointF(50, 25));
    // Anchor point moves the rotation pivot; the frame follows.
    auto w = std::make_shared<View>(QRectF(0, 0, 100, 50));
    w->layer()->setAnchorPoint(QPointF(0, 0));
    // The frame is set again after the anchor change, so the rotation starts with the corner, now
    // the pivot, at (0, 0).
    w->setFrame(QRectF(0, 0, 100, 50));
    w->setTransform(QTransform().rotate(90));
    // About the corner, (x, y) goes to (-y, x): y from 0 to 50 becomes x from -50 to 0, and x from
    // 0 to 100 becomes y.
    expectNear(w->frame(), QRectF(-50, 0, 50, 100));
}

TEST(ViewGeometry, AutoresizingMasksShareTheChangeInProportion)
{
    // Superview 100x100 grows to 200x150; the child starts at (10, 20, 30, 40): horizontally
    // margins 10 and 60 around 30, vertically 20 and 40 around 40.
    struct Case
    {
        const char *why;
        AutoresizingMask mask;
        // The parent gains 100 in width and 50 in height, and the flexible parts share that by
        // their starting sizes. For left margin and width, 10:30, the margin takes 25 and the
        // width 75, giving x = 35 and width = 105. For all three vertical parts, 20:40:40, the
        // shares are 10, 20 and 20, giving y = 30 and height = 60.
        QRectF expected;
    } cases[] = {
        { "no flags: fixed to the top left", AutoresizingNone, { 10, 20, 30, 40 } },
        { "flexible left margin takes all", AutoresizingFlexibleLeftMargin, { 110, 20, 30, 40 } },
        { "flexible width takes all", AutoresizingFlexibleWidth, { 10, 20, 130, 40 } },
        { "flexible right margin changes nothing visible", AutoresizingFlexibleRightMargin,
            { 10, 20, 30, 40 } },
        { "left and right margins 10:60", AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin,
            { 10 + 100.0 * 10 / 70, 20, 30, 40 } },
        { "left margin and width 10:30", AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth,
            { 35, 20, 105, 40 } },
        { "width and right margin 30:60", AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin,
            { 10, 20, 30 + 100.0 * 30 / 90, 40 } },
        { "all three horizontal 10:30:60",
            AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin,
            { 20, 20, 60, 40 } },
        { "flexible top margin takes all", AutoresizingFlexibleTopMargin, { 10, 70, 30, 40 } },
        { "flexible height takes all", AutoresizingFlexibleHeight, { 10, 20, 30, 90 } },
        { "flexible bottom margin changes nothing visible", AutoresizingFlexibleBottomMargin,
            { 10, 20, 30, 40 } },
        { "top margin and height 20:40", AutoresizingFlexibleTopMargin | AutoresizingFlexibleHeight,
            { 10, 20 + 50.0 * 20 / 60, 30, 40 + 50.0 * 40 / 60 } },
        { "top and bottom margins 20:40", AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin,
            { 10, 20 + 50.0 * 20 / 60, 30, 40 } },
        { "height and bottom margin 40:40", AutoresizingFlexibleHeight | AutoresizingFlexibleBottomMargin,
            { 10, 20, 30, 65 } },
        { "all three vertical 20:40:40",
            AutoresizingFlexibleTopMargin | AutoresizingFlexibleHeight | AutoresizingFlexibleBottomMargin,
            { 10, 30, 30, 60 } },
        { "width and height fill", AutoresizingFlexibleWidth | AutoresizingFlexibleHeight,
            { 10, 20, 130, 90 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto parent = std::make_shared<View>(QRectF(0, 0, 100, 100));
        auto child = std::make_shared<View>(QRectF(10, 20, 30, 40));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The child must be attached before this resize, since it is the change of the parent's
        // size that moves it.
        parent->setFrame(QRectF(0, 0, 200, 150));
        expectNear(child->frame(), c.expected);
        // Shrinking back restores the frame: the shares are proportional both ways.
        parent->setFrame(QRectF(0, 0, 100, 100));
        expectNear(child->frame(), QRectF(10, 20, 30, 40));
    }
}

TEST(ViewGeometry, AutoresizingEdgeCases)
{
    // In the first row the flexible margin and width both start at 0, so there is no proportion to
    // share by, and the growth of 100 is halved into 50 and 50. In the last row the parent loses
    // 100 while the child is 30 wide, so the width stops at 0 instead of reaching -70.
    struct Case
    {
        const char *why;
        QRectF start;
        AutoresizingMask mask;
        // This flag goes to the parent: it decides whether a superview resizes its children,
        // whatever their masks say.
        bool autoresizes;
        QRectF expected;
    } cases[] = {
        { "all flexible parts zero: even split", { 0, 0, 0, 100 },
            AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth, true, { 50, 0, 50, 100 } },
        { "superview with autoresizing off moves nothing", { 10, 20, 30, 40 }, AutoresizingFlexibleWidth,
            false, { 10, 20, 30, 40 } },
        { "width never goes negative", { 10, 0, 30, 10 }, AutoresizingFlexibleWidth, true, { 10, 0, 0, 10 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto parent = std::make_shared<View>(QRectF(0, 0, 100, 100));
        parent->setAutoresizesSubviews(c.autoresizes);
        auto child = std::make_shared<View>(c.start);
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The row's description picks the new width: a text containing "negative" shrinks the
        // parent to 0, any other grows it to 200. Rewording a description can therefore change
        // what its row tests.
        parent->setFrame(
            QRectF(0, 0, std::string(c.why).find("negative") != std::string::npos ? 0 : 200, 100));
        expectNear(child->frame(), c.expected);
    }
}

TEST(ViewTree, EditsKeepOrderAndRefuseCycles)
{
    auto root = std::make_shared<View>();
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubviewBelow(c, a.get());
    // The list runs from back to front, so below a means just before it. The check is fatal
    // because the later steps start from this order.
    ASSERT_EQ(root->subviews(), (QList<ViewPtr> { c, a, b }));
    root->bringSubviewToFront(c.get());
    EXPECT_EQ(root->subviews(), (QList<ViewPtr> { a, b, c }));
    // Here a is already a child of root, so inserting it moves it and must not list it twice.
    root->insertSubviewAbove(a, b.get());
    EXPECT_EQ(root->subviews(), (QList<ViewPtr> { b, a, c }));
    root->sendSubviewToBack(c.get());
    EXPECT_EQ(root->subviews(), (QList<ViewPtr> { c, b, a }));

    // Adding an ancestor under its descendant would make a cycle: refused.
    a->addSubview(b);
    // The chain is now root, a, b, so root is two levels above b: the check has to look past the
    // direct superview.
    b->addSubview(root);
    // A refused edit must leave the existing links as they were.
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_EQ(b->superview(), a.get());

    b->setTag(7);
    // The tag search goes below the direct children, as b is now inside a.
    EXPECT_EQ(root->viewWithTag(7), b.get());
    b->removeFromSuperview();
    EXPECT_EQ(root->viewWithTag(7), nullptr);
    EXPECT_TRUE(a->subviews().isEmpty());
}

TEST(ViewTree, WindowFollowsTheSubtree)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    auto a = std::make_shared<View>(), b = std::make_shared<View>();
    a->addSubview(b);
    EXPECT_EQ(b->window(), nullptr);
    window->addSubview(a);
    // Just a was added to the window, so b has to learn of it through its superview. Removing a
    // below takes the window away from b in the same way.
    EXPECT_EQ(b->window(), window.get());
    a->removeFromSuperview();
    EXPECT_EQ(b->window(), nullptr);
}
