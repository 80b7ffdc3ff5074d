// Input through the window: touch sequences with interceptors, wheel and right click up the
// chain, first responder rules, key commands and action routing.
#include "platform/uikit/Application.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/TouchInterceptor.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// The transcript that the views, recognizers and key command handlers below append to. Tests
// compare it as a whole, so a missing, extra or misplaced call fails. It is global and keeps
// growing, so a test that reads it clears it first.
std::vector<std::string> g_log;

// A view whose answers are set from outside: the public members decide whether it takes the wheel,
// lets go of first responder, and which commands and actions it offers. With the defaults it takes
// no wheel, agrees to resign and offers nothing.
class LoggingView : public View
{
public:
    LoggingView(const QRectF &f, std::string name, bool responder = false)
        : View(f)
        , m_name(std::move(name))
        , m_responder(responder)
    {
    }
    void touchesBegan(const TouchSet &t, Event &) override { log("began", t); }
    void touchesMoved(const TouchSet &t, Event &) override { log("moved", t); }
    void touchesEnded(const TouchSet &t, Event &) override { log("ended", t); }
    void touchesCancelled(const TouchSet &t, Event &) override { log("cancelled", t); }
    bool scrollWheel(Event &e) override
    {
        // Deferring to View instead of returning false is what passes the event on to the
        // superview; the wheel test relies on it for the inner view.
        if (!m_takesWheel)
            return View::scrollWheel(e);
        g_log.push_back(m_name + ":wheel " + std::to_string(int(e.scrollDelta().y())));
        return true;
    }
    bool canBecomeFirstResponder() const override { return m_responder; }
    bool canResignFirstResponder() const override { return !m_refusesResign; }
    QList<KeyCommand> keyCommands() const override { return m_commands; }
    // Listing an action in m_actions is what makes the view a target. Every LoggingView has
    // copy(), yet one that does not list kCopy is passed over.
    bool handlesStandardAction(const Action &a) const override { return m_actions.contains(a); }
    void copy(void *) override { g_log.push_back(m_name + ":copy"); }

    bool m_takesWheel = false;
    bool m_refusesResign = false;
    QList<KeyCommand> m_commands;
    QList<Action> m_actions;

private:
    void log(const char *what, const TouchSet &t)
    {
        // Converts to this view's own space. A window point of 25,25 in a view at 10,10 inside a
        // container at 10,10 is logged as 5,5. One touch is logged per call and the set must not
        // be empty.
        const QPointF p = t.first()->locationInView(this);
        g_log.push_back(
            m_name + ":" + what + " " + std::to_string(int(p.x())) + "," + std::to_string(int(p.y())));
    }
    std::string m_name;
    bool m_responder;
};

// Blocks the view after it saw `blockAfter` deliveries.
class FakeRecognizer : public TouchInterceptor
{
public:
    // The limit counts calls of any phase, not touches: a began followed by a moved makes two.
    explicit FakeRecognizer(int blockAfter)
        : m_blockAfter(blockAfter)
    {
    }
    bool acceptsTouches() const override { return true; }
    void interceptTouchesBegan(const TouchSet &, Event &) override { step("began"); }
    void interceptTouchesMoved(const TouchSet &, Event &) override { step("moved"); }
    void interceptTouchesEnded(const TouchSet &, Event &) override { step("ended"); }
    void interceptTouchesCancelled(const TouchSet &, Event &) override { step("cancelled"); }
    // With a limit of 2 this is false after began (1 >= 2) and true after moved (2 >= 2). m_seen
    // never goes down, so once blocking starts it stays on, and a recognizer cannot be reused for
    // a second sequence.
    bool blocksTouchesInView() const override { return m_seen >= m_blockAfter; }
    // Logs without counting, so the end notice has no effect on blocking.
    void sequenceEnded() override { g_log.push_back("rec:done"); }

private:
    void step(const char *what)
    {
        ++m_seen;
        g_log.push_back(std::string("rec:") + what);
    }
    int m_blockAfter;
    int m_seen = 0;
};

} // namespace

