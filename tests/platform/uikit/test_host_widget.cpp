// The host widget: frame kept between runs, mouse as touches, native widgets placed and clipped
// over their views, key commands not swallowed by a focused text field.
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/UpperPlaneWidget.h"
#include "platform/uikit/ViewAnimator.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QTabletEvent>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

// The first host lives in a block of its own, so it is closed and destroyed before the second one
// asks for the frame.
TEST(HostWidget, FrameIsSavedAndRestoredByName)
{
    {
        HostWidget host;
        // The name comes before the geometry because giving a name also applies the frame stored
        // under it, as the second host shows. The other way round, a frame left by an earlier run
        // could replace 700 by 500.
        host.setFrameAutosaveName("Main");
        host.setGeometry(120, 80, 700, 500);
        host.close();
    }
    const QString path
        = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/windowframes.json";
    ASSERT_TRUE(QFile::exists(path));
    HostWidget again;
    again.setFrameAutosaveName("Main");
    // The size alone is compared, not the position.
    EXPECT_EQ(again.geometry().size(), QSize(700, 500));
    HostWidget other;
    other.setFrameAutosaveName("Other");
    EXPECT_NE(other.geometry().size(), QSize(700, 500)) << "names keep separate frames";
}

// The host isn't shown: events are sent to it directly and grabTree() supplies the picture.
// sendEvent() returns after delivery, so both lists are filled when they are checked.
TEST(HostWidget, MouseBecomesATouchAndPaintingShowsTheTree)
{
    HostWidget host;
    host.resize(200, 100);
    struct Probe : View
    {
        using View::View;
        QList<QPointF> began, ended;
        void touchesBegan(const TouchSet &t, Event &) override { began << t.first()->locationInView(this); }
        void touchesEnded(const TouchSet &t, Event &) override { ended << t.first()->locationInView(this); }
    };
    auto probe = std::make_shared<Probe>(QRectF(100, 0, 100, 100));
    probe->setBackgroundColor(Qt::blue);
    host.window()->addSubview(probe);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 50), QPointF(150, 50), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(160, 50), QPointF(160, 50), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &release);
    // The probe starts at x 100, so the press at (150, 50) in the host is (50, 50) in the probe,
    // and the release at 160 is 60.
    EXPECT_EQ(probe->began, QList<QPointF> { QPointF(50, 50) });
    EXPECT_EQ(probe->ended, QList<QPointF> { QPointF(60, 50) });
    const QImage img = host.grabTree();
    EXPECT_EQ(img.pixelColor(150, 50), QColor(Qt::blue));
}

// Touch callbacks and draw notifications write to one list, so the final comparison checks their
// order relative to each other and not just that each came.
TEST(HostWidget, APenStrokeIsAStylusTouchBetweenADrawStartAndADrawEnd)
{
    HostWidget host;
    host.resize(200, 100);
    QStringList seen;
    struct Probe : View
    {
        using View::View;
        QStringList *seen = nullptr;
        void touchesBegan(const TouchSet &t, Event &) override
        {
            *seen << (t.first()->type() == Touch::Type::Stylus ? "stylus began" : "touch began");
        }
        void touchesEnded(const TouchSet &, Event &) override { *seen << "ended"; }
    };
    auto probe = std::make_shared<Probe>(QRectF(0, 0, 200, 100));
    probe->seen = &seen;
    host.window()->addSubview(probe);
    // The centre is shared by the whole process while the handler refers to a local list, so the
    // handler has to be removed by its id before the test returns.
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        HostWidget::kPencilDrawName, &host, [&seen](const fnd::Notification &n) {
            // A notification with neither flag set is logged as "?", which would fail the
            // comparison. The pen's move therefore has to pass without a draw notification.
            seen << (n.value("start").toBool() ? "draw start" : n.value("end").toBool() ? "draw end" : "?");
        });
    const QPointingDevice *pen = QPointingDevice::primaryPointingDevice();
    // Press and move report the left button as held, the release reports none. The pressure is 0.5
    // throughout, with no tilt or rotation.
    for (QEvent::Type type : { QEvent::TabletPress, QEvent::TabletMove, QEvent::TabletRelease }) {
        QTabletEvent event(type, pen, QPointF(50, 50), QPointF(50, 50), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier,
            type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(&host, &event);
    }
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    EXPECT_EQ(seen, (QStringList { "draw start", "stylus began", "ended", "draw end" }));
}

