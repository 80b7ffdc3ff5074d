// The reader's page gestures and its book scroll view: where selection and highlight pans record
// their start, which touches the drawing pan hands to the drawing editor (stylus mode, finger
// count, the focused note's handle, the tool), the switch to stylus mode on the first pen touch,
// and the modified wheel's zoom steps about the pointer.
#include "reader/PageViewFixture.h"

#include "base/views/SelectionPanGesture.h"
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/DrawPanGesture.h"
#include "reader/DrawingEditor.h"
#include "reader/FocusNote.h"
#include "reader/HighlightPanGesture.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageSelection.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIToolBar.h"
#include "support/DrawingStrokes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>

using namespace vltest;

namespace {

// Counts highlightModeChanged posts and remembers their senders.
struct ModeChanges
{
    ModeChanges()
    {
        // The centre is shared by the whole process and the handler captures this, so the token is
        // kept for the destructor: without the removal, a later post would append to a list that
        // is gone. The object must stay where it was built, because a copy would share the token
        // and remove the handler early.
        token = fnd::NotificationCenter::defaultCenter().addHandler(notif::kHighlightModeChanged, nullptr,
            [this](const fnd::Notification &n) { senders << n.sender(); });
    }
    ~ModeChanges() { fnd::NotificationCenter::defaultCenter().removeObserverById(token); }
    QList<const void *> senders;
    fnd::NotificationCenter::ObserverId token = 0;
};

} // namespace

// A reader in a pane, its view filling a window, one page scroll view in it (page 1 at 600 x 800
// points), and the drawing pan on the reader's view. The page scroll view takes no touches here,
// so every touch reaches the reader's view and its recognisers.
class DrawPanTest : public PageViewTest
{
protected:
    // Builds from the outside in: the pane gets the reader, the reader gets its editor and view,
    // and the view joins the window before the page is laid out in it. The drawing pan comes last
    // and is handed just the reader, so pane, editor and mode must already be in place behind it.
    void SetUp() override
    {
        PageViewTest::SetUp();
        // Two clocks are held still. The delay before the mode change is posted runs on
        // fnd::Clock, while touch samples and frames run on AnimationClock. A test moves each by
        // hand, so it can check a delay to the millisecond without waiting.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        pane = std::make_shared<CvUIDetailViewController>();
        pane->setBookViewController(reader);
        editor = std::make_shared<HighlightViewController>();
        reader->drawingEditor().setEditor(editor);
        // Mode 4 draws, so a plain drag reaches the editor by default. Tests that need a tool that
        // does not draw switch to mode 3 or mode 2 themselves.
        reader->setHighlightMode(4);
        readerView = std::make_shared<ui::View>(QRectF(0, 0, kW, kH));
        reader->setView(readerView);
        window->addSubview(readerView);
        page = std::make_shared<PDFPageScrollView>(QRectF(0, 0, kW, kH));
        page->setUserInteractionEnabled(false);
        readerView->addSubview(page);
        reader->layout().configurePage(page, 0);
        gesture = std::make_shared<DrawPanGesture>();
        gesture->setController(reader);
        readerView->addGestureRecognizer(gesture);
        // The standard defaults outlive a single test, and a pen stroke in an earlier one sets
        // this key. Left in place, it would break the check that finger touches leave the key
        // unset.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(DrawPanGesture::kApplePencilModeKey);
    }
    void TearDown() override
    {
        // Page views hold the document's engine handle: they go before the document closes.
        page->removeFromSuperview();
        page.reset();
        gesture.reset();
        readerView.reset();
        window.reset();
        pane.reset();
        // Both clocks are process-wide, so they go back to real time here. Otherwise the next test
        // class in the same run would start with time standing still.
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        PageViewTest::TearDown();
    }
    // A touch from `from` moved in three steps by (60, 40) and lifted, or cancelled.
    enum class End { Lift, Cancel };
    // Makes three moves of (20, 13) each: from (100, 100) the samples are (120, 113), (140, 126)
    // and (160, 139). The lift repeats the last point and so adds no movement, which is why a
    // complete drag is logged as "stroke 3", one for each move.
    void drag(QPointF from, ui::Touch::Type type, End end = End::Lift)
    {
        const int id = window->beginTouch(from, next(), type);
        for (int i = 1; i <= 3; ++i)
            window->moveTouch(id, from + QPointF(20, 13) * i, next());
        if (end == End::Lift)
            window->endTouch(id, from + QPointF(60, 39), next());
        else
            window->cancelTouch(id, next());
    }
    // Gives every touch sample its own timestamp, 0.02 s after the one before, and first runs the
    // animation clock up to it so that frame work falls between samples. fnd::Clock does not move
    // here, so a whole drag passes without using up any of the mode change's delay.
    double next()
    {
        m_time += 0.02;
        ui::AnimationClock::shared().advanceTo(m_time);
        return m_time;
    }
    // A rectangle of page 1 (page coordinates) whose end handle, 5 points below its bottom-right
    // corner on screen, lies at `handle` of the window.
    QRectF endingAt(QPointF handle) const
    {
        PDFPageView *view = page->imageView();
        const QPointF corner = view->convertPointFrom(handle, nullptr) - QPointF(0, 5);
        return view->viewRectToCvt(QRectF(corner - QPointF(50, 15), corner));
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, kW, kH));
    std::shared_ptr<CvUIDetailViewController> pane;
    std::shared_ptr<HighlightViewController> editor;
    ui::ViewPtr readerView;
    std::shared_ptr<PDFPageScrollView> page;
    std::shared_ptr<DrawPanGesture> gesture;
    // Seconds on the animation clock. It only grows during a test, so touches from several drags
    // stay in time order.
    double m_time = 10;
};

