// Navigation bar, toolbar and popping several controllers at once.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Drives a navigation stack, its bar and toolbars in an 800 by 600 window and checks layout,
// returned controllers and the order of callbacks. Controllers of the Logged kind write their
// callbacks into this one list, so the order between controllers can be compared as well.
// stackOf() builds a stack without animation and empties the list, which leaves only the calls of
// the step under test. Animated pops end when the manual clock is moved on, and buttons are
// pressed through touches on the window.
std::vector<std::string> g_log;

// Stands for a screen on the stack. The name is both the log prefix and the title, so the same
// letter identifies a controller in g_log and in the bar.
class Logged : public ViewController
{
public:
    explicit Logged(std::string name)
        : m_name(std::move(name))
    {
        setTitle(QString::fromStdString(m_name));
    }
    void viewWillAppear(bool) override { log("willAppear"); }
    void viewDidAppear(bool) override { log("didAppear"); }
    void viewWillDisappear(bool) override { log("willDisappear"); }
    void viewDidDisappear(bool) override { log("didDisappear"); }
    // A null parent means the controller is leaving and is logged as "(nil)", which tells a pop
    // from a push.
    void willMoveToParentViewController(ViewController *p) override { log(p ? "willMove" : "willMove(nil)"); }
    void didMoveToParentViewController(ViewController *p) override { log(p ? "didMove" : "didMove(nil)"); }

private:
    void log(const char *what) { g_log.push_back(m_name + ":" + what); }
    std::string m_name;
};

class NavigationBars : public testing::Test
{
protected:
    // g_log is global and outlives a test, so it is emptied here; the clock is set to 0 for the
    // same reason.
    void SetUp() override
    {
        g_log.clear();
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(0);
    }
    // The first controller becomes the root, so the list must not be empty. The window is made
    // visible before the pushes, and the calls all this causes are cleared at the end.
    std::shared_ptr<NavigationController> stackOf(const std::vector<std::shared_ptr<Logged>> &controllers)
    {
        auto nav = std::make_shared<NavigationController>(controllers.front());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        for (size_t i = 1; i < controllers.size(); ++i)
            nav->pushViewController(controllers[i], false);
        g_log.clear();
        return nav;
    }
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
};

} // namespace

TEST_F(NavigationBars, ToolbarAtThreeWidths)
{
    // [fixed 20] [Edit] [flexible] [custom 50] [flexible] [Done]
    auto custom = std::make_shared<View>(QRectF(0, 0, 50, 30));
    auto edit = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Edit);
    auto done = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Done);
    // Spaces count as items: Edit has index 1, the flexible spaces 2 and 4, and Done 5.
    const QList<BarButtonItemPtr> items { BarButtonItem::fixedSpace(20), edit, BarButtonItem::flexibleSpace(),
        BarButtonItem::withCustomView(custom), BarButtonItem::flexibleSpace(), done };
    auto toolbar = std::make_shared<Toolbar>(QRectF(0, 0, 320, 44));
    toolbar->setItems(items);
    toolbar->layoutIfNeeded();
    const qreal m = toolbar->style().sideMargin;
    // Measured once at 320 and used for all widths below, so the test also relies on the text
    // items keeping their width when the toolbar grows.
    const qreal editW = toolbar->frameForItemAtIndex(1).width(),
                doneW = toolbar->frameForItemAtIndex(5).width();
    ASSERT_GT(editW, 0);
    ASSERT_GT(doneW, 0);
    struct Case
    {
        const char *why;
        qreal width;
    };
    const Case cases[] = {
        { "phone width", 320 },
        { "half a tablet", 500 },
        { "wide window", 1000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        toolbar->setFrame(QRectF(0, 0, c.width, 44));
        toolbar->layoutIfNeeded();
        EXPECT_EQ(edit->view()->frame().left(), m + 20) << "after the fixed space";
        EXPECT_EQ(done->view()->frame().right(), c.width - m) << "the last item at the right margin";
        // What is left after both margins, the fixed space and the three items, shared by two
        // flexible spaces. From 500 to 1000 wide the spare grows by 500, so each flexible space
        // gains 250 and the custom view moves 250 to the right.
        const qreal spare = c.width - 2 * m - 20 - editW - 50 - doneW;
        EXPECT_NEAR(toolbar->frameForItemAtIndex(2).width(), spare / 2, 1e-9) << "flexible spaces share";
        EXPECT_NEAR(custom->frame().left(), m + 20 + editW + spare / 2, 1e-9);
        EXPECT_EQ(custom->frame().size(), QSizeF(50, 30)) << "a custom view keeps its size";
        EXPECT_EQ(custom->frame().center().y(), 22) << "centred vertically";
    }
}

