// Control events from touches, and the state look-up of buttons.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

// Each case sends one scripted touch to a button in a fresh window and gathers the events it
// reports as bits in one mask. The mask tells which events came, but not how often or in what
// order.
TEST(Control, EventsOfATouch)
{
    struct Case
    {
        const char *why;
        QPointF end;
        bool enabled;
        ControlEvents expected;
    };
    const QPointF in(50, 20);
    // The button ends at x 100. The second case lifts at 130, 30 points past the edge, and still
    // counts as inside. The third jumps outside in a single move, so no drag inside is expected.
    const Case cases[] = {
        { "lifted inside: touch up inside", in, true, ControlEventTouchDown | ControlEventTouchUpInside },
        { "dragged within the slop still counts as inside", { 50 + 80, 20 }, true,
            ControlEventTouchDown | ControlEventTouchDragInside | ControlEventTouchUpInside },
        { "dragged far away: outside, with the exit", { 400, 300 }, true,
            ControlEventTouchDown | ControlEventTouchDragOutside | ControlEventTouchDragExit
                | ControlEventTouchUpOutside },
        { "a disabled control sends nothing", in, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 600, 400));
        auto button = std::make_shared<Button>(Button::ButtonType::Custom, QRectF(0, 0, 100, 40));
        window->addSubview(button);
        button->setEnabled(c.enabled);
        ControlEvents seen = 0;
        button->addTarget([&](Control &, Event *) { seen |= ControlEventTouchDown; }, ControlEventTouchDown);
        // A handler is not told which event called it, so each event gets its own. It captures `e`
        // by value because the loop variable is gone by the time the touch arrives.
        for (ControlEvents e : { ControlEventTouchDragInside, ControlEventTouchDragOutside,
                 ControlEventTouchDragExit, ControlEventTouchUpInside, ControlEventTouchUpOutside })
            button->addTarget([&seen, e](Control &, Event *) { seen |= e; }, e);
        const int id = window->beginTouch(in, 1);
        // A lift where the touch began must send no move, or drag events could be reported that
        // the first case does not expect.
        if (c.end != in)
            window->moveTouch(id, c.end, 1.05);
        window->endTouch(id, c.end, 1.1);
        EXPECT_EQ(seen, c.expected);
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST(Button, StateValuesFallBack)
{
    Button b;
    // Only the normal and selected states get a title, so the highlighted, disabled and combined
    // states below have to find theirs by falling back.
    b.setTitle("normal", ControlStateNormal);
    b.setTitle("selected", ControlStateSelected);
    struct Case
    {
        const char *why;
        ControlState state;
        QString title;
    };
    const Case cases[] = {
        { "exact state", ControlStateSelected, "selected" },
        { "highlighted without a value: normal", ControlStateHighlighted, "normal" },
        { "highlighted and selected: selected", ControlStateHighlighted | ControlStateSelected, "selected" },
        { "disabled: normal", ControlStateDisabled, "normal" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(b.titleForState(c.state), c.title);
    }
    // No title is set here: changing the state alone has to refresh the label.
    b.setSelected(true);
    EXPECT_EQ(b.titleLabel()->text(), "selected") << "the shown title follows the state";
}

TEST(SegmentedControl, TapSelectsAndReportsOnce)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 600, 400));
    auto seg = std::make_shared<SegmentedControl>(QStringList { "a", "b", "c" }, QRectF(0, 0, 300, 30));
    window->addSubview(seg);
    int changes = 0;
    seg->addTarget([&](Control &, Event *) { ++changes; }, ControlEventValueChanged);
    // Each of the three segments is 100 wide, so x 250 hits segment 2 and x 50 hits segment 0.
    auto tapAt = [&](qreal x, double t) {
        const int id = window->beginTouch({ x, 15 }, t);
        window->endTouch(id, { x, 15 }, t + 0.05);
    };
    tapAt(250, 1);
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    tapAt(250, 2);
    EXPECT_EQ(changes, 1) << "tapping the selected segment changes nothing";
    // The second argument picks the segment. The control itself and the other two segments stay
    // enabled.
    seg->setEnabled(false, 0);
    tapAt(50, 3);
    EXPECT_EQ(seg->selectedSegmentIndex(), 2) << "a disabled segment cannot be chosen";
    seg->setSelectedSegmentIndex(1);
    // The count is still that of the first tap, so neither the tap on the disabled segment nor the
    // call above was reported.
    EXPECT_EQ(changes, 1) << "selection by code sends no event";
}