TEST_F(DrawPanTest, FirstPenTouchSwitchesThePaneToStylusModeAndTellsTheToolBarOnce)
{
    // Listens before the drag, so a post made too early, during the stroke itself, would be caught
    // by the empty check below.
    ModeChanges changes;
    drag({ 100, 100 }, ui::Touch::Type::Stylus);
    EXPECT_TRUE(pane->applePencilMode());
    EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults().boolForKey(DrawPanGesture::kApplePencilModeKey));
    EXPECT_TRUE(changes.senders.isEmpty()) << "posted only 0.2 s later";
    // Stops one millisecond short of the delay and then adds that last one, which pins both sides
    // of the limit: nothing is posted before it, and exactly one post is made on it.
    fnd::Clock::advance(DrawPanGesture::kModeChangedDelayMs - 1);
    EXPECT_TRUE(changes.senders.isEmpty());
    fnd::Clock::advance(1);
    ASSERT_EQ(changes.senders.size(), 1);
    EXPECT_EQ(changes.senders.first(), static_cast<const void *>(gesture.get()));

    // Clears the log of the first stroke, so the "stroke 3" below can come from the second drag
    // alone.
    forgetStrokes(*editor);
    drag({ 100, 100 }, ui::Touch::Type::Stylus);
    // Waits well past the delay, so a second post that was merely scheduled would have arrived by
    // the time the senders are counted.
    fnd::Clock::advance(1000);
    EXPECT_EQ(changes.senders.size(), 1) << "the pane was already in stylus mode";
    EXPECT_EQ(strokesOf(*editor), "stroke 3") << "the second stroke reached the editor";
}

TEST_F(DrawPanTest, FingerTouchesLeaveThePaneAsItIs)
{
    ModeChanges changes;
    drag({ 100, 100 }, ui::Touch::Type::Direct);
    // A full second is longer than the post's delay, so the empty list means that no post was
    // scheduled, not that one is still waiting.
    fnd::Clock::advance(1000);
    EXPECT_FALSE(pane->applePencilMode());
    EXPECT_FALSE(fnd::UserDefaults::standardUserDefaults().boolForKey(DrawPanGesture::kApplePencilModeKey));
    EXPECT_TRUE(changes.senders.isEmpty());
}