TEST_F(NavigationBars, PopToRootInOrder)
{
    for (bool animated : { false, true }) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        // A new window for each round, so the stack of the round before plays no part.
        window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        auto a = std::make_shared<Logged>("a"), b = std::make_shared<Logged>("b"),
             c = std::make_shared<Logged>("c");
        auto nav = stackOf({ a, b, c });
        const QList<ViewControllerPtr> popped = nav->popToRootViewController(animated);
        // Listed from the bottom of the stack upwards, without the root that stays.
        EXPECT_EQ(popped, (QList<ViewControllerPtr> { b, c }));
        // Relative to now, because the clock is not set back between rounds. The second of time
        // lets the animated pop end; the plain pop has to give the same log.
        AnimationClock::shared().advanceTo(AnimationClock::shared().now() + 1);
        // The popped ones hear they leave first; only the outgoing top and the incoming root get
        // appearance calls; the popped ones hear they left last.
        EXPECT_EQ(g_log,
            (std::vector<std::string> { "b:willMove(nil)", "c:willMove(nil)", "c:willDisappear",
                "a:willAppear", "c:didDisappear", "a:didAppear", "b:didMove(nil)", "c:didMove(nil)" }));
        EXPECT_EQ(nav->topViewController(), a.get());
        EXPECT_EQ(nav->navigationBar()->shownTitle(), "a");
        EXPECT_EQ(nav->navigationBar()->backItem(), nullptr) << "no back button on the root";
        EXPECT_EQ(c->parentViewController(), nullptr);
    }
}

TEST_F(NavigationBars, PopToAControllerAndBack)
{
    auto a = std::make_shared<Logged>("a"), b = std::make_shared<Logged>("b"),
         c = std::make_shared<Logged>("c"), d = std::make_shared<Logged>("d");
    auto nav = stackOf({ a, b, c, d });
    EXPECT_TRUE(nav->popToViewController(d.get(), false).isEmpty()) << "already on top";
    auto stranger = std::make_shared<Logged>("x");
    EXPECT_TRUE(nav->popToViewController(stranger.get(), false).isEmpty()) << "not on the stack";
    // Covers both refused pops: neither may send a single callback.
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(nav->popToViewController(b.get(), false), (QList<ViewControllerPtr> { c, d }));
    EXPECT_EQ(nav->navigationBar()->shownTitle(), "b");
    ASSERT_NE(nav->navigationBar()->backItem(), nullptr);
    // Compares only the end of the title, so a mark in front of the name is allowed.
    EXPECT_TRUE(nav->navigationBar()->backItem()->title().endsWith("a")) << "back to the one below";
    // The back button pops, animated.
    View *back = nav->navigationBar()->backItem()->view();
    const QPointF p = back->convertPointTo(back->bounds().center(), nullptr);
    // A press of 0.05 s at the button's centre, in window coordinates. The times are passed with
    // the touch; the animation clock is still at 0 until it is moved below.
    const int id = window->beginTouch(p, 5);
    window->endTouch(id, p, 5.05);
    AnimationClock::shared().advanceTo(7);
    EXPECT_EQ(nav->topViewController(), a.get());
}