TEST(WindowInput, TouchSequencesWithAndWithoutInterceptors)
{
    struct Case
    {
        const char *why;
        int blockAfter; // 0: no recognizer
        // The complete log in order. Interceptor lines stand before the view's line for the same
        // phase, and "rec:done" comes last.
        std::vector<std::string> expected;
    } cases[] = {
        { "the view gets the whole sequence in its own coordinates", 0,
            { "v:began 5,5", "v:moved 15,5", "v:ended 15,5" } },
        { "a recognizer sees each phase before the view", 99,
            { "rec:began", "v:began 5,5", "rec:moved", "v:moved 15,5", "rec:ended", "v:ended 15,5",
                "rec:done" } },
        { "once it blocks, the view hears cancelled and nothing more", 2,
            { "rec:began", "v:began 5,5", "rec:moved", "v:cancelled 15,5", "rec:ended", "rec:done" } },
        { "blocking from the first touch keeps the view out entirely", 1,
            { "rec:began", "rec:moved", "rec:ended", "rec:done" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        g_log.clear();
        // Everything is rebuilt for each row, because a recognizer keeps its count from the
        // sequence it has seen.
        auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
        auto container = std::make_shared<View>(QRectF(10, 10, 80, 80));
        auto v = std::make_shared<LoggingView>(QRectF(10, 10, 50, 50), "v");
        window->addSubview(container);
        container->addSubview(v);
        // A limit of 0 would block before any delivery (0 >= 0), so the value is free to mean that
        // no recognizer is attached.
        if (c.blockAfter)
            container->addGestureRecognizer(std::make_shared<FakeRecognizer>(c.blockAfter)); // on an ancestor
        // The view's origin in the window is 10 + 10 = 20 on both axes, so 25,25 reads as 5,5 and
        // the move to 35,25 as 15,5. The returned id ties the later calls to this touch.
        const int id = window->beginTouch(QPointF(25, 25), 1.0);
        window->moveTouch(id, QPointF(35, 25), 1.1);
        window->endTouch(id, QPointF(35, 25), 1.2);
        EXPECT_EQ(g_log, c.expected);
        // The window reports the time passed with the last event, here endTouch, even in the rows
        // where the view was blocked and never saw that event.
        EXPECT_DOUBLE_EQ(window->lastInputTime(), 1.2);
    }
}

TEST(WindowInput, ViewRemovedMidSequenceIsNotCalledAgain)
{
    g_log.clear();
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    auto v = std::make_shared<LoggingView>(QRectF(0, 0, 50, 50), "v");
    window->addSubview(v);
    const int id = window->beginTouch(QPointF(5, 5), 0);
    v->removeFromSuperview();
    // Gives up the test's own reference after the superview has let go, so nothing here keeps the
    // view alive when the touch ends.
    v.reset();
    window->endTouch(id, QPointF(5, 5), 0.1); // must not touch the dead view
    // Leaving the window ended the sequence while the view was still alive; nothing came after.
    EXPECT_EQ(g_log, (std::vector<std::string> { "v:began 5,5", "v:cancelled 5,5" }));
}

TEST(WindowInput, CancellingEveryTouchFromAHandlerEndsTheSequenceOnce)
{
    g_log.clear();
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    struct Canceller : LoggingView
    {
        using LoggingView::LoggingView;
        // Set after construction, since the inherited constructors take no window. It must be set
        // before the first move, which uses it without a check.
        Window *w = nullptr;
        void touchesMoved(const TouchSet &t, Event &e) override
        {
            // Logging comes first so that "v:moved 6,5" stands before the lines caused by the
            // cancel.
            LoggingView::touchesMoved(t, e);
            // Calls back into the window while it is still delivering the move, so the sequence
            // ends in the middle of its own dispatch.
            w->cancelAllTouches(0.2); // a modal took over
        }
    };
    auto v = std::make_shared<Canceller>(QRectF(0, 0, 50, 50), "v");
    v->w = window.get();
    window->addSubview(v);
    // The sequence makes far fewer than 99 calls, so this recognizer never blocks. The view's
    // "cancelled" can therefore come from cancelAllTouches alone.
    auto rec = std::make_shared<FakeRecognizer>(99);
    v->addGestureRecognizer(rec);
    const int id = window->beginTouch(QPointF(5, 5), 0);
    window->moveTouch(id, QPointF(6, 5), 0.1);
    window->endTouch(id, QPointF(6, 5), 0.3); // already over: ignored
    // One cancelled line for each receiver and a single "rec:done". The late endTouch adds neither
    // an "ended" line nor a second "done".
    EXPECT_EQ(g_log,
        (std::vector<std::string> { "rec:began", "v:began 5,5", "rec:moved", "v:moved 6,5", "rec:cancelled",
            "v:cancelled 6,5", "rec:done" }));
}

TEST(WindowInput, TapCountGrowsForQuickNearbyTaps)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    // One slot for each tap below. Probe fills them in order without a bounds check, so a further
    // tap needs a larger array.
    int counts[3];
    struct Probe : View
    {
        int *out;
        int n = 0;
        Probe(int *o)
            : View(QRectF(0, 0, 100, 100))
            , out(o)
        {
        }
        // Reads the count at touch down, so the window must have worked it out before delivering
        // began.
        void touchesBegan(const TouchSet &t, Event &) override { out[n++] = t.first()->tapCount(); }
    };
    auto probe = std::make_shared<Probe>(counts);
    window->addSubview(probe);
    // beginTouch is an argument of endTouch, so it runs first and each line is one complete tap.
    // The second tap starts 0.15 after the first ended and 2 points away, which counts as 2. The
    // third is at the same spot as the second but starts 0.75 after it ended, so time alone brings
    // the count back to 1.
    window->endTouch(window->beginTouch(QPointF(10, 10), 0), QPointF(10, 10), 0.05);
    window->endTouch(window->beginTouch(QPointF(12, 10), 0.2), QPointF(12, 10), 0.25);
    window->endTouch(window->beginTouch(QPointF(12, 10), 1.0), QPointF(12, 10), 1.05);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 1) << "too late for a third tap";
}