TEST_F(DrawPanTest, WhichStrokesReachTheDrawingEditor)
{
    // Both notes' end handles lie at (400, 400) of the window.
    const QVariantList endsAtHandle { piece(1, endingAt({ 400, 400 })) };
    // The two notes have the same piece and the same style and differ only as objects. With both
    // handles at one point, the rows that use them show that focus decides who keeps the drag, not
    // geometry.
    const auto focused = note(endsAtHandle, false, QStringLiteral("tarnel-annotation3"));
    const auto other = note(endsAtHandle, false, QStringLiteral("tarnel-annotation3"));
    const char *const all = "stroke 3";
    struct Case
    {
        // One row sets up the pane's mode, the touch, the note on the page, the tool and the
        // editor, then gives the expected log. An empty log means that the editor heard nothing,
        // while "cancelled" means that it heard the stroke begin and then its cancellation.
        const char *why;
        bool stylusMode;
        ui::Touch::Type type;
        QPointF from;
        std::shared_ptr<CvBookNote> handleNote; // the page's note, its end handle at (400, 400)
        qint64 mode;
        bool withEditor;
        End end;
        const char *log;
    } cases[] = {
        { "a mouse drag draws while the pane is not in stylus mode", false, ui::Touch::Type::Direct,
            { 100, 100 }, nullptr, 4, true, End::Lift, all },
        { "in stylus mode a mouse or finger drag never reaches the editor", true, ui::Touch::Type::Direct,
            { 100, 100 }, nullptr, 4, true, End::Lift, "" },
        { "in stylus mode the pen draws", true, ui::Touch::Type::Stylus, { 100, 100 }, nullptr, 4, true,
            End::Lift, all },
        { "a drag from the focused note's handle stays with the reader to its end", false,
            ui::Touch::Type::Direct, { 400, 400 }, focused, 4, true, End::Lift, "" },
        { "and through its cancellation", false, ui::Touch::Type::Direct, { 400, 400 }, focused, 4, true,
            End::Cancel, "" },
        { "a handle of a note that is not focused does not hold the drag", false, ui::Touch::Type::Direct,
            { 400, 400 }, other, 4, true, End::Lift, all },
        { "a drag away from the focused note's handle draws", false, ui::Touch::Type::Direct, { 100, 100 },
            focused, 4, true, End::Lift, all },
        { "a cancelled stroke is cancelled in the editor", false, ui::Touch::Type::Direct, { 100, 100 },
            nullptr, 4, true, End::Cancel, "cancelled" },
        { "the lasso tool (mode 3) does not draw", false, ui::Touch::Type::Direct, { 100, 100 }, nullptr, 3,
            true, End::Lift, "" },
        { "no editor open: nothing to hand the stroke to", false, ui::Touch::Type::Direct, { 100, 100 },
            nullptr, 4, false, End::Lift, "" },
    };
    // The focus stays on this note for the whole table, and only the notes shown on the page
    // change. The rows without a handle note therefore also show that a focused note does not hold
    // drags when it is not among the page's notes.
    reader->focus().setNote(focused);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Every setting is written again for each row, because the reader, pane and editor are
        // shared by all rows and would otherwise carry over the previous row's state. The one pen
        // row already has stylus mode on, so no row sets off the switch to it.
        pane->setApplePencilMode(c.stylusMode);
        page->imageView()->setBookNotes(
            c.handleNote ? PDFPageView::NoteList { c.handleNote } : PDFPageView::NoteList {});
        reader->setHighlightMode(c.mode);
        // Taking the editor away from the reader does not destroy it, as the fixture still holds
        // it. Its log can therefore be read after the row without an editor.
        reader->drawingEditor().setEditor(c.withEditor ? editor : nullptr);
        forgetStrokes(*editor);
        drag(c.from, c.type, c.end);
        EXPECT_EQ(strokesOf(*editor), c.log);
        // Read after the lift or cancellation, so the flag has to outlast the drag. The notes are
        // compared as objects, which makes this true for just two rows: the drag from the focused
        // note's handle that lifts, and the one that is cancelled.
        EXPECT_EQ(gesture->hitNote(), c.handleNote == focused && c.from == QPointF(400, 400) && c.withEditor);
    }
}

TEST_F(DrawPanTest, AHandleOfTheSelectionHoldsTheDragOnlyWhileNoNoteIsFocused)
{
    const auto focused
        = note({ piece(1, QRectF(100, 100, 50, 50)) }, false, QStringLiteral("tarnel-annotation3"));
    // The current selection's end handle at (400, 400).
    const QRectF area = endingAt({ 400, 400 });
    // The selection starts and ends on page 1, running from the top-left to the bottom-right
    // corner of the area, so its end handle falls where endingAt put it, at (400, 400).
    const _PDF_Selection sel = selection(1, area.topLeft(), 1, area.bottomRight());
    reader->pageSelection().setPDFSelection(&sel, false, false);
    drag({ 400, 400 }, ui::Touch::Type::Direct);
    EXPECT_TRUE(gesture->hitNote());
    EXPECT_EQ(strokesOf(*editor), "") << "the drag moves the selection's end";

    // The selection is left as it was and the same drag is repeated, so the focus is the only
    // difference. The focused note's piece lies at (100, 100) on the page, away from the touch,
    // and its handles do not catch the drag either.
    reader->focus().setNote(focused);
    drag({ 400, 400 }, ui::Touch::Type::Direct);
    EXPECT_FALSE(gesture->hitNote());
    EXPECT_EQ(strokesOf(*editor), "stroke 3") << "with a note focused only its own handles hold a drag";
}

