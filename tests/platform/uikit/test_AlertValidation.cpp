// Alerts that validate and carry custom content, and the action sheet in a popover: the first
// other button follows its handler keystroke by keystroke, custom content hands back its texts and
// segment, a content view widens the box and its close button cancels, and the sheet's buttons and
// Escape and a click outside give their indexes.
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"
#include "support/Typing.h"

#include <gtest/gtest.h>

using namespace ui;
using vltest::key;
using vltest::type;

namespace {

// Clicks at a point in the view's own coordinates, or at its middle when none is given. A point of
// (0, 0) counts as null too, so the view's top left corner cannot be asked for and becomes the
// middle.
void click(Window &w, const View &v, QPointF local = {})
{
    // Shared by the whole file, so time keeps rising from test to test: the first click comes at
    // 5001, the next at 5002. The animation clock jumps along, which gives anything started since
    // the last click a second to run.
    static double t = 5000;
    t += 1;
    AnimationClock::shared().advanceTo(t);
    const QPointF at = v.convertPointTo(local.isNull() ? v.bounds().center() : local, nullptr);
    const int id = w.beginTouch(at, t);
    w.endTouch(id, at, t + 0.05);
}

} // namespace

TEST(AlertValidation, TheFirstOtherButtonFollowsTheHandlerPerKeystroke)
{
    AnimationClock::shared().setManual(true);
    HostWidget host;
    host.resize(800, 600);
    auto alert = AlertController::alertControllerWithTitle("New notebook", "Name it");
    alert->addAction({ "Cancel", AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ "Create", AlertController::ActionStyle::Default, {} });
    ASSERT_TRUE(alert->addTextField(AlertController::TextFieldStyle::Plain));
    int asked = 0;
    // A name of one to five characters.
    alert->setShouldEnableFirstOtherButtonHandler([&](AlertController &a) {
        ++asked;
        const int n = int(a.textFieldText(0).size());
        return n >= 1 && n <= 5;
    });
    int tapped = -2;
    alert->setTapHandler([&](int i) { tapped = i; });
    ASSERT_TRUE(alert->showInWindow(host.window()));
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    Button *create = alert->buttonAtIndex(1);
    EXPECT_FALSE(create->isEnabled()) << "asked when shown: an empty name";
    QWidget *editor = alert->textFieldAtIndex(0)->editorWidget();
    ASSERT_NE(editor, nullptr);

    // The steps build on each other in one field, so their order matters: the text goes "a",
    // "abcde", "abcdef", "abcde".
    struct Step
    {
        const char *why;
        std::function<void()> act;
        bool enabled;
    } steps[] = {
        { "one character", [&] { type(editor, "a"); }, true },
        { "five", [&] { type(editor, "bcde"); }, true },
        { "six is too long", [&] { type(editor, "f"); }, false },
        { "back to five", [&] { key(editor, Qt::Key_Backspace); }, true },
    };
    // Taken after the alert is shown, so the question asked at that moment stays out of the sum.
    // The expected 7 counts changes, not steps: typing "bcde" alone makes four.
    int before = asked;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.why);
        step.act();
        EXPECT_EQ(create->isEnabled(), step.enabled);
    }
    EXPECT_EQ(asked - before, 1 + 4 + 1 + 1) << "once per change of the text";

    type(editor, "g");
    ASSERT_FALSE(create->isEnabled());
    type(editor, "\n");
    EXPECT_TRUE(alert->isVisible()) << "Return does not press a disabled button";
    click(*host.window(), *create);
    EXPECT_TRUE(alert->isVisible()) << "nor does a click";
    // One Backspace must bring "abcdeg" back to five characters. Had the refused Return left a
    // line break in the text, six would remain, the button would stay disabled and the next Return
    // would not close the alert.
    key(editor, Qt::Key_Backspace);
    type(editor, "\n");
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(tapped, 1);
}

TEST(AlertValidation, CustomContentReturnsFieldsAndSegment)
{
    AnimationClock::shared().setManual(true);
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto alert = AlertController::alertControllerWithTitle("Link", QString());
    alert->addAction({ "Cancel", AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ "Save", AlertController::ActionStyle::Default, {} });
    alert->addTextField(AlertController::TextFieldStyle::Plain, "Title", "Chapter 2");
    alert->addTextField(AlertController::TextFieldStyle::Plain, "Address", "https://example.org");
    ASSERT_TRUE(alert->addSegmentedControl({ "Page", "Web", "Note" }, 0));
    // A second control is refused and the first stays as it was, with three segments, as the click
    // on the third one shows later.
    EXPECT_FALSE(alert->addSegmentedControl({ "again" }, 0));
    QStringList texts;
    int segment = -2, tapped = -2;
    alert->setTextHandler([&](int, const QStringList &t) { texts = t; });
    alert->setTapHandler([&](int i) {
        tapped = i;
        // Read inside the tap handler, so the selection has to be available while the alert
        // reports its close. The control starts at segment 0, so a 2 has to come from the click.
        segment = alert->selectedSegmentIndex();
    });
    ASSERT_TRUE(alert->showInWindow(window.get()));
    SegmentedControl *control = alert->segmentedControl();
    ASSERT_NE(control->superview(), nullptr);
    const QRectF field = alert->textFieldAtIndex(1)->frame();
    EXPECT_GT(control->frame().top(), field.bottom()) << "under the fields";
    EXPECT_LT(control->frame().bottom(), alert->buttonAtIndex(0)->frame().top()) << "above the buttons";
    const QRectF b = control->bounds();
    // With three equal segments the third runs from 4/6 to 6/6 of the width and 5/6 is its middle:
    // at a width of 240 that is x = 200, between 160 and 240.
    click(*window, *control, QPointF(b.width() * 5 / 6, b.height() / 2)); // the third segment
    click(*window, *alert->buttonAtIndex(1));
    EXPECT_EQ(tapped, 1);
    EXPECT_EQ(texts, (QStringList { "Chapter 2", "https://example.org" }));
    EXPECT_EQ(segment, 2);
}

