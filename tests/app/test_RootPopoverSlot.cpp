// The root's one popover: what shows after a second opening, an outside click, a dismissal and a
// hide, and which delegate still hears the popover afterwards.
#include "app/RootPopoverSlot.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using Animation = RootPopoverSlot::Animation;

// A delegate that forgets what it is told was dismissed, as the root's dialogs do.
class Forgetting : public CvUIPopoverControllerDelegate
{
public:
    // Holds the slot by reference, so the slot has to outlive the delegate.
    explicit Forgetting(RootPopoverSlot &slot)
        : m_slot(slot)
    {
    }
    // Runs inside the popover's own dismissal. Forgetting it here can take away the slot's hold on
    // a popover that is still executing, which is why the slot has to put off the release until
    // this call has returned.
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override
    {
        ++dismissed;
        m_slot.forgetDismissed(popover);
    }
    int dismissed = 0;

private:
    RootPopoverSlot &m_slot;
};

// A 1200 x 800 window with a root controller and an empty slot, on a clock that moves only when
// the test advances it.
struct Stage
{
    Stage()
    {
        // With the shared clock in manual mode an animation stands still between calls, so a test
        // can look at the state right after an action.
        ui::AnimationClock::shared().setManual(true);
        window->setRootViewController(root);
        root->view()->setFrame(window->bounds());
    }
    // Presents a popover with 200 x 100 content from a small square in the top left corner. The
    // delegate is set before presenting and is a plain pointer, so it must live as long as it is
    // hooked. The caller shares ownership and can still ask the popover after the slot let go.
    std::shared_ptr<CvUIPopoverController> open(CvUIPopoverControllerDelegate *delegate = nullptr)
    {
        auto content = std::make_shared<ui::ViewController>();
        content->setPreferredContentSize({ 200, 100 });
        auto popover = std::make_shared<CvUIPopoverController>(content, CvUIPopoverController::Mode::System);
        popover->setDelegate(delegate);
        slot.present(popover, QRectF(10, 10, 20, 20), root->view(), ui::PopoverArrowDirectionAny);
        return popover;
    }
    // Moves the clock 1 s on first, so that a running opening animation has time to end, then taps
    // for 0.05 s and moves on to 1 s after the touch began.
    void tapOutside()
    {
        const double t = ui::AnimationClock::shared().now() + 1;
        ui::AnimationClock::shared().advanceTo(t);
        // Inside the window but far from the square at (10, 10) and the 200 x 100 content beside
        // it, so the touch counts as outside.
        const QPointF p(1100, 700);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 1);
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    // Declared last and so destroyed first, while the window and the root its popover is shown in
    // still exist.
    RootPopoverSlot slot;
};

TEST(RootPopoverSlot, ASecondOpeningReplacesTheFirstOnScreen)
{
    Stage s;
    // Keeping the first popover here lets the test ask for its visibility after the slot has
    // replaced it.
    const auto first = s.open();
    ASSERT_TRUE(first->isPopoverVisible());
    const auto second = s.open();
    EXPECT_FALSE(first->isPopoverVisible()) << "never two popovers at once";
    EXPECT_TRUE(second->isPopoverVisible());
    EXPECT_EQ(s.slot.current(), second);
}

TEST(RootPopoverSlot, AnOutsideClickClosesItAndTheDelegateForgetsIt)
{
    Stage s;
    Forgetting delegate(s.slot);
    // Only a weak pointer is kept: the shared one returned by open() dies at the end of this
    // statement, so from here on expiry shows when the last other owner lets go.
    std::weak_ptr<CvUIPopoverController> weak = s.open(&delegate);
    s.tapOutside();
    EXPECT_EQ(delegate.dismissed, 1);
    EXPECT_TRUE(s.slot.isEmpty()) << "the slot is free for the next opening at once";
    // No event has been processed since the tap, so the release that was put off cannot have
    // happened yet. The two calls below run the posted work, and then the popover must be gone.
    ASSERT_FALSE(weak.expired()) << "still alive while its own callback may run";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(weak.expired()) << "released once the callback returned";
}

TEST(RootPopoverSlot, DismissClosesForgetsAndSilencesIt)
{
    struct Case
    {
        Animation animation;
        const char *why;
    };
    const Case cases[] = {
        { Animation::None, "the dialogs' dismissal" },
        { Animation::Animated, "Escape's dismissal" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        Forgetting delegate(s.slot);
        // Held by the test so that its delegate can still be read after the slot has dropped it.
        const auto popover = s.open(&delegate);
        s.slot.dismiss(c.animation);
        // The clock is not advanced after dismiss(), so the animated case too must count as closed
        // at once, with the slot empty and the delegate unhooked.
        EXPECT_FALSE(popover->isPopoverVisible());
        EXPECT_TRUE(s.slot.isEmpty());
        EXPECT_EQ(popover->delegate(), nullptr) << "a part that goes later is never called through it";
        s.slot.dismiss(c.animation); // an empty slot: nothing happens
        EXPECT_TRUE(s.slot.isEmpty());
    }
}

TEST(RootPopoverSlot, HideClosesButKeepsHoldingIt)
{
    Stage s;
    const auto popover = s.open();
    // Unlike dismiss(), this closes the popover but leaves the slot's hold on it in place.
    s.slot.hide(Animation::Animated);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(s.slot.current(), popover) << "the guide menu's close button leaves it in the slot";
}

TEST(RootPopoverSlot, AGoingDelegateIsUnhookedOnlyFromItsOwnPopover)
{
    Stage s;
    Forgetting mine(s.slot), other(s.slot);
    const auto popover = s.open(&mine);
    // The popover's delegate is mine, so a request naming another delegate must change nothing;
    // only a matching pointer is cleared.
    s.slot.forgetDelegate(&other);
    EXPECT_EQ(popover->delegate(), &mine) << "another part's going leaves it alone";
    s.slot.forgetDelegate(&mine);
    EXPECT_EQ(popover->delegate(), nullptr);
    // The popover is still on screen here, so a delegate that was still hooked would be told of
    // this dismissal.
    s.tapOutside();
    EXPECT_EQ(mine.dismissed, 0) << "the gone delegate hears nothing";
}

} // namespace