TEST_F(DrawPanTest, ATwoFingerTouchNeverReachesTheEditor)
{
    // Both fingers in one delivery, as a touch screen reports them landing together.
    ui::Touch first, second;
    // The touches are built by hand because the window's beginTouch takes a single touch, which
    // would make the fingers land one after the other. Each needs its window and view set, since
    // no window delivery does that here.
    for (auto *t : { &first, &second }) {
        t->setWindow(window.get());
        t->setView(readerView.get());
    }
    first.setWindowLocation({ 100, 100 });
    second.setWindowLocation({ 200, 100 });
    ui::Event event(ui::Event::Type::Touches, next());
    event.setAllTouches({ &first, &second });
    // The gesture is called directly, so the test also has to open and close the touch sequence
    // around the calls. It is closed before the window touches below start a sequence of their
    // own.
    gesture->sequenceBegan({ gesture.get() });
    gesture->interceptTouchesBegan({ &first, &second }, event);
    for (int i = 1; i <= 3; ++i) {
        first.moveTo(QPointF(100, 100 + 20 * i));
        second.moveTo(QPointF(200, 100 + 20 * i));
        first.setPhase(ui::Touch::Phase::Moved);
        second.setPhase(ui::Touch::Phase::Moved);
        gesture->interceptTouchesMoved({ &first, &second }, event);
    }
    first.setPhase(ui::Touch::Phase::Ended);
    second.setPhase(ui::Touch::Phase::Ended);
    gesture->interceptTouchesEnded({ &first, &second }, event);
    gesture->sequenceEnded();
    EXPECT_EQ(strokesOf(*editor), "");

    // A second finger that joins a stroke: the editor hears nothing while both are down; the
    // first finger, down alone again, closes its own stroke when it lifts.
    const int a = window->beginTouch({ 100, 100 }, next());
    // The only move made while one finger is down, and so the only one counted in "stroke 1". The
    // later move of the first finger to (100, 160) comes after the second has landed and is not
    // passed on. The log was empty before this part, so it needs no clearing.
    window->moveTouch(a, { 100, 130 }, next());
    const int b = window->beginTouch({ 200, 100 }, next());
    window->moveTouch(a, { 100, 160 }, next());
    window->moveTouch(b, { 200, 160 }, next());
    window->endTouch(b, { 200, 160 }, next());
    window->endTouch(a, { 100, 160 }, next());
    EXPECT_EQ(strokesOf(*editor), "stroke 1");
}

TEST_F(DrawPanTest, APenOnADrawingTabletDrawsAndThenTheMouseNoLonger)
{
    ui::HostWidget host(nullptr, window);
    // The widget gets the window's size so that a widget position and a window point are the same
    // numbers, and the samples can be written in window points.
    host.resize(int(kW), int(kH));
    const QPointingDevice pen(QStringLiteral("test pen"), 4711, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    // sendEvent delivers at once and returns when the event has been handled, so the event can
    // live on the stack. The buttons argument is what is held after the event, which is why the
    // release below passes NoButton.
    const auto tablet = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QTabletEvent event(type, &pen, at, host.mapToGlobal(at), 0.6, 0, 0, 0, 0, 0, Qt::NoModifier,
            Qt::LeftButton, buttons);
        QApplication::sendEvent(&host, &event);
    };
    const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, host.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&host, &event);
    };

    // A frame passes after each sample, so each reaches the editor as a move of its own.
    tablet(QEvent::TabletPress, { 100, 100 }, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i) {
        tablet(QEvent::TabletMove, QPointF(100, 100) + QPointF(20, 13) * i, Qt::LeftButton);
        next();
    }
    tablet(QEvent::TabletRelease, { 160, 139 }, Qt::NoButton);
    EXPECT_TRUE(pane->applePencilMode()) << "the tablet's pen is a stylus touch";
    EXPECT_EQ(strokesOf(*editor), "stroke 3");

    forgetStrokes(*editor);
    // Relies on the pen stroke above having put the pane into stylus mode; the test never sets the
    // mode itself. Run before the pen, the same mouse drag would draw.
    mouse(QEvent::MouseButtonPress, { 100, 300 }, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i)
        mouse(QEvent::MouseMove, QPointF(100, 300) + QPointF(20, 13) * i, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, { 160, 339 }, Qt::NoButton);
    EXPECT_EQ(strokesOf(*editor), "") << "in stylus mode the mouse is left to the reader";
}

