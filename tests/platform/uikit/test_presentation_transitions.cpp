// Modal transitions over their duration on the animation clock: cover vertical slides the
// presented view up from the bottom (and down again) while the cover fades; cross dissolve only
// fades. Completions run once, also for a dismissal with nothing presented, as the caller goes on
// in it.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

// Presents and dismisses a controller in both transition styles and samples the layers halfway and
// just after the end of each direction. The checks read presentation values against the view's
// resting position, while counters show that a completion runs only when its transition is over,
// and once. The times are fractions of the palette's duration, so they follow it if it changes.
TEST(PresentationTransitions, CoverVerticalSlidesAndCrossDissolveFades)
{
    struct Case
    {
        const char *why;
        ModalTransitionStyle style;
        bool slides;
    } cases[] = {
        { "cover vertical comes up from the bottom", ModalTransitionStyle::CoverVertical, true },
        { "cross dissolve fades in place", ModalTransitionStyle::CrossDissolve, false },
    };
    const double duration = Palette::current().transitionDuration;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        AnimationClock::shared().setManual(true);
        // Set back for each case, because all times below are counted from the presentation at 0.
        AnimationClock::shared().setTime(0);
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        auto root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        auto sheet = std::make_shared<ViewController>();
        sheet->setModalTransitionStyle(c.style);
        int presented = 0, dismissed = 0;
        root->presentViewController(sheet, true, [&] { ++presented; });
        const Layer *view = sheet->view()->layer();
        // The cover is the superview the sheet's view gets by being presented, so it can't be
        // looked up earlier.
        const Layer *cover = sheet->view()->superview()->layer();
        // The model position is already the final one while the transition runs; only the
        // presented position travels.
        const QPointF rest = view->position();

        AnimationClock::shared().advanceTo(duration / 2);
        EXPECT_EQ(presented, 0);
        // A wide band rather than 0.5, so the check does not depend on the timing curve.
        EXPECT_GT(cover->presentationOpacity(), 0.1);
        EXPECT_LT(cover->presentationOpacity(), 0.9);
        if (c.slides) {
            EXPECT_GT(view->presentationPosition().y(), rest.y() + 50) << "still below its place";
            // The window is 600 high, so the view must have left its starting place below the
            // bottom edge.
            EXPECT_LT(view->presentationPosition().y(), rest.y() + 600);
        } else {
            EXPECT_EQ(view->presentationPosition(), rest);
        }
        AnimationClock::shared().advanceTo(duration + 0.01);
        EXPECT_EQ(presented, 1);
        EXPECT_EQ(view->presentationPosition(), rest);
        EXPECT_EQ(cover->presentationOpacity(), 1);

        root->dismissViewController(true, [&] { ++dismissed; });
        // The dismissal began at duration + 0.01, so this is its middle. With a duration of 0.4 it
        // starts at 0.41, is halfway at 0.61 and ends at 0.81; the last step goes to 0.82.
        AnimationClock::shared().advanceTo(duration * 1.5 + 0.01);
        EXPECT_EQ(dismissed, 0);
        if (c.slides)
            EXPECT_GT(view->presentationPosition().y(), rest.y() + 50) << "on its way down";
        else
            EXPECT_EQ(view->presentationPosition(), rest);
        AnimationClock::shared().advanceTo(duration * 2 + 0.02);
        EXPECT_EQ(dismissed, 1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // The dismissal must not run the presentation's completion again.
        EXPECT_EQ(presented, 1);
    }
}

TEST(PresentationTransitions, DismissingWithNothingPresentedCompletesOnce)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    for (const bool animated : { false, true }) {
        int done = 0;
        // No clock is moved between this call and the check, so the completion has to run before
        // the call returns, even when an animation is asked for.
        root->dismissViewController(animated, [&] { ++done; });
        EXPECT_EQ(done, 1);
    }
}