// Qt counts 120 angle units for a usual wheel notch, and a notch is worth 40 points here: 120
// gives 40 and -60 gives -20. When the event carries a pixel delta, that one is used unscaled and
// the angle is left aside, so (3, -7) arrives as it is although the angle says (6, -14).
// hasPreciseDelta() tells the two kinds apart.
TEST(HostWidget, WheelTurnsBecomeScrollDeltasInPoints)
{
    HostWidget host;
    host.resize(100, 100);
    struct Sink : View
    {
        using View::View;
        QList<QPointF> deltas;
        QList<bool> precise;
        bool scrollWheel(Event &e) override
        {
            deltas << e.scrollDelta();
            precise << e.hasPreciseDelta();
            return true;
        }
    };
    auto sink = std::make_shared<Sink>(QRectF(0, 0, 100, 100));
    host.window()->addSubview(sink);
    struct Case
    {
        const char *why;
        QPoint pixel, angle;
        QPointF delta;
        bool precise;
    } cases[] = {
        { "one notch away from the user moves content down 40 points", {}, { 0, 120 }, { 0, 40 }, false },
        { "half a notch (high-resolution wheel)", {}, { 0, -60 }, { 0, -20 }, false },
        { "touch pads give pixels, taken as they are", { 3, -7 }, { 6, -14 }, { 3, -7 }, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The sink is shared by the cases, so it is emptied for the check on exactly one delivery
        // to hold in each.
        sink->deltas.clear();
        sink->precise.clear();
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), c.pixel, c.angle, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host, &wheel);
        QCoreApplication::sendPostedEvents(); // turns are delivered when the event loop comes round
        ASSERT_EQ(sink->deltas.size(), 1);
        EXPECT_EQ(sink->deltas[0], c.delta);
        EXPECT_EQ(sink->precise[0], c.precise);
    }
}

// The host collects plain turns and hands them on from a posted event. sendPostedEvents() stands
// in for the event loop coming round, which lets the test look at the sink both before and after
// delivery.
TEST(HostWidget, WheelTurnsThatArriveTogetherScrollOnceByTheirSum)
{
    HostWidget host;
    host.resize(100, 100);
    struct Sink : View
    {
        using View::View;
        QList<QPointF> deltas;
        QList<unsigned> flags;
        bool scrollWheel(Event &e) override
        {
            deltas << e.scrollDelta();
            flags << e.modifierFlags();
            return true;
        }
    };
    auto sink = std::make_shared<Sink>(QRectF(0, 0, 100, 100));
    host.window()->addSubview(sink);
    // Sends one wheel event of the given number of notches, without running the posted events.
    // Negative notches turn towards the user.
    auto turn = [&](int notches, Qt::KeyboardModifiers mods) {
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
            mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host, &wheel);
    };
    // A fast wheel: ten turns down before the event loop comes round scroll once, as far as all ten.
    for (int i = 0; i < 10; ++i)
        turn(-1, Qt::NoModifier);
    // Nothing may reach the view while the turns are still being collected.
    EXPECT_TRUE(sink->deltas.isEmpty());
    QCoreApplication::sendPostedEvents();
    // Ten turns of -40 points each make one delivery of -400.
    EXPECT_EQ(sink->deltas, QList<QPointF> { QPointF(0, -400) });
    // Nothing is left to scroll on after the wheel stopped.
    QCoreApplication::sendPostedEvents();
    // The second round must add no delivery, which shows that the collected sum was cleared when
    // it was handed over.
    EXPECT_EQ(sink->deltas.size(), 1);
    // A turn with Ctrl is a zoom step of its own, after the plain turns before it.
    sink->deltas.clear();
    sink->flags.clear();
    // The plain turn is still waiting when the first Ctrl turn comes. It must be neither merged
    // with that turn nor overtaken by it, and the two Ctrl turns must not be merged with each
    // other, so three deliveries are expected.
    turn(-1, Qt::NoModifier);
    turn(1, Qt::ControlModifier);
    turn(1, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sink->deltas, (QList<QPointF> { QPointF(0, -40), QPointF(0, 40), QPointF(0, 40) }));
    // Qt's Control modifier reaches the view as KeyModifierCommand.
    EXPECT_EQ(sink->flags, (QList<unsigned> { 0, KeyModifierCommand, KeyModifierCommand }));
}