TEST_F(DrawPanTest, ADrawingToolClosesThePaletteAndStartsThePenAtTheTouch)
{
    readerView->setFrame(QRectF(0, 0, kW, kH)); // reader view = window coordinates
    // An open palette is put in place first, because the check for null below would prove nothing
    // if there had been none to close.
    pane->fToolBar()->setPaletteContextMenu(std::make_shared<CvContextMenu>());
    // Set by hand so that the start of a pen stroke shows: it clears the flag, and a drag that
    // does not draw leaves it set.
    editor->setNonTouched(true);
    drag({ 120, 140 }, ui::Touch::Type::Stylus);
    EXPECT_EQ(pane->fToolBar()->paletteContextMenu(), nullptr) << "the open palette closed";
    EXPECT_FALSE(editor->nonTouched()) << "the pen started in the drawing editor";

    reader->setHighlightMode(2);
    editor->setNonTouched(true);
    // A stylus again, not a finger: the first drag has put the pane into stylus mode, where a
    // finger is kept from the editor whatever the tool. With the pen, the tool alone decides.
    drag({ 120, 140 }, ui::Touch::Type::Stylus);
    EXPECT_TRUE(editor->nonTouched()) << "the area tool does not draw";
}

TEST_F(DrawPanTest, SelectionAndHighlightPansRememberWhereTheyBegan)
{
    // Moves the view off the window's origin so that the two coordinate systems differ. The touch
    // at (150, 220) in the window becomes (150 - 50, 220 - 20) = (100, 200) in the view, and a
    // start kept in the wrong system would show.
    readerView->setFrame(QRectF(50, 20, kW - 50, kH - 20));
    auto selection = std::make_shared<SelectionPanGesture>();
    auto highlight = std::make_shared<HighlightPanGesture>();
    readerView->addGestureRecognizer(selection);
    readerView->addGestureRecognizer(highlight);
    drag({ 150, 220 }, ui::Touch::Type::Direct);
    // The starts are read after the drag has moved on and lifted, so they must still be the first
    // point and not the last one.
    EXPECT_EQ(selection->panStartWindow(), QPointF(150, 220));
    EXPECT_EQ(selection->panStartInView(readerView.get()), QPointF(100, 200));
    EXPECT_EQ(highlight->startPos(), QPointF(100, 200)) << "in the recogniser's own view";
}

// ---- The reader's book scroll view --------------------------------------------------------------

namespace {

// Names the view that the scroll view scales. The pointer is not owned: the fixture sets it in
// SetUp and keeps the column alive.
struct ColumnDelegate : ui::ScrollViewDelegate
{
    ui::View *column = nullptr;
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return column; }
};

} // namespace

class BookScrollViewTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        ui::AnimationClock::shared().setManual(true);
        window->addSubview(scroll);
        scroll->addSubview(column);
        scroll->setContentSize(column->frame().size());
        delegate.column = column.get();
        scroll->setDelegate(&delegate);
        // The limits leave room for three steps either way: 0.343 lies above 0.25, and 1 / 0.343,
        // about 2.92, lies below 4. Only the row that raises the minimum to 0.5 runs into a limit.
        scroll->setMinimumZoomScale(0.25);
        scroll->setMaximumZoomScale(4);
        scroll->setController(reader);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so the delegate goes before the scroll view that
        // points to it. Clearing the pointer here keeps the scroll view from calling a dead object
        // while it is torn down.
        scroll->setDelegate(nullptr);
        ui::AnimationClock::shared().setManual(false);
        PageViewTest::TearDown();
    }
    // Sends one wheel event 0.02 s after the last, close enough for three in a row to count as one
    // burst, and returns what the window reports for it.
    bool wheel(QPointF at, QPointF delta, ui::KeyModifierFlags flags)
    {
        m_time += 0.02;
        ui::AnimationClock::shared().advanceTo(m_time);
        return window->sendScrollWheel(at, delta, false, m_time, flags);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    std::shared_ptr<CvUIBookScrollView> scroll = std::make_shared<CvUIBookScrollView>(QRectF(0, 0, 800, 600));
    ui::ViewPtr column = std::make_shared<ui::View>(QRectF(0, 0, 4000, 20000));
    ColumnDelegate delegate;
    double m_time = 10;
};

