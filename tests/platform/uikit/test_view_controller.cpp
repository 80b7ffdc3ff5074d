// Controller lifecycle through the window, navigation, modal presentation and the split view.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/SplitViewController.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Drives view controllers through a window, a navigation stack, modal presentation and a split
// view, and compares the exact order of their lifecycle callbacks. Each LoggingController appends
// "name:event" to one global log, which the tests clear between steps, so an expectation covers
// just the calls since the last clear. Animated transitions run on the shared clock in manual
// mode, starting at 0, so they finish when a test advances the clock and not in real time.
std::vector<std::string> g_log;

class LoggingController : public ViewController
{
public:
    explicit LoggingController(std::string name)
        : m_name(std::move(name))
    {
    }
    void viewDidLoad() override { log("load"); }
    void viewWillAppear(bool) override { log("willAppear"); }
    void viewDidAppear(bool) override { log("didAppear"); }
    void viewWillDisappear(bool) override { log("willDisappear"); }
    void viewDidDisappear(bool) override { log("didDisappear"); }
    // A null parent gets its own text, so the log tells leaving a container, "didMove(nil)", from
    // entering one, "didMove".
    void didMoveToParentViewController(ViewController *p) override { log(p ? "didMove" : "didMove(nil)"); }

private:
    void log(const char *what) { g_log.push_back(m_name + ":" + what); }
    std::string m_name;
};

std::shared_ptr<LoggingController> make(const char *name)
{
    return std::make_shared<LoggingController>(name);
}

class Controllers : public testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        // The clock is shared by the whole process, and some tests leave it at 1. Without the
        // reset to 0 a later animated test would start where another stopped.
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(0);
    }
    // The test framework builds a new fixture for each test, so no root controller carries over
    // from one to the next.
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
};

} // namespace

TEST_F(Controllers, RootControllerLifecycle)
{
    auto root = make("root");
    window->setRootViewController(root);
    EXPECT_EQ(g_log, std::vector<std::string> { "root:load" }) << "no appearance before the window shows";
    window->makeKeyAndVisible();
    // The second call must log nothing: the expectation below holds one willAppear and one
    // didAppear for both calls.
    window->makeKeyAndVisible();
    EXPECT_EQ(g_log, (std::vector<std::string> { "root:load", "root:willAppear", "root:didAppear" }));
    EXPECT_EQ(root->view()->frame(), window->bounds());
    g_log.clear();
    // In a visible window the old root goes through both disappearance callbacks before the new
    // root even loads its view.
    window->setRootViewController(make("next"));
    EXPECT_EQ(g_log,
        (std::vector<std::string> {
            "root:willDisappear", "root:didDisappear", "next:load", "next:willAppear", "next:didAppear" }));
}

TEST_F(Controllers, NavigationPushPop)
{
    auto a = make("a"), b = make("b"), c = make("c");
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    g_log.clear();

    // Without animation all six callbacks have run by the time the push returns. The outgoing
    // controller's will and did callbacks each come before the incoming one's, and didMove comes
    // last.
    nav->pushViewController(b, false);
    EXPECT_EQ(g_log,
        (std::vector<std::string> {
            "a:willDisappear", "b:load", "b:willAppear", "a:didDisappear", "b:didAppear", "b:didMove" }));
    EXPECT_EQ(b->navigationController(), nav.get());
    // A covered controller's view is taken out of the tree, not just hidden.
    EXPECT_EQ(a->view()->superview(), nullptr);

    g_log.clear();
    // An animated push logs the will callbacks and didMove at once and holds back both did
    // callbacks until the transition ends, so here didMove comes before didAppear.
    nav->pushViewController(c, true);
    EXPECT_EQ(g_log, (std::vector<std::string> { "b:willDisappear", "c:load", "c:willAppear", "c:didMove" }));
    g_log.clear();
    AnimationClock::shared().advanceTo(1);
    EXPECT_EQ(g_log, (std::vector<std::string> { "b:didDisappear", "c:didAppear" }));
    EXPECT_EQ(c->view()->frame(), nav->view()->bounds());

    g_log.clear();
    // Two controllers leave, but b was already covered by c, so it gets no appearance callbacks,
    // just didMove(nil).
    auto popped = nav->popToRootViewController(false);
    EXPECT_EQ(popped.size(), 2);
    EXPECT_EQ(g_log,
        (std::vector<std::string> { "c:willDisappear", "a:willAppear", "c:didDisappear", "a:didAppear",
            "b:didMove(nil)", "c:didMove(nil)" }));
    EXPECT_EQ(nav->popViewController(false), nullptr) << "the root stays";
    EXPECT_EQ(nav->childViewControllers().size(), 1);
}