// The cases build on each other: each changes the same scroller, syncs the host, and then reads
// where the native widget ended up. syncNow() does the placing at once, so no event loop has to
// run in between.
TEST(HostWidget, NativeWidgetFollowsItsViewAndItsAncestorsClip)
{
    HostWidget host;
    host.resize(300, 300);
    auto scroller = std::make_shared<View>(QRectF(50, 50, 100, 100));
    scroller->setClipsToBounds(true);
    auto field = std::make_shared<NativeWidgetView>(QRectF(10, 60, 80, 60));
    field->setWidget(new QLineEdit);
    host.window()->addSubview(scroller);
    scroller->addSubview(field);

    // The geometry is in the host's coordinates and the mask in the widget's own. Both are left
    // empty where the widget is expected to be hidden, as they aren't checked then.
    struct Case
    {
        const char *why;
        std::function<void()> change;
        bool visible;
        QRect geometry;
        QRegion mask; // empty: no mask
    } cases[] = {
        { "placed at the view's window rectangle, cut at the clipping parent", [] {}, true,
            QRect(60, 110, 80, 60), QRegion(0, 0, 80, 40) },
        { "scrolling moves it with the content", [&] { scroller->setBounds(QRectF(0, 30, 100, 100)); }, true,
            QRect(60, 80, 80, 60), QRegion() },
        { "scrolled out of the clip: hidden", [&] { scroller->setBounds(QRectF(0, 200, 100, 100)); }, false,
            {}, {} },
        { "a hidden ancestor hides it",
            [&] {
                // Scrolls back to where the field was fully visible, so that the hidden ancestor
                // is the sole reason left for hiding it.
                scroller->setBounds(QRectF(0, 30, 100, 100));
                scroller->setHidden(true);
            },
            false, {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        c.change();
        host.syncNow();
        QWidget *w = field->widget();
        EXPECT_EQ(w->parentWidget(), &host);
        // The host isn't shown in this test, so isVisible() would be false for each child.
        // isHidden() reads the widget's own state instead.
        EXPECT_EQ(!w->isHidden(), c.visible);
        if (!c.visible)
            continue;
        EXPECT_EQ(w->geometry(), c.geometry);
        EXPECT_EQ(w->mask(), c.mask);
    }
}

// The keys are sent straight to the line edit, the way Qt delivers them to a widget with focus.
// The command must be picked out on that path, while the same key without the modifier has to end
// up as text.
TEST(HostWidget, FocusedTextFieldTypesButDoesNotSwallowKeyCommands)
{
    HostWidget host;
    host.resize(300, 300);
    struct Root : View
    {
        using View::View;
        int finds = 0;
        QList<KeyCommand> keyCommands() const override
        {
            // keyCommands() is const but running the command counts up a member, hence the
            // const_cast. The root object itself isn't const, so changing it is allowed.
            return { KeyCommand(
                "f", KeyModifierCommand, [this](const KeyCommand &) { ++const_cast<Root *>(this)->finds; }) };
        }
    };
    auto root = std::make_shared<Root>(QRectF(0, 0, 300, 300));
    host.window()->addSubview(root);
    auto field = std::make_shared<NativeWidgetView>(QRectF(10, 10, 100, 30));
    auto *edit = new QLineEdit;
    field->setWidget(edit);
    root->addSubview(field);
    // Makes the line edit a child of the host before the focus is asked for.
    host.syncNow();
    ASSERT_TRUE(field->becomeFirstResponder());

    // The text "\x06" is the control character that Ctrl+F produces, so the event looks like a
    // typed one.
    QKeyEvent commandF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, "\x06");
    QApplication::sendEvent(edit, &commandF);
    QKeyEvent plainF(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "f");
    QApplication::sendEvent(edit, &plainF);
    // One run for two presses: the plain F must not trigger the command, and the Ctrl+F must leave
    // no text behind.
    EXPECT_EQ(root->finds, 1);
    EXPECT_EQ(edit->text(), "f");

    // Focus given to the widget by Qt (a click) makes its view first responder.
    ASSERT_TRUE(host.window()->endEditing(true));
    EXPECT_EQ(host.window()->firstResponder(), nullptr);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &focusIn);
    EXPECT_EQ(host.window()->firstResponder(), field.get());
}