TEST_F(BookScrollViewTest, ModifiedWheelZoomsTheColumnInStepsAboutThePointer)
{
    // The effect picks the check made after the zoom: the point under the pointer stays, the
    // offset moves by the wheel's delta, or the offset does not change at all.
    enum Effect { Zooms, Scrolls, Nothing };
    struct Case
    {
        const char *why;
        int viewmode;
        ui::KeyModifierFlags flags;
        qreal minimum;
        QPointF delta; // per event, three events
        qreal zoom; // expected after them
        Effect effect;
    } cases[] = {
        { "three steps out with Command: 1.0 to 0.343", 1, ui::KeyModifierCommand, 0.25, { 0, -10 }, 0.343,
            Zooms },
        { "held at the minimum zoom", 1, ui::KeyModifierCommand, 0.5, { 0, -10 }, 0.5, Zooms },
        { "Control zooms in by 1 / 0.7 a step", 1, ui::KeyModifierControl, 0.25, { 0, 10 },
            1 / (0.7 * 0.7 * 0.7), Zooms },
        { "Option zooms too", 1, ui::KeyModifierAlternate, 0.25, { 0, -10 }, 0.343, Zooms },
        { "a horizontal wheel with a modifier does nothing", 1, ui::KeyModifierCommand, 0.25, { 10, 0 }, 1,
            Nothing },
        { "without a modifier the wheel scrolls", 1, 0, 0.25, { 0, -10 }, 1, Scrolls },
        { "Option in horizontal paging scrolls", 0, ui::KeyModifierAlternate, 0.25, { 0, -10 }, 1, Scrolls },
    };
    // Far enough from the column's edges that no row is stopped by them. At zoom 1 the pointer is
    // over column point (1300, 5200). Zoomed to 0.343, keeping it there needs an offset of (1300 x
    // 0.343 - 300, 5200 x 0.343 - 200) = (145.9, 1583.6), still inside the content.
    const QPointF start(1000, 5000);
    const QPointF pointer(300, 200); // window = the scroll view's visible area
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setViewmode(c.viewmode);
        scroll->setMinimumZoomScale(c.minimum);
        // The zoom goes back to 1 before the offset is set, so that the offset is in unzoomed
        // points and is not shifted by the zoom change afterwards.
        scroll->setZoomScale(1);
        scroll->setContentOffset(start);
        const QPointF under = column->convertPointFrom(pointer, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(wheel(pointer, c.delta, c.flags));
        // Each step multiplies by 0.7 or divides by it: 1, 0.7, 0.49, 0.343. With the minimum at
        // 0.5, the second step would give 0.49, so it is held at 0.5 and the third changes
        // nothing.
        EXPECT_NEAR(scroll->zoomScale(), c.zoom, 1e-9);
        switch (c.effect) {
        case Zooms: {
            const QPointF now = column->convertPointTo(under, nullptr);
            EXPECT_NEAR(now.x(), pointer.x(), 1e-6) << "the column point under the pointer stays";
            EXPECT_NEAR(now.y(), pointer.y(), 1e-6);
            break;
        }
        case Scrolls:
            // Three events of -10 move the offset by +30, from (1000, 5000) to (1000, 5030): a
            // negative delta scrolls further down the column.
            EXPECT_EQ(scroll->contentOffset(), start + QPointF(0, 30));
            break;
        case Nothing:
            // The window still reports these events as handled, so the wheel is taken without
            // scrolling or zooming.
            EXPECT_EQ(scroll->contentOffset(), start);
            break;
        }
        ui::AnimationClock::shared().advanceTo(m_time += 1); // the wheel burst ends
    }
}
