// The popover wrapper's mode rule, dialog rule, sizes and delegate, and the pane switch button's
// drawing.
#include "base/InterfaceTheme.h"
#include "base/views/CvPaneSwichButton.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using Mode = CvUIPopoverController::Mode;

// A window 800 points high with a root controller filling it. The default width of 1200 lies in
// the system mode range, and a test passes a smaller one to get package mode.
struct Stage
{
    explicit Stage(qreal width = 1200)
        : window(std::make_shared<ui::Window>(QRectF(0, 0, width, 800)))
        , root(std::make_shared<ui::ViewController>())
    {
        ui::AnimationClock::shared().setManual(true);
        window->setRootViewController(root);
        root->view()->setFrame(window->bounds());
    }
    // Taps at a window point with the clock driven by hand: it steps one second ahead, presses for
    // 0.05 seconds, then runs on to a second after the press so that the effects of the tap can
    // settle.
    void tap(const QPointF &p)
    {
        const double t = ui::AnimationClock::shared().now() + 1;
        ui::AnimationClock::shared().advanceTo(t);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 1);
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

// Without an argument the size is a default QSizeF, which is invalid (-1 by -1), so the content
// states no preference.
std::shared_ptr<ui::ViewController> content(const QSizeF &preferred = {})
{
    auto c = std::make_shared<ui::ViewController>();
    c->setPreferredContentSize(preferred);
    return c;
}

TEST(PopoverWrapper, PackageModeBelow640PointsOfRootWidthSystemModeAbove)
{
    struct Case
    {
        // Empty stands for having no root view whose width could be measured.
        std::optional<qreal> width;
        Mode mode;
        const char *why;
    };
    const Case cases[] = {
        { 639.5, Mode::Package, "narrow root" },
        { 640, Mode::System, "from 640 points on" },
        { 1200, Mode::System, "wide root" },
        { std::nullopt, Mode::Package, "no root to measure" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CvUIPopoverController::modeForRootWidth(c.width), c.mode);
    }
    // The same rule seen from outside: a wrapper built without a mode takes it from the root width
    // of the key window. A width of 500 gives package mode and 1000 gives system mode.
    for (qreal width : { 500.0, 1000.0 }) {
        Stage stage(width);
        ui::Application::shared().setKeyWindow(stage.window.get());
        CvUIPopoverController popover(content({ 200, 100 }));
        EXPECT_EQ(popover.mode(), width < 640 ? Mode::Package : Mode::System);
        // The application was given a raw pointer to this window, so it is cleared before the
        // stage is destroyed at the end of the pass.
        ui::Application::shared().setKeyWindow(nullptr);
    }
}

TEST(PopoverWrapper, OnlyPackageModeHonoursTheDialogPreference)
{
    struct Case
    {
        Mode mode;
        bool preferDialog;
        bool centred;
        const char *why;
    };
    const Case cases[] = {
        { Mode::Package, true, true, "package mode shows a dialog" },
        { Mode::Package, false, false, "package mode points at the anchor by default" },
        { Mode::System, true, false, "system mode ignores the preference" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The stage is 1200 points wide, yet a mode passed to the constructor applies regardless
        // of that width, so both modes can be tried on it.
        Stage stage;
        CvUIPopoverController popover(content({ 200, 100 }), c.mode);
        popover.setPreferDialogPresent(c.preferDialog);
        popover.presentPopoverFromRect(
            QRectF(10, 10, 20, 20), stage.root->view(), ui::PopoverArrowDirectionAny, false);
        ASSERT_TRUE(popover.isPopoverVisible());
        const QRectF frame = popover.popover()->frame();
        // The centre of the 1200 x 800 stage is (600, 400). The anchor is near the top left
        // corner, so a 200 x 100 bubble pointing at it cannot be centred by accident.
        EXPECT_EQ(qAbs(frame.center().x() - 600) < 1 && qAbs(frame.center().y() - 400) < 1, c.centred);
        popover.dismissPopoverAnimated(false);
    }
}

TEST(PopoverWrapper, PreferredSizeReachesThePopoverAlsoForContentWithoutOne)
{
    CvUIPopoverController controller(content(), Mode::Package);
    controller.setPopoverPreferContentSize({ 320, 240 });
    EXPECT_EQ(controller.contentViewController()->preferredContentSize(), QSizeF(320, 240));
    EXPECT_EQ(controller.popoverContentSize(), QSizeF(320, 240));

    // The view's own 50 x 50 frame differs from the size set next, so the answers below cannot
    // have come from the frame.
    CvUIPopoverController plain(std::make_shared<ui::View>(QRectF(0, 0, 50, 50)), Mode::Package);
    plain.setPopoverPreferContentSize({ 300, 200 });
    EXPECT_EQ(plain.popoverContentSize(), QSizeF(300, 200)) << "content without a preferred size";
    EXPECT_EQ(plain.popoverPreferContentSize(), QSizeF(300, 200)) << "answered by the popover";
}

TEST(PopoverWrapper, AShownPopoverTakesItsContentsNewPreferredSize)
{
    for (const Mode mode : { Mode::Package, Mode::System }) {
        SCOPED_TRACE(mode == Mode::Package ? "package mode" : "system mode");
        Stage stage;
        const auto list = content({ 300, 104 });
        // Held by pointer so that the wrapper can be destroyed halfway through the pass while the
        // list lives on.
        auto popover = std::make_unique<CvUIPopoverController>(list, mode);
        popover->presentPopoverFromRect(
            QRectF(100, 100, 20, 20), stage.root->view(), ui::PopoverArrowDirectionAny, false);
        ASSERT_TRUE(popover->isPopoverVisible());
        EXPECT_EQ(list->view()->frame().size(), QSizeF(300, 104));
        // A list that grew by a row while it shows: the bubble and the list follow.
        list->setPreferredContentSize({ 300, 148 });
        // The bubble's placement and the list's own view are checked separately, since either
        // could keep the old height of 104.
        EXPECT_EQ(popover->popover()->placement().contentFrame.size(), QSizeF(300, 148));
        EXPECT_EQ(list->view()->frame().size(), QSizeF(300, 148));
        // Once it is gone the list's sizes reach no popover; the next one opens at the last size.
        popover->dismissPopoverAnimated(false);
        list->setPreferredContentSize({ 300, 192 });
        // Still 148, the last height set while the popover was showing; the 192 set after
        // dismissal must not reach it.
        EXPECT_EQ(popover->popover()->placement().contentFrame.size(), QSizeF(300, 148));
        popover.reset();
        // Runs with the first wrapper already destroyed, so the change must not call back into it.
        // The next wrapper has to pick up 236, although no popover was there when it was set.
        list->setPreferredContentSize({ 300, 236 });
        CvUIPopoverController again(list, mode);
        again.presentPopoverFromRect(
            QRectF(100, 100, 20, 20), stage.root->view(), ui::PopoverArrowDirectionAny, false);
        EXPECT_EQ(list->view()->frame().size(), QSizeF(300, 236));
        again.dismissPopoverAnimated(false);
    }
}

// Counts presentations and dismissals, and replies to the dismissal question with whatever answer
// holds. An empty answer plays the part of a delegate that does not implement the message.
class Delegate : public CvUIPopoverControllerDelegate
{
public:
    std::optional<bool> popoverControllerShouldDismissPopover(CvUIPopoverController &) override
    {
        return answer;
    }
    void popoverControllerDidDismissPopover(CvUIPopoverController &) override { ++dismissed; }
    void popoverControllerDidPresentPopover(CvUIPopoverController &) override { ++presented; }
    std::optional<bool> answer;
    int dismissed = 0, presented = 0;
};

TEST(PopoverWrapper, AnOutsideClickAsksTheDelegateAndClosesWhenItDoesNotAnswer)
{
    struct Case
    {
        bool hasDelegate;
        std::optional<bool> answer;
        bool closes;
        const char *why;
    };
    const Case cases[] = {
        { false, std::nullopt, true, "no delegate at all" },
        { true, std::nullopt, true, "a delegate implementing none of the messages" },
        { true, false, false, "a delegate that refuses" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage stage;
        Delegate delegate;
        delegate.answer = c.answer;
        CvUIPopoverController popover(content({ 200, 100 }), Mode::System);
        if (c.hasDelegate)
            popover.setDelegate(&delegate);
        popover.presentPopoverFromRect(
            QRectF(10, 10, 20, 20), stage.root->view(), ui::PopoverArrowDirectionAny, false);
        // Presenting without animation reports to the delegate before the call returns, so the
        // count can be read straight away.
        EXPECT_EQ(delegate.presented, c.hasDelegate ? 1 : 0);
        // Far from the bubble, which is anchored near the top left, and still inside the 1200 x
        // 800 window.
        stage.tap(QPointF(1100, 700));
        EXPECT_EQ(popover.isPopoverVisible(), !c.closes);
        // A dismissal is reported once if a delegate is attached and the popover did close; a
        // refused click reports nothing.
        EXPECT_EQ(delegate.dismissed, c.hasDelegate && c.closes ? 1 : 0);
        // The refusing case is still open here, so it is closed in code before the stage goes
        // away.
        popover.dismissPopoverAnimated(false);
    }
}

TEST(PaneSwitchButton, ThirtyPointsWideHasItsRoundedCornersAtXPointThree)
{
    CvPaneSwichButton button(QRectF(0, 0, 30, 60));
    constexpr qreal kScale = 10; // 0.3 pt is 3 px
    // At scale 10 the 30 x 60 point button becomes a 300 x 600 image, and the pixel coordinates
    // below are tenths of a point.
    const QImage closed = ui::ViewRenderer().renderToImage(button, kScale);
    const QColor margin = QColor::fromRgbF(InterfaceTheme::defaultMarginColor().red,
        InterfaceTheme::defaultMarginColor().green, InterfaceTheme::defaultMarginColor().blue);
    // Tells whether a pixel shows the button's body: nearly opaque, with red and green within 8
    // levels of the margin colour. Blue is not compared.
    auto filled = [&](const QImage &img, int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return c.alpha() > 200 && qAbs(c.red() - margin.red()) < 8 && qAbs(c.green() - margin.green()) < 8;
    };
    const int midY = 15 * int(kScale); // clear of the chevron, which sits in the middle
    // Pixel 1 is at 0.1 points, before the body's edge at 0.3, and pixel 5 is at 0.5 points, just
    // past it.
    EXPECT_FALSE(filled(closed, 1, midY)) << "left of x 0.3 stays clear";
    EXPECT_TRUE(filled(closed, 5, midY)) << "the body starts at x 0.3";
    EXPECT_FALSE(filled(closed, 4, 1)) << "the top-left corner is rounded";
    EXPECT_FALSE(filled(closed, 4, closed.height() - 2)) << "the bottom-left corner is rounded";
    EXPECT_TRUE(filled(closed, closed.width() - 2, 1)) << "the right side runs square into the pane";

    // The chevron points left when closed and right when open: its tip column differs.
    const int tipClosed = int((30 - 12) * kScale), tipOpen = int((30 - 6) * kScale);
    // The chevron is at half the height, row 300. Its tip is expected in column 180 when closed
    // and in column 240 when open.
    const int chevronY = 30 * int(kScale);
    EXPECT_FALSE(filled(closed, tipClosed, chevronY));
    button.setSwitchOpen(true);
    // The first image is a snapshot from before the switch, so the open state needs a rendering of
    // its own.
    const QImage open = ui::ViewRenderer().renderToImage(button, kScale);
    EXPECT_FALSE(filled(open, tipOpen, chevronY));
    EXPECT_TRUE(filled(open, tipClosed, chevronY)) << "the left point is body again once open";
}

} // namespace

namespace {

TEST(PopoverWrapper, PassthroughViewsKeepTheirTouchesWhileItIsOpen)
{
    Stage stage;
    // Covers x 1000 to 1100 and y 650 to 750, so (1050, 700) is inside it and (900, 700) is
    // outside. Both are well away from the bubble.
    auto button = std::make_shared<ui::View>(QRectF(1000, 650, 100, 100));
    stage.root->view()->addSubview(button);
    CvUIPopoverController popover(content({ 200, 100 }), CvUIPopoverController::Mode::System);
    popover.setPassthroughViews({ button });
    popover.presentPopoverFromRect(
        QRectF(10, 10, 20, 20), stage.root->view(), ui::PopoverArrowDirectionAny, false);
    // The open popover covers the window to catch outside clicks, yet the hit test must still
    // return the button itself.
    EXPECT_EQ(stage.window->hitTest(QPointF(1050, 700), nullptr), button.get()) << "through the cover";
    stage.tap(QPointF(1050, 700));
    EXPECT_TRUE(popover.isPopoverVisible()) << "a tap on a passthrough view does not dismiss";
    // Off the button, the same kind of tap closes the popover, which shows that the exception
    // covers the listed view and not the whole window.
    stage.tap(QPointF(900, 700));
    EXPECT_FALSE(popover.isPopoverVisible());
}

} // namespace
