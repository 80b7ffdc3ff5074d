// The root's rich viewer and off-screen renderer: the render view's size, the poster's picture, one
// viewer at a time and never over the browser overlay.
#include "RootStandIns.h"
#include "RootTestSupport.h"

#include "app/CvUIProgressDisplay.h"
#include "app/RootBrowserOverlay.h"
#include "app/RootRichViews.h"
#include "epub/CIALBrowserViewController.h"
#include "notes/comments/RichRenderHandoff.h"
#include "notes/comments/RichViewController.h"
#include "platform/foundation/ConditionLock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Window.h"
#include "support/WaitUntil.h"

namespace {

using roottest::RootFixture;

// Puts the full root into a window and drives its rich views through notifications, as their
// posters do, with the animation clock moved by hand.
class RootRichViewsTest : public RootFixture
{
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        // The trace is cleared after the root has been put in its window, so it holds just what
        // the test itself causes.
        window = rootInWindow();
        trace.clear();
    }
    void TearDown() override
    {
        // The window is let go before the base fixture takes down the root shown in it.
        window.reset();
        RootFixture::TearDown();
    }
    // Posts without a sender. The tests read the result on the next line, so they rely on the
    // handlers running inside this call.
    void post(const QString &name, const QVariantMap &info = {})
    {
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // Moves the clock relative to its present time, so calls add up: two calls of 0.1 s are the
    // same as 0.2 s.
    void animate(double seconds)
    {
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + seconds);
    }
    // A minimal note without media. A new temporary directory is made for each call, so two notes
    // in one test do not share a resource path.
    QVariantMap note() const
    {
        return { { "html", "<p>note</p>" }, { "medialst", QVariantList() },
            { "respath", QString::fromStdString(vltest::makeTempDir("respath")) } };
    }
    // Counts direct subviews that are the current viewer's view. It is 0 without a viewer, and an
    // earlier viewer that is still sliding out is not counted.
    int viewersIn(ui::View *view) const
    {
        int n = 0;
        for (const auto &v : view->subviews())
            n += (root->richViews().viewer() && v == root->richViews().viewer()->sharedView()) ? 1 : 0;
        return n;
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(RootRichViewsTest, ARenderLaysOutBehindEverythingAtTheAskedSizeAndAnswersItsPosterWithAPicture)
{
    struct Case
    {
        const char *why;
        QSizeF output;
        bool fullScreen;
        QSizeF laidOut;
    };
    // Full screen scales the height by 768 over the width: 200 * 768 / 300 = 512, plus 50 is 562.
    // A width of 0 is raised to 1 before the division: 2 * 768 / 1 + 50 = 1586.
    const Case kCases[] = {
        { "full screen: 768 wide, height scaled, 50 taller", { 300, 200 }, true, { 768, 562 } },
        { "otherwise the output size, 50 taller", { 300, 200 }, false, { 300, 250 } },
        { "a width of 0 counts as 1 full screen", { 0, 2 }, true, { 768, 2 * 768 + 50 } },
        { "a width of 0 counts as 1", { 0, 200 }, false, { 1, 250 } },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RootRichViews::renderViewSize(c.output, c.fullScreen), c.laidOut);
    }

    // The case that is not full screen is rendered for real: an output of 300 x 200 laid out in a
    // view of 300 x 250.
    const Case &c = kCases[1];
    // Shared between the poster and the render: the same object travels as the image's receiver,
    // and its lock is what tells the poster that the answer has come.
    auto handoff = std::make_shared<RichRenderHandoff>();
    QVariantMap info = note();
    info.insert("html", "<p style='font-size:40px;color:#000'>note</p>");
    info.insert("outputSize", c.output);
    info.insert("fullScreen", c.fullScreen);
    info.insert("lock", QVariant::fromValue(handoff->lock()));
    info.insert("retImageDic", QVariant::fromValue(handoff));
    post("RenderRichView", info);
    ui::View *front = root->view()->subviews().first().get();
    EXPECT_EQ(front->frame(), QRectF(QPointF(0, 0), c.laidOut)) << "at index 0, behind everything";
    // Goes from the view back to its controller; the cast gives null if the view at the back
    // belongs to something else.
    auto *controller = dynamic_cast<RichViewController *>(front->viewController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->startInfo().value("outputSize").toSizeF(), c.output) << "handed over unchanged";
    // The page's HTML must name 300 x 200, the asked output, and not the view's 300 x 250, or the
    // picture would include the 50 that the tool bar takes.
    EXPECT_TRUE(controller->startInfo().value("html").toString().contains(
        QStringLiteral("width=%1, height=%2").arg(int(c.output.width())).arg(int(c.output.height()))))
        << "the page is built at the web view's size, the view less its tool bar";
    EXPECT_EQ(root->richViews().viewer(), nullptr) << "a render is never the viewer";
    ASSERT_NE(root->progressDisplay()->HUD(), nullptr) << "a wait display while it renders";

    // The render needs real time, unlike the slides on the manual clock, so this waits for the
    // lock for up to a minute.
    ASSERT_TRUE(vltest::waitUntil([&] { return handoff->lock()->isSignalled(); }, 60000));
    EXPECT_EQ(root->progressDisplay()->HUD(), nullptr) << "and none once the render answered";
    const QImage picture = handoff->waitAndTake(0);
    ASSERT_FALSE(picture.isNull()) << "the poster gets the page's picture";
    EXPECT_EQ(picture.size(), QSize(300, 200)) << "the output size at the screen scale (1 here)";
    // The view may have been destroyed by now, so the old pointer is only compared and never
    // followed.
    for (const auto &v : root->view()->subviews())
        EXPECT_NE(v.get(), front) << "the render view is gone once answered";
}

// Neither a lock nor a receiver for the picture is passed, so nobody waits for the answer, and the
// clean-up must not depend on there being one.
TEST_F(RootRichViewsTest, ARenderWithoutALockStillLeavesNothingBehind)
{
    // Taken before the post, because the render view adds one to the count and the wait below ends
    // when that one is gone again.
    const qsizetype before = root->view()->subviews().size();
    QVariantMap info = note();
    info.insert("outputSize", QSizeF(100, 100));
    post("RenderRichView", info);
    EXPECT_TRUE(vltest::waitUntil([&] { return root->view()->subviews().size() == before; }, 60000));
    EXPECT_EQ(root->progressDisplay()->HUD(), nullptr) << "no wait display is left either";
}

TEST_F(RootRichViewsTest, TwoOpensLeaveOneViewerTheSecondAndTheFirstSlidesOut)
{
    post("OpenRichView", note());
    auto first = root->richViews().viewer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->view()->superview(), root->view());
    EXPECT_EQ(first->view()->frame(), root->view()->bounds()) << "slides up to cover the root view";
    // Ends the first viewer's slide in, so that the second request meets a viewer at rest.
    animate(RootRichViews::kSlideDuration);

