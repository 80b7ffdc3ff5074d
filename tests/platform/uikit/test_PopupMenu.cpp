// The command popup menu: choosing, refusing disabled items, closing from outside, and delayed
// calls held back while it is open unless the menu is modal to nothing.
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace ui;

// Drives a command menu by taps in a window and by direct calls, and checks what its handlers and
// the delayed calls waiting behind it get to see. A tap on an enabled row closes the menu, reports
// the row's index and runs its action, while a tap outside reports -1. The clock is set by hand,
// so a delayed call falls due only when the test advances time, and it runs when events are
// processed. The clock is shared by the whole process, so a row that sets it gives it back at its
// end. The last test needs no window and maps points to rows.
TEST(PopupMenu, ChoosingAndClosing)
{
    struct Case
    {
        const char *why;
        int item; // item to tap, -1: tap outside
        // The tapped item's index, -1 for a close without a choice, or -2 when the handler is not
        // called at all.
        int closedWith; // what the close handler hears
        QString ran;
    };
    // Separators count in the numbering: Copy is 0, Paste 1, the separator 2 and Delete 3.
    const Case cases[] = {
        { "an enabled item runs its action after the menu closed", 0, 0, "copy" },
        { "a disabled item keeps the menu open", 1, -2, "" },
        { "a tap outside closes without a choice", -1, -1, "" },
        { "an item's row lies below the separator's shorter one", 3, 3, "delete" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        QString ran;
        bool openWhenRun = false;
        auto menu = std::make_shared<PopupMenu>(QList<PopupMenu::Item> {
            { "Copy",
                [&] {
                    ran = "copy";
                    // Read inside the action, since only there can the order be seen: the overlay
                    // must already be gone when the action starts.
                    openWhenRun = ModalOverlay::openCount() > 0;
                } },
            { "Paste", [&] { ran = "paste"; }, false },
            PopupMenu::Item::separatorItem(),
            { "Delete", [&] { ran = "delete"; } },
        });
        // Starts at a value the menu does not report in these cases, so an unchanged -2 proves the
        // handler stayed silent.
        int closedWith = -2;
        menu->setDidCloseHandler([&](int i) { closedWith = i; });
        int delayed = 0;
        fnd::DelayedCalls::after(10, [&] { ++delayed; });
        ASSERT_TRUE(menu->showAtPoint({ 100, 100 }, window.get()));
        // Goes well past the delay of 10, so only the hold can explain a call that has not run.
        fnd::Clock::advance(50);
        QCoreApplication::processEvents();
        EXPECT_EQ(delayed, 0) << "held back while the menu is open";

        // An item's rectangle is in the menu's coordinates, and touches are sent in window
        // coordinates.
        const QPointF p = c.item >= 0 ? menu->convertPointTo(menu->itemRect(c.item).center(), nullptr)
                                      : QPointF(700, 500);
        const int id = window->beginTouch(p, 1);
        window->endTouch(id, p, 1.05);
        EXPECT_EQ(closedWith, c.closedWith);
        EXPECT_EQ(ran, c.ran);
        EXPECT_FALSE(openWhenRun) << "the action runs with the menu gone";
        EXPECT_EQ(menu->isMenuVisible(), c.closedWith == -2);
        // Closes the menu that the disabled item left open; the held call below depends on that.
        menu->closeWithItemIndex(-1);
        // Time is not advanced again: the call was already overdue and needs only the hold lifted
        // and the events processed.
        QCoreApplication::processEvents();
        EXPECT_EQ(delayed, 1);
        fnd::Clock::setSystem();
    }
}

TEST(PopupMenu, AMenuModalToNothingLetsDelayedCallsRunUnderIt)
{
    struct Case
    {
        const char *why;
        ModalOverlay::DelayedCallPolicy policy;
        // How many of the one delayed call have run before the menu closes: 0 when held, 1 when
        // let through.
        int whileOpen;
    };
    const Case cases[] = {
        { "by default they wait for the menu to close", ModalOverlay::DelayedCallPolicy::Hold, 0 },
        { "a menu modal to nothing lets them run", ModalOverlay::DelayedCallPolicy::KeepRunning, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        auto menu = std::make_shared<PopupMenu>(QList<PopupMenu::Item> { { "Copy", [] {} } });
        // Set before showing, so the policy is in place when the menu opens.
        menu->setDelayedCallPolicy(c.policy);
        int delayed = 0;
        fnd::DelayedCalls::after(10, [&] { ++delayed; });
        ASSERT_TRUE(menu->showAtPoint({ 100, 100 }, window.get()));
        fnd::Clock::advance(50);
        QCoreApplication::processEvents();
        EXPECT_EQ(delayed, c.whileOpen);
        EXPECT_TRUE(menu->isMenuVisible());
        menu->closeWithItemIndex(-1);
        QCoreApplication::processEvents();
        // Under one policy the call ran before closing, under the other it runs now; neither may
        // lose it or run it twice.
        EXPECT_EQ(delayed, 1) << "run once, whatever the policy";
        EXPECT_FALSE(fnd::DelayedCalls::isSuspended()) << "closing leaves no hold behind";
        fnd::Clock::setSystem();
    }
}

TEST(PopupMenu, ItemsUnderPoints)
{
    PopupMenu menu({ { "A", {} }, PopupMenu::Item::separatorItem(), { "B", {} } });
    // The menu is not shown, so it gets its size here; hit testing works from that frame alone.
    menu.setFrame(QRectF(QPointF(0, 0), menu.menuSize()));
    struct Case
    {
        const char *why;
        QPointF p;
        int index;
    };
    // The rows start 4 points below the top. The separator is shorter than a row but still takes
    // an index, so the row after it is 2, not 1.
    const Case cases[] = {
        { "the first row", { 10, 4 + 5 }, 0 },
        { "the separator is no item", { 10, 4 + PopupMenu::kRowHeight + 2 }, -1 },
        { "the row after the separator", { 10, 4 + PopupMenu::kRowHeight + PopupMenu::kSeparatorHeight + 5 },
            2 },
        { "left of the menu", { -1, 10 }, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(menu.itemIndexAtPoint(c.p), c.index);
    }
}
