// Alerts never block, hold delayed calls back while open and report the chosen button.
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Taps the middle of a view through the window, as a mouse click would.
void tapView(Window &w, View *v, double &time)
{
    // A null target gives the point in window coordinates, the ones the touch calls are fed with,
    // so the tap hits the view wherever layout has put it.
    const QPointF p = v->convertPointTo(v->bounds().center(), nullptr);
    time += 0.1;
    const int id = w.beginTouch(p, time);
    time += 0.05;
    w.endTouch(id, p, time);
}

// Declared first in a test, so it is destroyed last: the window is gone before system time comes
// back.
struct ManualClocks
{
    ManualClocks()
    {
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        AnimationClock::shared().setManual(true);
    }
    ~ManualClocks() { fnd::Clock::setSystem(); }
};

} // namespace

TEST(AlertController, DelayedCallArmedBeforeTheAlertWaitsUntilItCloses)
{
    struct Case
    {
        const char *why;
        int button; // which button closes it
    };
    const Case cases[] = { { "closed with the first button", 0 }, { "closed with the second button", 1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ManualClocks clocks;
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        int fired = 0;
        fnd::DelayedCalls::after(100, [&] { ++fired; });

        auto alert = AlertController::alertControllerWithTitle("Title", "Message");
        // Starts at a value that is neither a button index nor the -1 used for closing without a
        // button, so a handler that did not run cannot pass for either.
        int tapped = -2;
        alert->addAction({ "Cancel", AlertController::ActionStyle::Cancel, {} });
        alert->addAction({ "OK", AlertController::ActionStyle::Default, {} });
        alert->setTapHandler([&](int index) { tapped = index; });
        ASSERT_TRUE(alert->showInWindow(window.get()));
        Button *button = alert->buttonAtIndex(c.button);
        // The weak pointer adds no owner, so after the reset below the alert lives by its own
        // reference. The button pointer is fetched first because there is no alert pointer to ask
        // afterwards.
        std::weak_ptr<AlertController> weak = alert;
        alert.reset(); // the shown alert keeps itself alive

        // The event pass gives a due call its chance to run, so a count of zero afterwards shows
        // the alert holding it and not an idle event loop.
        fnd::Clock::advance(500);
        QCoreApplication::processEvents();
        EXPECT_EQ(fired, 0) << "due while the alert is open, so it waits";
        EXPECT_EQ(ModalOverlay::openCount(), 1);

        double time = 10;
        tapView(*window, button, time);
        EXPECT_EQ(tapped, c.button);
        EXPECT_EQ(ModalOverlay::openCount(), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(fired, 1) << "runs once the alert is closed";
        EXPECT_TRUE(weak.expired()) << "a closed alert lets go of itself";
    }
}

TEST(AlertController, TouchesOutsideTheBoxDoNotCloseIt)
{
    ManualClocks clocks;
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto alert = AlertController::alertControllerWithTitle("T", "");
    int calls = 0;
    alert->setTapHandler([&](int) { ++calls; });
    ASSERT_TRUE(alert->showInWindow(window.get()));
    EXPECT_EQ(alert->actions().size(), 1) << "an alert without actions gets an OK button";
    double time = 1;
    const int id = window->beginTouch({ 5, 5 }, time);
    window->endTouch(id, { 5, 5 }, time + 0.05);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(alert->showInWindow(window.get())) << "showing twice is refused";
    // The same handler now counts one, which shows that the zero above came from the outside touch
    // being ignored and not from a handler that was not connected.
    alert->dismissWithButtonIndex(0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(alert->isVisible());
}

TEST(AlertController, TwoActionsStackWhenATitleWouldBeCut)
{
    struct Case
    {
        const char *why;
        QString first, second;
        bool sideBySide;
    };
    const Case cases[] = {
        { "short titles share the row", "Cancel", "OK", true },
        { "a long title takes a row of its own", "Visit the Download Website", "Not Now", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        auto alert = AlertController::alertControllerWithTitle("Title", "Message");
        alert->addAction({ c.first, AlertController::ActionStyle::Cancel, {} });
        alert->addAction({ c.second, AlertController::ActionStyle::Default, {} });
        ASSERT_TRUE(alert->showInWindow(window.get()));
        Button *a = alert->buttonAtIndex(0), *b = alert->buttonAtIndex(1);
        window->layoutIfNeeded();
        // Equal tops mean one row and different tops mean a stack, so a single comparison with the
        // expected flag covers both cases. The frames are read after the layout pass.
        EXPECT_EQ(a->frame().top() == b->frame().top(), c.sideBySide);
        for (Button *button : { a, b }) {
            button->layoutIfNeeded();
            EXPECT_FALSE(button->titleLabel()->isTruncated(button->titleLabel()->bounds().size()))
                << button->titleLabel()->text().toStdString();
        }
        // A shown alert keeps itself alive, so it is closed here, without choosing a button,
        // before the next case opens its own.
        alert->dismissWithButtonIndex(-1);
    }
}