TEST(WindowInput, WheelAndRightClickClimbTheChain)
{
    g_log.clear();
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    auto outer = std::make_shared<LoggingView>(QRectF(0, 0, 100, 100), "outer");
    auto inner = std::make_shared<LoggingView>(QRectF(0, 0, 50, 50), "inner");
    outer->m_takesWheel = true;
    window->addSubview(outer);
    outer->addSubview(inner);
    // The point lies in both views and the inner one is on top. It does not take the wheel, so the
    // single "outer:wheel -40" shows that the event climbed one level and was then handled.
    EXPECT_TRUE(window->sendScrollWheel(QPointF(10, 10), QPointF(0, -40), false, 0));
    EXPECT_EQ(g_log, std::vector<std::string> { "outer:wheel -40" });
    EXPECT_FALSE(window->sendRightClick(QPointF(10, 10), 0)) << "nobody takes right clicks";
}

TEST(Responder, FirstResponderRules)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    // Empty frames are enough here, as these views are never found by a point.
    auto a = std::make_shared<LoggingView>(QRectF(), "a", true);
    auto b = std::make_shared<LoggingView>(QRectF(), "b", true);
    auto no = std::make_shared<LoggingView>(QRectF(), "no", false);
    auto outside = std::make_shared<LoggingView>(QRectF(), "outside", true);
    window->addSubview(a);
    window->addSubview(b);
    window->addSubview(no);
    struct Step
    {
        const char *why;
        // The steps depend on their order: each starts with the first responder and the flags that
        // the one before it left behind.
        std::function<bool()> act;
        bool result;
        Responder *first;
    } steps[] = {
        { "a view that cannot become first responder stays out", [&] { return no->becomeFirstResponder(); },
            false, nullptr },
        { "a view outside any window cannot", [&] { return outside->becomeFirstResponder(); }, false,
            nullptr },
        { "a becomes first responder", [&] { return a->becomeFirstResponder(); }, true, a.get() },
        { "b takes over when a resigns", [&] { return b->becomeFirstResponder(); }, true, b.get() },
        { "a refusing to resign keeps its place",
            [&] {
                // Takes the place back from b, which still agrees to resign. The refusal set next
                // stays on for the two endEditing steps as well.
                a->becomeFirstResponder();
                a->m_refusesResign = true;
                return b->becomeFirstResponder();
            },
            false, a.get() },
        { "endEditing without force respects the refusal", [&] { return window->endEditing(false); }, false,
            a.get() },
        { "endEditing with force clears it", [&] { return window->endEditing(true); }, true, nullptr },
        { "leaving the window resigns",
            [&] {
                a->m_refusesResign = false;
                b->becomeFirstResponder();
                // b is still first responder at this point, so the window has to clear it as part
                // of the removal.
                b->removeFromSuperview();
                // This step has no answer of its own to check; the null first responder compared
                // afterwards is the real test.
                return true;
            },
            true, nullptr },
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.why);
        // The action has to run before firstResponder() is read, since the next check looks at its
        // effect.
        EXPECT_EQ(s.act(), s.result);
        EXPECT_EQ(window->firstResponder(), s.first);
    }
}