TEST(HostWidget, AViewSlidingOutGoesWithTheWindowNotWithTheProcess)
{
    // A card slides out of a window that is taken down at once (the application quits): the view
    // its animation's completion holds is gone with the window, and the completion has removed it.
    std::weak_ptr<View> card;
    // Starts as true, so finding false at the end proves that the completion really ran, and with
    // finished set to false.
    bool removedFinished = true;
    // The animator is shared by the process, so the count is compared with its earlier value and
    // not with zero.
    const int runningBefore = ViewAnimator::shared().runningCount();
    {
        HostWidget host;
        host.resize(300, 200);
        auto view = std::make_shared<View>(QRectF(0, 0, 100, 100));
        host.window()->addSubview(view);
        card = view;
        // The slide has to be still running when the block ends, as that is what makes the host's
        // destruction cut it short.
        View::animate(
            10, [&] { view->setFrame(QRectF(0, 200, 100, 100)); },
            [view, &removedFinished](bool finished) {
                removedFinished = finished;
                view->removeFromSuperview();
            });
        // Gives up the test's own reference, so that the weak pointer tells whether the window and
        // the animation have let go as well.
        view.reset();
        ASSERT_FALSE(card.expired()) << "the running animation holds the card";
    }
    EXPECT_TRUE(card.expired()) << "nothing holds the card after its window went";
    EXPECT_FALSE(removedFinished) << "the slide was cut short";
    EXPECT_EQ(ViewAnimator::shared().runningCount(), runningBefore);
}

// The plane's mask is the popover's rectangle and not the whole host. Once no view needs the
// plane, the next sync hides it. The host is shown first because Qt reports a child widget as
// visible only when its parents are shown.
TEST(HostWidget, UpperPlaneCoversOnlyItsViews)
{
    HostWidget host;
    host.resize(200, 200);
    host.show();
    auto popover = std::make_shared<View>(QRectF(20, 20, 50, 40));
    popover->setPaintsAboveNativeWidgets(true);
    host.window()->addSubview(popover);
    host.syncNow();
    EXPECT_TRUE(host.upperPlane()->isVisible());
    EXPECT_EQ(host.upperPlane()->mask(), QRegion(20, 20, 50, 40));
    popover->removeFromSuperview();
    host.syncNow();
    EXPECT_FALSE(host.upperPlane()->isVisible());
}

// The display itself isn't hidden, its parent is, so looking at the view's own flag wouldn't be
// enough: the state of its ancestors counts.
TEST(HostWidget, UpperPlaneLeavesOutViewsOfAHiddenPane)
{
    HostWidget host;
    host.resize(200, 200);
    host.show();
    auto pane = std::make_shared<View>(QRectF(0, 0, 200, 200));
    auto hud = std::make_shared<View>(QRectF(60, 60, 80, 80));
    hud->setBackgroundColor(Qt::black);
    hud->setPaintsAboveNativeWidgets(true);
    pane->addSubview(hud);
    host.window()->addSubview(pane);
    pane->setHidden(true);
    host.syncNow();
    EXPECT_FALSE(host.upperPlane()->isVisible()) << "a hidden pane's progress display is not drawn";
    // Showing the pane again must bring the plane back with nothing done to the display itself.
    // The pane sits at the origin, so the mask equals the display's frame.
    pane->setHidden(false);
    host.syncNow();
    EXPECT_TRUE(host.upperPlane()->isVisible());
    EXPECT_EQ(host.upperPlane()->mask(), QRegion(60, 60, 80, 80));
}