TEST_F(Controllers, ModalPresentationAndDismissal)
{
    auto root = make("root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    g_log.clear();
    auto sheet = make("sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    sheet->setPreferredContentSize(QSizeF(200, 100));
    bool presented = false;
    // The completion captures `presented` by reference, so it has to run while this test is still
    // on the stack; advancing the clock below triggers it.
    root->presentViewController(sheet, true, [&] {
        presented = true;
        g_log.push_back("presented");
    });
    EXPECT_FALSE(presented);
    // The link to the presented controller is set at once, while the animation and its completion
    // are still pending.
    EXPECT_EQ(root->presentedViewController(), sheet.get());
    AnimationClock::shared().advanceTo(1);
    EXPECT_EQ(g_log,
        (std::vector<std::string> { "sheet:load", "sheet:willAppear", "sheet:didAppear", "presented" }))
        << "a form sheet leaves the presenter on screen";
    // The preferred size is centered in the 800x600 window: (800 - 200) / 2 = 300 and (600 - 100)
    // / 2 = 250.
    EXPECT_EQ(sheet->view()->frame(), QRectF(300, 250, 200, 100));

    // Presenting twice is refused; dismissing from the presented controller works too.
    root->presentViewController(make("other"), false);
    EXPECT_EQ(root->presentedViewController(), sheet.get());
    g_log.clear();
    sheet->dismissViewController(false, [] { g_log.push_back("dismissed"); });
    EXPECT_EQ(g_log, (std::vector<std::string> { "sheet:willDisappear", "sheet:didDisappear", "dismissed" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->window(), nullptr);

    g_log.clear();
    auto full = make("full");
    // With the style left at its default the presenter is covered, so it disappears too. In both
    // phases the presented controller is called before the presenter, the reverse of a navigation
    // push.
    root->presentViewController(full, false);
    EXPECT_EQ(g_log,
        (std::vector<std::string> {
            "full:load", "full:willAppear", "root:willDisappear", "full:didAppear", "root:didDisappear" }));
}

TEST_F(Controllers, SplitViewColumns)
{
    auto split = std::make_shared<SplitViewController>();
    auto primary = make("primary"), secondary = make("secondary");
    window->setRootViewController(split);
    window->makeKeyAndVisible();
    g_log.clear();
    split->setPreferredPrimaryColumnWidth(300);
    // The split view is already on screen, so each column appears as soon as it is added, and the
    // primary is finished, didMove included, before the secondary loads.
    split->setViewControllers(primary, secondary);
    EXPECT_EQ(g_log,
        (std::vector<std::string> { "primary:load", "primary:willAppear", "primary:didAppear",
            "primary:didMove", "secondary:load", "secondary:willAppear", "secondary:didAppear",
            "secondary:didMove" }));
    // The primary's view is one point narrower than its 300 point column, which leaves x 299 to
    // 300 free before the secondary. The secondary gets the rest, 800 - 300 = 500.
    EXPECT_EQ(primary->view()->frame(), QRectF(0, 0, 299, 600));
    EXPECT_EQ(secondary->view()->frame(), QRectF(300, 0, 500, 600));
    EXPECT_EQ(primary->splitViewController(), split.get());
    split->setDisplayMode(SplitViewController::DisplayMode::PrimaryHidden);
    // Hiding the column hides the primary's view, and the secondary then takes the full 800
    // points.
    EXPECT_TRUE(primary->view()->isHidden());
    EXPECT_EQ(secondary->view()->frame(), QRectF(0, 0, 800, 600));
}

TEST_F(Controllers, PreferredContentSizeTellsTheParent)
{
    struct Parent : ViewController
    {
        int told = 0;
        void preferredContentSizeDidChangeForChild(ViewController *) override { ++told; }
    };
    auto parent = std::make_shared<Parent>();
    auto child = make("child");
    parent->addChildViewController(child);
    child->setPreferredContentSize(QSizeF(10, 10));
    // Setting an equal size again must not notify the parent, so the count stays at 1.
    child->setPreferredContentSize(QSizeF(10, 10));
    EXPECT_EQ(parent->told, 1);
}
