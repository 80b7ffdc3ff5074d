// A dismissal with nothing presented still runs its completion, once, as the caller goes on in it.
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(PresentationDismissal, DismissingWithNothingPresentedCompletesOnce)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    for (const bool animated : { false, true }) {
        int done = 0;
        root->dismissViewController(animated, [&] { ++done; });
        EXPECT_EQ(done, 1);
    }
}