TEST(AlertValidation, AContentViewWidensTheBoxAndItsCloseButtonCancels)
{
    AnimationClock::shared().setManual(true);
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto alert = AlertController::alertControllerWithTitle("Card", QString());
    alert->addAction({ "Done", AlertController::ActionStyle::Cancel, {} });
    auto content = std::make_shared<View>(QRectF(0, 0, 400, 220));
    content->setBackgroundColor(Qt::yellow);
    alert->setContentView(content);
    alert->setShowsCloseButton(true);
    int tapped = -2;
    alert->setTapHandler([&](int i) { tapped = i; });
    ASSERT_TRUE(alert->showInWindow(window.get()));
    const QRectF box = alert->alertView()->frame();
    // The width is exact because the content fixes it: with a padding of 20 it would be 440. The
    // height is checked against a lower bound, as the title needs room too.
    EXPECT_EQ(box.width(), 400 + 2 * alert->style().padding);
    EXPECT_GT(box.height(), 220 + AlertController::kButtonHeight);
    EXPECT_EQ(content->superview(), alert->alertView());
    ASSERT_NE(alert->closeButton(), nullptr);
    EXPECT_GT(alert->closeButton()->frame().left(), box.width() - 60) << "in the top right corner";
    click(*window, *alert->closeButton());
    EXPECT_FALSE(alert->isVisible());
    // The one action is the Cancel one at index 0, so the close button reports 0 and not the -1 of
    // a close without a button.
    EXPECT_EQ(tapped, 0) << "closing is the Cancel action";
}

TEST(AlertValidation, ActionSheetInAPopoverGivesIndexes)
{
    struct Case
    {
        const char *why;
        int button; // -1: Escape, -2: a click outside
        int index;
    } cases[] = {
        { "the first button", 0, 0 },
        { "the destructive button", 2, 2 },
        { "Escape is the cancel action", -1, 1 },
        { "a click outside is the cancel action", -2, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        AnimationClock::shared().setManual(true);
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        auto anchor = std::make_shared<View>(QRectF(600, 40, 44, 44));
        window->addSubview(anchor);
        auto sheet = AlertController::alertControllerWithTitle(
            QString(), QString(), AlertController::Style::ActionSheet);
        // Indexes follow the order of adding, and the hidden Cancel button keeps its place: Copy
        // is 0, Cancel 1, Delete 2.
        sheet->addAction({ "Copy", AlertController::ActionStyle::Default, {} });
        sheet->addAction({ "Cancel", AlertController::ActionStyle::Cancel, {} });
        sheet->addAction({ "Delete", AlertController::ActionStyle::Destructive, {} });
        int tapped = -5, calls = 0;
        sheet->setTapHandler([&](int i) {
            tapped = i;
            ++calls;
        });
        // An action sheet is refused by this call with a null window, and the refusal leaves it
        // usable: the next line shows the same sheet.
        EXPECT_FALSE(sheet->showInWindow(nullptr));
        ASSERT_TRUE(sheet->showFromRect(anchor->bounds(), anchor.get()));
        ASSERT_NE(sheet->popover(), nullptr);
        EXPECT_TRUE(sheet->popover()->isPopoverVisible());
        EXPECT_TRUE(sheet->buttonAtIndex(1)->isHidden()) << "no Cancel button in a popover";
        EXPECT_EQ(sheet->buttonAtIndex(2)->titleColorForState(ControlStateNormal),
            sheet->style().destructiveAction);
        const QRectF bubble = sheet->popover()->placement().contentFrame;
        EXPECT_GT(bubble.top(), 84) << "under the anchor, the arrow pointing up at it";
        // The outside click is given relative to the anchor: (-300, 400) from its corner at (600,
        // 40) is (300, 440) in the window.
        if (c.button >= 0)
            click(*window, *sheet->buttonAtIndex(c.button));
        else if (c.button == -1)
            window->sendKeyPress(KeyCommand::kInputEscape, 0, false, 0);
        else
            click(*window, *anchor, QPointF(-300, 400));
        EXPECT_EQ(tapped, c.index);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(sheet->isVisible());
    }
}