// Each case puts a view on the main plane and compares the upper plane's paint counter before and
// after. Painting happens in the event loop, so every sync is followed by processEvents() before
// the counter is read.
TEST(HostWidget, UpperPlaneRepaintsOnlyWhereItsViewsAre)
{
    HostWidget host;
    host.resize(600, 400);
    host.show();
    auto below = std::make_shared<View>(QRectF(0, 0, 600, 400));
    below->setBackgroundColor(Qt::white);
    host.window()->addSubview(below);
    auto field = std::make_shared<NativeWidgetView>(QRectF(400, 300, 150, 30));
    auto *edit = new QLineEdit;
    field->setWidget(edit);
    below->addSubview(field);
    // A clear full-window cover with a popover on it, as Popover and PopupMenu present.
    ModalOverlay overlay(host.window(), QColor(Qt::transparent), {});
    auto bubble = std::make_shared<View>(QRectF(100, 100, 120, 80));
    bubble->setBackgroundColor(Qt::blue);
    bubble->layer()->setShadowOpacity(0.3);
    bubble->layer()->setShadowRadius(6);
    overlay.view()->addSubview(bubble);
    host.syncNow();
    QApplication::processEvents();
    UpperPlaneWidget *upper = host.upperPlane();
    ASSERT_TRUE(upper->isVisible());
    // visualExtent() takes in the shadow, the conversion with nullptr gives window coordinates,
    // and toAlignedRect() rounds outwards, so pixels covered in part stay inside the mask.
    EXPECT_EQ(upper->mask(), QRegion(bubble->convertRectTo(bubble->visualExtent(), nullptr).toAlignedRect()))
        << "the bubble and its shadow only, not the clear cover";
    EXPECT_TRUE(edit->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "clicks on the field reach the cover";

    struct Case
    {
        const char *why;
        QRectF changed; // a main-plane view appears here
        bool upperPaints;
    };
    // The bubble spans (100, 100) to (220, 180) plus a shadow of radius 6. The first rectangle
    // starts at x 300 and the second at (400, 300), both well clear of it; the third lies inside
    // the bubble.
    const Case cases[] = {
        { "main-plane changes away from the popover leave the upper plane alone", { 300, 10, 200, 200 },
            false },
        { "the native field's area is not the upper plane's either", { 400, 300, 100, 20 }, false },
        { "a change under the popover shows through it: the plane repaints there", { 150, 150, 20, 20 },
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Read anew for each case, so earlier paints don't count.
        const int paints = upper->paintCount();
        auto v = std::make_shared<View>(c.changed);
        v->setBackgroundColor(Qt::red);
        below->addSubview(v);
        host.syncNow();
        QApplication::processEvents();
        EXPECT_EQ(upper->paintCount() > paints, c.upperPaints);
        // Taking the view away causes repaints too. They are worked off here, so that they don't
        // fall into the next case's count.
        v->removeFromSuperview();
        host.syncNow();
        QApplication::processEvents();
    }
    // Closing the overlay has to undo both effects: the plane goes, and the native field takes
    // mouse events again.
    overlay.close();
    host.syncNow();
    EXPECT_FALSE(upper->isVisible());
    EXPECT_FALSE(edit->testAttribute(Qt::WA_TransparentForMouseEvents));
}

namespace {
// Native content (a web page's widget) that counts the presses it gets.
class PressedWidget : public QWidget
{
public:
    int presses = 0;

protected:
    // Leaves the event accepted. QWidget's own handler would ignore it, and Qt would then pass the
    // press on to the parent widget.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A click as the window system delivers it: to the widget under the point, else to the host.
void clickAt(HostWidget &host, const QPoint &point)
{
    // childAt() passes over hidden children and those with WA_TransparentForMouseEvents, so this
    // lookup shows whether the host has opened or closed the native widget to the mouse.
    QWidget *target = host.childAt(point);
    if (!target)
        target = &host;
    // The event's position must be in the receiver's own coordinates, while the global position is
    // worked out from the host for either receiver.
    const QPointF local = target->mapFrom(&host, point);
    QMouseEvent press(QEvent::MouseButtonPress, local, host.mapToGlobal(QPointF(point)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, host.mapToGlobal(QPointF(point)), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}
} // namespace

// The same click is sent under a cover that differs in one flag. With interaction off, the page's
// widget gets it; with interaction on, the host gets it and turns it into a touch on the cover. In
// both cases the cover is drawn over the page, so drawing order alone must not decide who is
// clicked.
TEST(HostWidget, AClickUnderAProgressDisplayThatLetsTouchesThroughReachesTheNativeWidget)
{
    struct Cover : View
    {
        using View::View;
        int touches = 0;
        void touchesBegan(const TouchSet &, Event &) override { ++touches; }
    };
    struct Case
    {
        const char *why;
        bool coverTakesTouches;
    };
    const Case cases[] = {
        { "a spinner over a loading page lets the page be clicked", false },
        { "a display that takes its touches keeps them from the page", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new host for each case, so the counters and the page's mouse state start afresh.
        HostWidget host;
        host.resize(300, 200);
        host.show();
        auto page = std::make_shared<NativeWidgetView>(QRectF(0, 0, 300, 200));
        auto *content = new PressedWidget;
        page->setWidget(content);
        host.window()->addSubview(page);
        // Drawn over the whole page, as a progress display is.
        auto cover = std::make_shared<Cover>(QRectF(0, 0, 300, 200));
        cover->setBackgroundColor(QColor(0, 0, 0, 60));
        cover->setPaintsAboveNativeWidgets(true);
        cover->setUserInteractionEnabled(c.coverTakesTouches);
        host.window()->addSubview(cover);
        host.syncNow();
        QApplication::processEvents();
        ASSERT_TRUE(host.upperPlane()->isVisible()) << "the cover is drawn over the page";
        clickAt(host, QPoint(150, 100));
        // Both counters are checked, so a click that reached both sides or neither would fail.
        EXPECT_EQ(content->presses, c.coverTakesTouches ? 0 : 1);
        EXPECT_EQ(cover->touches, c.coverTakesTouches ? 1 : 0);
    }
}

namespace {
// A popover body that counts its drawing; it draws straight into the painter on every paint, so
// each render of the upper plane over it is one call.
class CountingBubble : public View
{
public:
    explicit CountingBubble(const QRectF &frame)
        : View(frame)
    {
        setDrawsWithoutBackingImage(true);
    }
    // Fills the whole bounds whatever part is asked for, so one call gives the complete popover.
    void drawRect(QPainter &painter, const QRectF &) override
    {
        ++draws;
        painter.fillRect(bounds(), fill);
    }
    int draws = 0;
    QColor fill = Qt::blue;
};
} // namespace

// Two counters are set against each other: paintCount() goes up when the plane is painted, draws
// goes up when the popover is drawn anew. A change below must raise the first by one and leave the
// second alone; a change on the popover must raise the second.
TEST(HostWidget, UpperPlaneCopiesItsCachedDrawingWhileOnlyTheMainPlaneChangesUnderIt)
{
    HostWidget host;
    host.resize(400, 300);
    host.show();
    auto below = std::make_shared<View>(QRectF(0, 0, 400, 300));
    below->setBackgroundColor(Qt::white);
    host.window()->addSubview(below);
    auto row = std::make_shared<View>(QRectF(0, 100, 400, 40));
    row->setBackgroundColor(Qt::gray);
    below->addSubview(row);
    ModalOverlay overlay(host.window(), QColor(Qt::transparent), {});
    auto bubble = std::make_shared<CountingBubble>(QRectF(100, 80, 120, 80));
    bubble->layer()->setShadowOpacity(0.3);
    bubble->layer()->setShadowRadius(6);
    overlay.view()->addSubview(bubble);
    host.syncNow();
    QApplication::processEvents();
    UpperPlaneWidget *upper = host.upperPlane();
    ASSERT_TRUE(upper->isVisible());
    // The first drawing must be done before the cases start, otherwise it would be counted as a
    // redraw in the first one.
    ASSERT_GT(bubble->draws, 0);

    struct Case
    {
        const char *why;
        std::function<void()> change;
    };
    // The changes add up from case to case, and each overlaps the bubble at (100, 80) to (220,
    // 160): the row covers y 100 to 140 at first and 110 to 150 after its move, and the new view
    // lies at (150, 90).
    const Case cases[] = {
        { "a row under the popover moves, as a scrolled table's do",
            [&] {
                row->setFrame({ 0, 110, 400, 40 });
            } },
        { "a row under the popover changes colour", [&] { row->setBackgroundColor(Qt::red); } },
        { "a view appears under the popover",
            [&] { below->addSubview(std::make_shared<View>(QRectF(150, 90, 30, 30))); } },
        { "the whole main-plane backdrop changes", [&] { below->setBackgroundColor(Qt::yellow); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Both counts are taken after the previous case's grab(), so painting caused by the grab
        // isn't put down to this case.
        const int draws = bubble->draws, paints = upper->paintCount();
        c.change();
        host.syncNow();
        QApplication::processEvents();
        EXPECT_EQ(upper->paintCount(), paints + 1) << "the plane is painted over the changed rows, once";
        EXPECT_EQ(bubble->draws, draws) << "from its cached image, without drawing the popover";
        // The point (160, 120) is the centre of the bubble: 100 + 120 / 2 and 80 + 80 / 2.
        EXPECT_EQ(host.grab().toImage().pixelColor(160, 120), QColor(Qt::blue)) << "the popover still shows";
    }

    // A change on the popover itself is drawn again, and shows.
    const int draws = bubble->draws;
    bubble->fill = Qt::green;
    // Setting the fill is a plain member write the view can't notice, so it has to be told to draw
    // again.
    bubble->setNeedsDisplay();
    host.syncNow();
    QApplication::processEvents();
    EXPECT_GT(bubble->draws, draws);
    EXPECT_EQ(host.grab().toImage().pixelColor(160, 120), QColor(Qt::green));
    overlay.close();
    host.syncNow();
}

// The root offers commands on the same keys a text field edits with. The steps run in order on one
// field, and each starts from the text, selection and clipboard the step before left behind.
TEST(HostWidget, FocusedFieldGetsEditingKeysBeforeKeyCommandsOnTheSameKeys)
{
    HostWidget host;
    host.resize(300, 300);
    struct Root : View
    {
        using View::View;
        QStringList ran;
        QList<KeyCommand> keyCommands() const override
        {
            QList<KeyCommand> out;
            // The lambda copies the pointer and not the characters. That holds because these are
            // string literals, which live as long as the program.
            for (const char *key : { "a", "c", "v", "x", "z", "n" }) {
                out << KeyCommand(key, KeyModifierCommand,
                    [this, key](const KeyCommand &) { const_cast<Root *>(this)->ran << key; });
            }
            out << KeyCommand("\r", KeyModifierCommand,
                [this](const KeyCommand &) { const_cast<Root *>(this)->ran << "return"; });
            out << KeyCommand(KeyCommand::kInputEscape, 0,
                [this](const KeyCommand &) { const_cast<Root *>(this)->ran << "escape"; });
            return out;
        }
    };
    auto root = std::make_shared<Root>(QRectF(0, 0, 300, 300));
    host.window()->addSubview(root);
    auto field = std::make_shared<NativeWidgetView>(QRectF(10, 10, 200, 30));
    auto *edit = new QLineEdit;
    field->setWidget(edit);
    root->addSubview(field);
    host.syncNow();
    ASSERT_TRUE(field->becomeFirstResponder());
    // setText() also clears the line edit's undo history, so the steps start with nothing to undo.
    edit->setText("hello");
    edit->setCursorPosition(5);

    struct Step
    {
        const char *why;
        Qt::Key key;
        QString text; // the field's text after the key
        // The list grows over the steps. It stays empty through the five editing keys, which shows
        // that none of them ran the root's command as well.
        QStringList ran; // key commands run so far
    };
    const Step steps[] = {
        { "Ctrl+A selects all in the field", Qt::Key_A, "hello", {} },
        { "Ctrl+C copies the selection", Qt::Key_C, "hello", {} },
        { "Ctrl+X cuts it", Qt::Key_X, "", {} },
        { "Ctrl+V pastes it back", Qt::Key_V, "hello", {} },
        { "Ctrl+Z undoes the paste", Qt::Key_Z, "", {} },
        { "Ctrl+Return still ends editing through its key command", Qt::Key_Return, "", { "return" } },
        { "Ctrl+N still reaches its key command", Qt::Key_N, "", { "return", "n" } },
        { "Escape still reaches its key command", Qt::Key_Escape, "", { "return", "n", "escape" } },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        const Qt::KeyboardModifiers mods = s.key == Qt::Key_Escape ? Qt::NoModifier : Qt::ControlModifier;
        // Keeping the low five bits turns a letter into its control character: A is 0x41, which
        // gives 0x01, and Z is 0x5a, which gives 0x1a. Escape is sent without a modifier and with
        // its own character.
        const QString text = s.key == Qt::Key_Escape ? QString("\x1b") : QString(QChar(s.key & 0x1f));
        QKeyEvent press(QEvent::KeyPress, s.key, mods, text);
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->text(), s.text);
        EXPECT_EQ(root->ran, s.ran);
    }
    // Looks at the system clipboard, since the field's text alone wouldn't show that the copied
    // text left the field.
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
}
