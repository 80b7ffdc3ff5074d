// A document reader's begin rules for its selection pan, long press and highlight pan over a
// scroll view's own pan and pinch, played by a fake delegate: the pinch has failed on a single
// pointer by the time they ask, more than one finger refuses them, the long press and the
// selection pan exclude each other, a drag from a selection handle is the selection pan's (read
// from the pan's start point), anything else is the long press's or the highlight pan's.
#include "ScrollStage.h"

#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/PinchGestureRecognizer.h"

#include <gtest/gtest.h>

#include <map>

using namespace ui;
using scrolltest::Stage;
using State = GestureRecognizer::State;

namespace {

bool running(State s)
{
    return s == State::Began || s == State::Changed || s == State::Ended;
}

struct Reader : GestureRecognizerDelegate
{
    ScrollView *scroll = nullptr;
    std::shared_ptr<LongPressGestureRecognizer> longPress;
    std::shared_ptr<PanGestureRecognizer> highlightPan;
    std::shared_ptr<PanGestureRecognizer> selectionPan;
    int tool = 0; // 0 select, 1 text highlight
    QRectF handle; // a selection handle of the focus note, in the scroll view
    bool pinchAlwaysFailed = true;

    bool grabsHandle(GestureRecognizer *g) const
    {
        const QPointF p
            = g == selectionPan.get() ? selectionPan->startPointInView(scroll) : g->locationInView(scroll);
        return handle.contains(p);
    }
    bool gestureRecognizerShouldBegin(GestureRecognizer *g) override
    {
        const bool mine = g == selectionPan.get() || g == longPress.get() || g == highlightPan.get();
        if (!mine)
            return true;
        if (tool == 0 && g == highlightPan.get())
            return false; // the highlight pan is for the highlight tools only
        // Rule: not before the pinch has failed, never with more than one finger.
        const bool pinchFailed = scroll->pinchGestureRecognizer()->state() == State::Failed;
        pinchAlwaysFailed &= pinchFailed || g->numberOfTouches() > 1;
        if (!pinchFailed || g->numberOfTouches() > 1)
            return false;
        // Rule: with the select tool the selection pan begins exactly when no long press runs.
        if (g == selectionPan.get() && tool == 0)
            return !running(longPress->state());
        // Rule: with another tool, not while a highlight sweep runs.
        if (g == selectionPan.get() && highlightPan->state() == State::Began)
            return false;
        // Rule: a drag from a handle is the selection pan's.
        if (grabsHandle(g))
            return g == selectionPan.get();
        // Otherwise the long press and the highlight pan.
        return g != selectionPan.get();
    }
};

struct ReaderStage : Stage
{
    Reader reader;
    std::map<std::string, int> began;

    ReaderStage(int tool)
    {
        reader.scroll = scroll.get();
        reader.tool = tool;
        reader.handle = QRectF(80, 80, 40, 40);
        auto note = [this](const char *name) {
            return [this, name](GestureRecognizer &g) {
                if (g.state() == State::Began)
                    ++began[name];
            };
        };
        reader.longPress = std::make_shared<LongPressGestureRecognizer>(note("long"));
        reader.longPress->setMinimumPressDuration(0.8);
        reader.highlightPan = std::make_shared<PanGestureRecognizer>(note("highlight"));
        reader.highlightPan->setMaximumNumberOfTouches(1);
        reader.selectionPan = std::make_shared<PanGestureRecognizer>(note("selection"));
        for (const std::shared_ptr<GestureRecognizer> &g :
            { std::shared_ptr<GestureRecognizer>(reader.longPress),
                std::shared_ptr<GestureRecognizer>(reader.highlightPan),
                std::shared_ptr<GestureRecognizer>(reader.selectionPan) }) {
            g->setDelegate(&reader);
            scroll->addGestureRecognizer(g);
        }
        scroll->panGestureRecognizer()->requireGestureRecognizerToFail(reader.selectionPan);
        scroll->panGestureRecognizer()->addTarget([this](GestureRecognizer &g) {
            if (g.state() == State::Began)
                ++began["scroll"];
        });
    }
    ~ReaderStage()
    {
        for (auto *g :
            { (GestureRecognizer *)reader.longPress.get(), (GestureRecognizer *)reader.highlightPan.get(),
                (GestureRecognizer *)reader.selectionPan.get() })
            g->setDelegate(nullptr);
    }
};

} // namespace

TEST(SelectionGestureRules, WhichRecognizerBegins)
{
    enum Script { Drag, NudgeHoldDrag, TwoFingerDrag };
    struct Case
    {
        const char *why;
        int tool;
        QPointF from;
        Script script;
        std::map<std::string, int> began;
    };
    const QPointF plain(300, 300), onHandle(100, 100);
    const Case cases[] = {
        { "select tool: a drag is the selection pan's while no long press runs", 0, plain, Drag,
            { { "selection", 1 } } },
        { "select tool: after a long press the drag stays the long press's", 0, plain, NudgeHoldDrag,
            { { "long", 1 } } },
        { "highlight tool: a drag is a highlight sweep", 1, plain, Drag, { { "highlight", 1 } } },
        { "highlight tool: a drag from a selection handle moves the handle", 1, onHandle, Drag,
            { { "selection", 1 } } },
        { "two fingers: none of them; the scroll view's pan cannot take two either", 1, plain, TwoFingerDrag,
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ReaderStage s(c.tool);
        s.advance(0.05);
        const int a = s.window->beginTouch(c.from, s.time);
        int b = 0;
        if (c.script == TwoFingerDrag)
            b = s.window->beginTouch(c.from + QPointF(60, 0), s.time);
        if (c.script == NudgeHoldDrag) {
            s.advance(0.016);
            s.window->moveTouch(a, c.from + QPointF(2, 0), s.time); // a hand is never quite still
            s.advance(0.9);
        }
        for (int i = 1; i <= 5; ++i) {
            s.advance(0.016);
            s.window->moveTouch(a, c.from + QPointF(0, 12 * i), s.time);
            if (b)
                s.window->moveTouch(b, c.from + QPointF(60, 12 * i), s.time);
        }
        s.window->endTouch(a, c.from + QPointF(0, 60), s.time);
        if (b)
            s.window->endTouch(b, c.from + QPointF(60, 60), s.time);
        EXPECT_EQ(s.began, c.began);
        EXPECT_TRUE(s.reader.pinchAlwaysFailed) << "a single pointer failed the pinch before anyone asked";
    }
}