TEST(Responder, KeyCommandsAndActionsFollowTheChain)
{
    g_log.clear();
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto outer = std::make_shared<LoggingView>(QRectF(), "outer");
    auto field = std::make_shared<LoggingView>(QRectF(), "field", true);
    root->view()->addSubview(outer);
    outer->addSubview(field);
    // Builds a handler that logs a fixed name. It keeps the pointer and not a copy of the text, so
    // pass string literals.
    auto cmd = [](const char *name) { return [name](const KeyCommand &) { g_log.push_back(name); }; };
    outer->m_commands = { KeyCommand("f", KeyModifierCommand, cmd("outer:find")),
        KeyCommand(KeyCommand::kInputUpArrow, 0, cmd("outer:up")) };
    // The same letter as outer's command but with Shift added, so the flags alone decide which of
    // the two runs.
    field->m_commands = { KeyCommand("f", KeyModifierCommand | KeyModifierShift, cmd("field:findShift")) };
    // The field does not list kCopy, which forces the action to climb past it.
    outer->m_actions = { actions::kCopy };
    int spaces = 0;
    // Adds 1 for a press and 0 for a release. Returning true claims the key.
    window->setSpaceBarMonitor([&](bool pressed, bool) {
        spaces += pressed;
        return true;
    });

    struct Case
    {
        const char *why;
        // Letters match whatever their case: the first row sends "F" and finds the command
        // registered as "f".
        QString input;
        KeyModifierFlags flags;
        bool handled;
        const char *logged; // nullptr: nothing
    } cases[] = {
        { "Command-F goes to the outer view", "F", KeyModifierCommand, true, "outer:find" },
        { "flags must agree exactly", "f", KeyModifierCommand | KeyModifierAlternate, false, nullptr },
        { "caps lock does not matter", "f", KeyModifierCommand | KeyModifierAlphaShift, true, "outer:find" },
        { "special inputs", KeyCommand::kInputUpArrow, 0, true, "outer:up" },
    };
    // Without a first responder the chain starts at the root controller: views below it are out.
    EXPECT_FALSE(window->sendKeyPress("f", KeyModifierCommand, false, 0));
    // Stops the test on failure, because the rows below need a chain that starts at the field and
    // climbs through outer.
    ASSERT_TRUE(field->becomeFirstResponder());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        g_log.clear();
        EXPECT_EQ(window->sendKeyPress(c.input, c.flags, false, 0), c.handled);
        // A null name has to become an empty list, as a string cannot be built from a null
        // pointer.
        EXPECT_EQ(g_log, c.logged ? std::vector<std::string> { c.logged } : std::vector<std::string> {});
    }
    g_log.clear();
    EXPECT_TRUE(window->sendKeyPress("f", KeyModifierCommand | KeyModifierShift, false, 0));
    EXPECT_EQ(g_log, std::vector<std::string> { "field:findShift" });

    EXPECT_TRUE(window->sendKeyPress(" ", 0, false, 0));
    EXPECT_EQ(spaces, 1) << "the space bar monitor comes first";

    // Actions: copy climbs from the field to the outer view; paste finds nobody.
    // (The command nearest the first responder wins: the field's Shift-Command-F above.)
    g_log.clear();
    EXPECT_TRUE(Application::shared().canSendAction(actions::kCopy, nullptr));
    // A null target means a search along the chain. The single "outer:copy" checked next also
    // shows that canSendAction asked without performing the action.
    EXPECT_TRUE(Application::shared().sendAction(actions::kCopy, nullptr, nullptr));
    EXPECT_EQ(g_log, std::vector<std::string> { "outer:copy" });
    EXPECT_FALSE(Application::shared().sendAction(actions::kPaste, nullptr, nullptr));
    // outer, the field's superview, would accept this copy, but naming a target switches the
    // search off.
    EXPECT_FALSE(Application::shared().sendAction(actions::kCopy, field.get(), nullptr))
        << "an explicit target that cannot perform the action is not replaced";
}

TEST(KeyCommandTranslation, QtKeysBecomeTouchInterfaceInputs)
{
    struct Case
    {
        const char *why;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        QString input;
        KeyModifierFlags flags;
    } cases[] = {
        { "Ctrl plays Command, letter from the key code", Qt::Key_C, Qt::ControlModifier, "\x03", "c",
            KeyModifierCommand },
        { "Meta plays Control", Qt::Key_A, Qt::MetaModifier, "", "a", KeyModifierControl },
        { "Alt plays Option", Qt::Key_1, Qt::AltModifier, "1", "1", KeyModifierAlternate },
        { "arrow", Qt::Key_Up, Qt::ShiftModifier, "", KeyCommand::kInputUpArrow, KeyModifierShift },
        { "return", Qt::Key_Return, Qt::NoModifier, "\r", "\r", 0 },
        { "escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", KeyCommand::kInputEscape, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The text alone is not enough: Ctrl+C arrives as the control character "\x03" and must
        // still give "c", and the Meta row has no text at all, so its letter comes from the key
        // code.
        EXPECT_EQ(KeyCommand::inputFromQt(c.key, c.text), c.input);
        EXPECT_EQ(KeyCommand::flagsFromQt(c.mods), c.flags);
    }
    // Fixes the numeric values, not just the names: Shift is bit 17 and Command is bit 20, so the
    // flags can be combined with | without overlapping.
    EXPECT_EQ(unsigned(KeyModifierShift), 0x20000u);
    EXPECT_EQ(unsigned(KeyModifierCommand), 0x100000u);
}