    post("OpenRichView", note());
    auto second = root->richViews().viewer();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->view()->superview(), root->view()) << "the first is still sliding out";
    // The frame is already that of the slide's end, one root height of 800 lower, while the view
    // stays in the hierarchy until the clock passes the end.
    EXPECT_EQ(first->view()->frame(), root->view()->bounds().translated(0, 800));
    // A little more than the duration, so the first slide's completion has run. It must take away
    // its own view and leave the newer viewer in place.
    animate(RootRichViews::kSlideDuration + 0.01);
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(root->richViews().viewer(), second) << "the viewer opened meanwhile stays";
    EXPECT_EQ(viewersIn(root->view()), 1);
    EXPECT_FALSE(second->startInfo().contains("lock")) << "a viewer is no render";
    EXPECT_TRUE(second->startInfo().value("html").toString().contains("<p>note</p>"));

    post("CloseRichView");
    // Stops 0.05 s short of the end; the following 0.1 s goes 0.05 s past it, so the viewer is
    // cleared between these two points.
    animate(RootRichViews::kSlideDuration - 0.05);
    EXPECT_EQ(root->richViews().viewer(), second) << "cleared only when the slide ended";
    animate(0.1);
    EXPECT_EQ(root->richViews().viewer(), nullptr);
    EXPECT_EQ(second->view()->superview(), nullptr);
    post("CloseRichView"); // nothing open: nothing happens
    EXPECT_EQ(root->richViews().viewer(), nullptr);
}

TEST_F(RootRichViewsTest, NoViewerOpensOverTheBrowser)
{
    root->browserOverlay().open({});
    post("OpenRichView", note());
    // The request is dropped and not kept for later: another post is needed below to get a viewer.
    EXPECT_EQ(root->richViews().viewer(), nullptr);

    root->browserOverlay().browser()->view()->removeFromSuperview(); // a browser off screen does not count
    post("OpenRichView", note());
    EXPECT_NE(root->richViews().viewer(), nullptr);
}

} // namespace

// The part on its own: a plain controller in a window stands for the root, and the browser
// covers it when the test says so.
TEST(RootRichViewsOnItsOwn, AViewerSlidesUpOverTheWholeRootAndNeverOverTheBrowser)
{
    struct Case
    {
        bool browser;
        const char *why;
    };
    const Case cases[] = {
        { false, "nothing covers the root: the viewer fills it" },
        { true, "the browser covers the root: no viewer" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::AnimationClock::shared().setManual(true);
        // Both cases start from time 100, so the times below can be written out from there without
        // regard to the case before.
        ui::AnimationClock::shared().setTime(100);
        rootstandin::Panes panes;
        rootstandin::Overlays overlays;
        overlays.browser = c.browser;
        auto window = std::make_shared<ui::Window>(QRectF(0, 0, 900, 600));
        window->setRootViewController(panes.root);
        panes.root->view()->setFrame(window->bounds());
        RootRichViews views(panes, overlays);
        views.open({ { "html", "<p>note</p>" } });
        if (c.browser) {
            EXPECT_FALSE(views.viewer());
            EXPECT_FALSE(views.viewerOnScreen());
            // Nothing was opened, so there is no slide to follow and the rest of the loop does not
            // apply.
            continue;
        }
        ASSERT_TRUE(views.viewer());
        ui::AnimationClock::shared().advanceTo(100 + RootRichViews::kSlideDuration + 0.1);
        window->layoutIfNeeded();
        EXPECT_EQ(views.viewer()->view()->frame(), QRectF(0, 0, 900, 600));
        EXPECT_TRUE(views.viewerOnScreen());
        views.close();
        // The close began at 100 + d + 0.1, with d the slide's duration, so this is d + 0.1 after
        // it and the slide out has ended.
        ui::AnimationClock::shared().advanceTo(100 + 2 * RootRichViews::kSlideDuration + 0.2);
        window->layoutIfNeeded();
        EXPECT_FALSE(views.viewer()) << "forgotten once it slid out";
    }
}