TEST_F(NavigationBars, BarShowsTheTopItem)
{
    auto a = std::make_shared<Logged>("a"), b = std::make_shared<Logged>("b");
    auto nav = stackOf({ a });
    int taps = 0;
    auto close
        = BarButtonItem::withTitle("Close", BarButtonItem::Style::Plain, [&](BarButtonItem &) { ++taps; });
    auto expand = BarButtonItem::withImage(
        Image(QImage(20, 20, QImage::Format_ARGB32_Premultiplied)), BarButtonItem::Style::Plain);
    // Set before the push, so the bar has to pick the items up when b becomes the top controller.
    b->navigationItem()->setLeftBarButtonItem(close);
    b->navigationItem()->setRightBarButtonItem(expand);
    nav->pushViewController(b, false);
    // Frames and touch points below are only meaningful once the tree has been laid out.
    window->layoutTree();
    NavigationBar *bar = nav->navigationBar();
    EXPECT_EQ(bar->backItem(), nullptr) << "left items replace the back button";
    EXPECT_EQ(close->view()->superview(), bar);
    EXPECT_EQ(expand->view()->frame().right(), bar->bounds().right() - bar->style().sideMargin);
    const QPointF p = close->view()->convertPointTo(close->view()->bounds().center(), nullptr);
    const int id = window->beginTouch(p, 1);
    window->endTouch(id, p, 1.05);
    EXPECT_EQ(taps, 1);
    auto segmented = std::make_shared<View>(QRectF(0, 0, 120, 28));
    b->navigationItem()->setTitleView(segmented);
    window->layoutTree();
    EXPECT_EQ(segmented->superview(), bar);
    // Half of the window's 800 and half of the bar's 44, whatever the widths of the items at the
    // sides.
    EXPECT_EQ(segmented->frame().center(), QPointF(400, 22)) << "the title view in the bar's centre";
    EXPECT_TRUE(bar->shownTitle().isEmpty());
    // Opaque bars and a shown toolbar shrink the content; translucent ones lie over it.
    EXPECT_EQ(b->view()->frame(), nav->view()->bounds());
    bar->setTranslucent(false);
    nav->setToolbarHidden(false);
    // Opaque navigation bar and toolbar take 44 each: the content starts at 44 and is 600 - 88 =
    // 512 high.
    EXPECT_EQ(b->view()->frame(), QRectF(0, 44, 800, 600 - 88));
    EXPECT_EQ(b->view()->superview()->subviews().last().get(), nav->toolbar()) << "bars above the content";
}

TEST(BarButtonItems, BookmarksShowTheirPictureNotASymbolInText)
{
    auto bookmarks = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Bookmarks);
    auto toolbar = std::make_shared<Toolbar>(QRectF(0, 0, 120, 44));
    toolbar->setItems({ bookmarks });
    toolbar->layoutIfNeeded();
    // The title can only be read from a Button, so the test stops here if the item is shown by
    // some other view.
    auto *button = dynamic_cast<Button *>(bookmarks->view());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->currentTitle().isEmpty());
    // At scale 1 a point is a pixel, so the item's frame can be used directly to index the image.
    const QImage shot = ViewRenderer(1).renderToImage(*toolbar, 1);
    // Cut to the image, as pixelColor() must not be asked for points outside it.
    const QRect frame = toolbar->frameForItemAtIndex(0).toAlignedRect() & shot.rect();
    ASSERT_FALSE(frame.isEmpty());
    // The background to compare with, taken one pixel inside the corner. This relies on the
    // picture not reaching that corner.
    const QColor ground = shot.pixelColor(frame.topLeft() + QPoint(1, 1));
    int drawn = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The sum is compared with 120 before the addition, so a pixel adds 1 or 0. On a white
            // ground a grey of 200 differs by 3 * 55 = 165 and counts, while a grey of 230 differs
            // by 75 and does not, which leaves faint shading out.
            drawn += qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green())
                    + qAbs(c.blue() - ground.blue())
                > 120;
        }
    EXPECT_GT(drawn, 40) << "the picture shows";
}
