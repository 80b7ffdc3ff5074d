// The holder of a paint pad: once it has appeared, the pad's view lies in the window over the
// holder's place, turned as the root's view is; before it disappears the view leaves the window.
#include "drawing/PaintHolderController.h"
#include "drawing/PaintPadViewController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Window.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(PaintHolderTest, ThePadLiesInTheWindowOverTheHolderWhileItShows)
{
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    root->view()->setFrame(window->bounds());
    ui::Application::shared().setKeyWindow(window.get());

    auto pad = std::make_shared<PaintPadViewController>();
    PaintHolderController holder(pad);
    EXPECT_EQ(holder.contentController(), pad);
    auto place = std::make_shared<ui::View>(QRectF(100, 50, 800, 400));
    root->view()->addSubview(place);
    holder.view()->setFrame(QRectF(16, 20, 768, 294));
    place->addSubview(holder.sharedView());

    holder.viewDidAppear(false);
    EXPECT_EQ(pad->view()->superview(), window.get()) << "straight in the window, above every pane";
    EXPECT_EQ(pad->view()->frame(), QRectF(116, 70, 768, 294));
    EXPECT_EQ(pad->view()->transform(), root->view()->transform());

    holder.viewWillDisappear(false);
    EXPECT_EQ(pad->view()->superview(), nullptr);
    ui::Application::shared().setKeyWindow(nullptr);
}

} // namespace
