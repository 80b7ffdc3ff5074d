// The touch window, the host view and the drag source in-process: last touch, popup and book-tip
// dismissal, tap forwarding on a fake clock, drop routing to stand-in targets, the modifier flags
// and the drag image and data of a selection dragged out, and the Ctrl+Alt click's quick look.
#include "app/CvDragSourceView.h"
#include "app/CvUIKitView.h"
#include "app/CvWindow.h"
#include "app/ReaderRequests.h"
#include "base/views/CvUIDragProcess.h"
#include "base/views/TapDetectingWindowDelegate.h"
#include "guides/CvCoachTaskManager.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/ReaderNotifications.h"
#include "support/FakeReaderPane.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Freezes the shared clock at 09:00 UTC on 1 March 2026 for as long as the object lives. The
// destructor hands the system clock back, so a test that returns early from a failed ASSERT still
// leaves no frozen clock to the tests after it.
class ManualClock
{
public:
    ManualClock() { fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)); }
    ~ManualClock() { fnd::Clock::setSystem(); }
};

// Records what the window forwards: it offers the views in its list as the ones to watch and keeps
// each reported location in order of arrival. It owns none of the views, so a test keeps them
// alive for as long as the observer is set.
class TapObserver : public TapDetectingWindowDelegate
{
public:
    QList<ui::View *> getVisbleViewSet() override { return views; }
    void userDidTapWebView(const QVariantList &location) override
    {
        // The point is the first element of the list. An empty list would be recorded as a tap at
        // (0, 0), since value(0) then gives an invalid QVariant.
        taps.append(location.value(0).toPointF());
    }
    QList<ui::View *> views;
    QList<QPointF> taps;
};

// A window with one 400 x 300 content view.
struct WindowFixture
{
    WindowFixture()
        : window(std::make_shared<CvWindow>(QRectF(0, 0, 400, 300)))
        , content(std::make_shared<ui::View>(QRectF(0, 0, 400, 300)))
    {
        window->addSubview(content);
    }
    // A touch that begins and ends at the same point 0.05 s apart. The time is the touch's own
    // timestamp and does not move the manual clock: tests space their taps with it and wait by
    // advancing the clock.
    void tap(const QPointF &p, double time)
    {
        const int id = window->beginTouch(p, time);
        window->endTouch(id, p, time + 0.05);
    }
    std::shared_ptr<CvWindow> window;
    std::shared_ptr<ui::View> content;
};

} // namespace

TEST(CvWindow, ATouchThatBeginsIsTheLastTouch)
{
    ManualClock clock;
    // Built after the clock is frozen, because the window takes its first touch date from the
    // clock when it is created; the two dates can be compared for equality only if no time passes
    // between them.
    WindowFixture f;
    EXPECT_EQ(f.window->lastTouchDate(), fnd::Clock::now()) << "the creation time at first";
    // The clock advances in milliseconds while the window answers in seconds, so 12000 is read
    // back as 12.0.
    fnd::Clock::advance(12000);
    EXPECT_DOUBLE_EQ(f.window->secondsSinceLastTouch(), 12.0);
    const int id = f.window->beginTouch({ 10, 10 }, 1);
    EXPECT_DOUBLE_EQ(f.window->secondsSinceLastTouch(), 0.0);
    fnd::Clock::advance(3000);
    // The touch began 3 s ago by the clock. If the move or the end set the date anew, the window
    // would answer 0.0 below instead of 3.0.
    f.window->moveTouch(id, { 20, 20 }, 2);
    f.window->endTouch(id, { 20, 20 }, 3);
    EXPECT_DOUBLE_EQ(f.window->secondsSinceLastTouch(), 3.0) << "moves and ends are not new touches";
    // The last touch now lies 57 s in the future: it was 3 s old and the clock went back by 60 s.
    // The plain difference of -57 must come out as 0.
    fnd::Clock::setManual(fnd::Clock::now().addSecs(-60));
    EXPECT_DOUBLE_EQ(f.window->secondsSinceLastTouch(), 0.0) << "a clock set back is no time passed";
}

TEST(CvWindow, ASingleTapIsForwardedAfterHalfASecondADoubleTapNot)
{
    struct Case
    {
        int taps;
        qint64 waitMs;
        int forwarded;
        const char *why;
    };
    // The first two rows sit on either side of the limit, 499 ms and 500 ms. The third waits twice
    // the limit, so a report that was merely late would still be caught.
    const Case cases[] = {
        { 1, 499, 0, "not before 0.5 s" },
        { 1, 500, 1, "a single tap is reported 0.5 s after it ends" },
        { 2, 1000, 0, "the second tap withdraws the first's report" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Clock, window and observer are made anew for each case, so a report still pending in
        // one, as in the 499 ms row, cannot be counted in the next.
        ManualClock clock;
        WindowFixture f;
        // Placed away from the window's origin so that window and view coordinates differ: the tap
        // at (150, 120) is (50, 20) in this view.
        auto web = std::make_shared<ui::View>(QRectF(100, 100, 200, 100));
        f.content->addSubview(web);
        TapObserver observer;
        observer.views = { web.get() };
        f.window->setControllerThatObserves(&observer);
        // With two taps the touches begin at 10.0 and 10.2, so the second starts 0.15 s after the
        // first ended at 10.05. The manual clock stands still meanwhile; the wait being tested is
        // the advance after the loop.
        for (int i = 0; i < c.taps; ++i)
            f.tap({ 150, 120 }, 10 + i * 0.2);
        fnd::Clock::advance(c.waitMs);
        // An ASSERT rather than an EXPECT, because first() below must not be called on an empty
        // list.
        ASSERT_EQ(observer.taps.size(), c.forwarded);
        if (c.forwarded) {
            EXPECT_EQ(observer.taps.first(), QPointF(50, 20)) << "in the tapped view's coordinates";
        }
        // The observer is declared after the window's fixture and so is destroyed before it.
        // Clearing it here keeps the window from holding a pointer to a dead object.
        f.window->setControllerThatObserves(nullptr);
    }
}

TEST(CvWindow, AnOutsideTouchClosesThePopupMenuExceptDuringATour)
{
    struct Case
    {
        bool tour;
        QPointF touch;
        bool closed;
        const char *why;
    };
    // Both rows touch the same point far from the menu at (20, 20), which leaves the tour flag as
    // the only cause of a different outcome.
    const Case cases[] = {
        { false, { 390, 290 }, true, "a touch outside closes the menu" },
        { true, { 390, 290 }, false, "not while a coach-mark tour plays" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        WindowFixture f;
        auto menu = std::make_shared<ui::PopupMenu>(QList<ui::PopupMenu::Item> { { "One", {} } });
        ASSERT_TRUE(menu->showAtPoint({ 20, 20 }, f.content.get()));
        EXPECT_EQ(ui::PopupMenu::shownMenu(), menu);
        // The flag lives in a shared instance that outlasts the test, so it is set for the touch
        // alone and reset straight after the check.
        CvCoachTaskManager::sharedInstance().setPlaying(c.tour);
        f.tap(c.touch, 1);
        EXPECT_EQ(!menu->isMenuVisible(), c.closed);
        CvCoachTaskManager::sharedInstance().setPlaying(false);
        // In the tour case the menu is still open and has to be closed before the next case shows
        // its own. In the other case the touch has closed it already, so the call must also cope
        // with a closed menu. The index -1 matches no item.
        menu->closeWithItemIndex(-1);
        EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr);
    }
}

TEST(CvWindow, AnOutsideTouchDismissesTheBookTips)
{
    WindowFixture f;
    auto pane = std::make_shared<NoteSearchViewController>();
    auto tips = std::make_shared<ui::View>(QRectF(0, 0, 100, 50));
    f.content->addSubview(tips);
    // The tips are tied in twice, as a subview of the content and as the pane's book tip.
    // Dismissing them has to undo both, which is why two checks follow the outside touch.
    pane->setBookToolTip(tips);
    f.window->setNoteSearchViewController(pane);
    // The tips cover 100 x 50 points from the origin, so (20, 20) lies on them and (300, 200) well
    // outside.
    f.tap({ 20, 20 }, 1);
    EXPECT_EQ(pane->bookToolTip(), tips.get()) << "a touch inside keeps them";
    f.tap({ 300, 200 }, 5);
    EXPECT_EQ(pane->bookToolTip(), nullptr);
    // The test's own shared pointer keeps the view alive after its removal, so its superview can
    // still be read.
    EXPECT_EQ(tips->superview(), nullptr);
}

namespace {

// A drop target that accepts whatever comes and writes exits and drops into a log. The log is
// shared with the other targets and the router, so the order of calls across objects can be
// compared as one list.
class Target : public CvUIDragProcess
{
public:
    Target(QString name, QStringList *log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    CvUIDragProcess *checkDragging(const QVariantMap &) override { return this; }
    void exitDragging(const QVariantMap &) override { *m_log << "exit " + m_name; }
    bool performDragOperation(const QVariantMap &) override
    {
        *m_log << "perform " + m_name;
        return true;
    }

private:
    QString m_name;
    QStringList *m_log;
};

// The root's part: the left half is one pane, the right half another.
class Router : public CvUIDragProcess
{
public:
    Router(CvUIDragProcess *left, CvUIDragProcess *right, QStringList *log)
        : m_left(left)
        , m_right(right)
        , m_log(log)
    {
    }
    CvUIDragProcess *checkDragging(const QVariantMap &info) override
    {
        // The location is read from the info map that the host fills, so the routing also checks
        // that the host passes the point on. The split at 200 is the middle of the 400 wide host:
        // x = 50 goes left, x = 300 goes right, and 200 itself would go right.
        const QPointF p = info.value("draggingLocation").toPointF();
        CvUIDragProcess *t = p.x() < 200 ? m_left : m_right;
        *m_log << QString("check -> %1").arg(t == m_left ? "left" : "right");
        return t;
    }
    void exitDragging(const QVariantMap &) override { }
    // The router refuses a drop itself, so the drop below succeeds only if the host hands it to
    // the target the router chose.
    bool performDragOperation(const QVariantMap &) override { return false; }

private:
    CvUIDragProcess *m_left;
    CvUIDragProcess *m_right;
    QStringList *m_log;
};

} // namespace

TEST(CvUIKitView, DragsFollowTheTargetUnderThemAndAMoveOnlyDragIsRefused)
{
    CvUIKitView host;
    host.resize(400, 300);
    QStringList log;
    Target left("left", &log), right("right", &log);
    Router router(&left, &right, &log);
    host.setDragHandlerSource([&router] { return &router; });
    QMimeData mime;
    mime.setText("words");

    // The events are sent straight to the widget and handled before sendEvent returns, so no real
    // drag runs and the log can be read at once.
    QDragEnterEvent enter(
        QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Both actions were offered and the host must settle on copy. By Qt's convention the source of
    // a move removes its original once the drop is done.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // Crosses from the left half to the right, so the router's answer changes from one target to
    // the other in the middle of the drag.
    QDragMoveEvent move(
        QPoint(300, 50), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &move);
    EXPECT_EQ(log, (QStringList { "check -> left", "check -> right", "exit left" }))
        << "the old target hears that the drag left before the new one takes over";
    EXPECT_EQ(host.draggingTarget(), &right);
    QDropEvent drop(QPointF(300, 50), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(log.last(), "perform right");
    // The target is forgotten with the drop, so the next drag starts without an old one to notify.
    EXPECT_EQ(host.draggingTarget(), nullptr);

    log.clear();
    QDragEnterEvent moveOnly(QPoint(50, 50), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted()) << "a drag that cannot be copied is refused";
    // Sent although the enter was refused, to show that the host turns down a move-only drop by
    // itself and does not rely on the refused enter to prevent it.
    QDropEvent moveDrop(QPointF(50, 50), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &moveDrop);
    EXPECT_FALSE(moveDrop.isAccepted());
    EXPECT_FALSE(log.contains("perform left"));
}

TEST(CvUIKitView, ModifierFlagsFollowTheLastKeyEventBits17To20)
{
    // One host serves all the rows in turn, so each event must replace the flags of the one
    // before. The last row, without modifiers, has to clear the Command flag left by the fourth.
    CvUIKitView host;
    struct Case
    {
        Qt::KeyboardModifiers mods;
        bool shift, ctrl, option, cmd;
        const char *why;
    };
    // The desktop's Control is the platform's Command (bit 20), its Meta the platform's Control.
    const Case cases[] = {
        { Qt::ShiftModifier, true, false, false, false, "bit 17" },
        { Qt::MetaModifier, false, true, false, false, "bit 18" },
        { Qt::AltModifier, false, false, true, false, "bit 19" },
        { Qt::ControlModifier, false, false, false, true, "bit 20" },
        { Qt::NoModifier, false, false, false, false, "released" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A letter, not a modifier key: Qt reports a modifier key's own flag as it will be after it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, c.mods, "a");
        QCoreApplication::sendEvent(&host, &press);
        EXPECT_EQ(host.shiftPressed(), c.shift);
        EXPECT_EQ(host.ctrlPressed(), c.ctrl);
        EXPECT_EQ(host.optionPressed(), c.option);
        EXPECT_EQ(host.cmdPressed(), c.cmd);
    }
}

namespace {

// The pane of a reader without a book, where a tap shows or hides the bars.
struct BarPane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    // Counts instead of showing anything: one toggle stands for one tap that made its way from the
    // mouse event through the window to the reader.
    void toggleBar() override { ++toggles; }
    int toggles = 0;
};

} // namespace

namespace {

// A stand-in of the root's answer to the window's reader requests: the points asked about.
struct AskedReader : ReaderRequests
{
    void quickLookAt(const QPointF &windowPoint, const ui::View *w) override
    {
        looks << windowPoint;
        // Kept only to be compared with the host's window; the pointer is never followed.
        window = w;
    }
    void smartZoomAt(const QPointF &windowPoint, const ui::View *w) override
    {
        zooms << windowPoint;
        window = w;
    }
    void escape() override { }

    QList<QPointF> looks, zooms;
    const ui::View *window = nullptr;
};

} // namespace

// A Ctrl+Alt click asks the active reader for a quick look at its point and begins no touch, so
// the reader's recognisers never see it; other clicks touch as usual.
TEST(CvUIKitView, ACtrlAltClickAsksForAQuickLookInsteadOfTouching)
{
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    struct Case
    {
        Qt::KeyboardModifiers mods;
        int looks, taps;
        const char *why;
    };
    // In every row exactly one of the two counts is 1: a click becomes either a request or a
    // touch, never both and never neither.
    const Case cases[] = {
        { Qt::NoModifier, 0, 1, "a plain click taps the reader" },
        { ctrlAlt, 1, 0, "Ctrl+Alt asks for a quick look and touches nothing" },
        { ctrlAlt | Qt::ShiftModifier, 1, 0, "a further modifier changes nothing" },
        { Qt::ControlModifier, 0, 1, "Ctrl alone is a click" },
        { Qt::AltModifier, 0, 1, "so is Alt alone" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CvUIKitView host;
        host.resize(300, 300);
        auto reader = std::make_shared<BookViewController>();
        // The reader fills the host, so the click at (40, 60) is sure to land on it and a missing
        // tap cannot be blamed on the position.
        reader->view()->setFrame(QRectF(0, 0, 300, 300));
        host.window()->addSubview(reader->sharedView());
        const auto pane = std::make_shared<BarPane>();
        reader->setReaderPane(pane);
        AskedReader asked;
        host.setReaderRequestsSource([&asked] { return &asked; });
        const QPointF point(40, 60);
        QMouseEvent press(QEvent::MouseButtonPress, point, point, Qt::LeftButton, Qt::LeftButton, c.mods);
        QCoreApplication::sendEvent(&host, &press);
        // The release names the left button as its cause but reports no button as still held,
        // which is how Qt describes the last button going up.
        QMouseEvent release(QEvent::MouseButtonRelease, point, point, Qt::LeftButton, Qt::NoButton, c.mods);
        QCoreApplication::sendEvent(&host, &release);
        EXPECT_EQ(pane->toggles, c.taps) << "the tap reached the reader";
        ASSERT_EQ(asked.looks.size(), c.looks);
        if (c.looks) {
            EXPECT_EQ(asked.looks.first(), point) << "in window coordinates";
            EXPECT_EQ(asked.window, host.window());
        }
    }
}

TEST(CvDragSourceView, TextIsDrawnLargeWhenShortAndNeverBelow12Points)
{
    struct Case
    {
        QString text;
        int size;
        const char *why;
    };
    // The long text is 11 characters times 400, that is 4400, which leaves no doubt that the lower
    // limit is reached.
    const Case cases[] = {
        { "Word", 36, "a short word is drawn at 36 points" },
        { QString("many words ").repeated(400), 12, "a long text stops at 12 points" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CvDragSourceView::fontSizeForText(c.text), c.size);
    }
    // Longer texts step down 2 points at a time, through sizes between the two ends.
    int previous = 36;
    bool between = false;
    // Grows the text from 5 to 400 characters, one word at a time. The size may stay the same from
    // one step to the next but must not rise, and it must remain even.
    for (int n = 1; n <= 80; ++n) {
        const int size = CvDragSourceView::fontSizeForText(QString("word ").repeated(n));
        EXPECT_LE(size, previous);
        EXPECT_EQ(size % 2, 0);
        // Without this the loop would also pass for a function that jumps from 36 straight to 12.
        between = between || (size > 12 && size < 36);
        previous = size;
    }
    EXPECT_TRUE(between);
}

TEST(CvDragSourceView, APictureFillsTheShortSideAndOverhangsEquallyOnTheLong)
{
    struct Case
    {
        QSizeF size;
        QRectF rect;
        const char *why;
    };
    // For 400 x 100 the width is 50 * 400 / 100 + 50 = 250, which is 150 more than the image; half
    // of that on each side puts x at -75. For 100 x 200 the height is 50 * 200 / 100 + 50 = 150,
    // so y is -25. A square gives 50 + 50 = 100 and no overhang.
    const Case cases[] = {
        { { 400, 100 }, { -75, 0, 250, 100 }, "wide: (50 w / h + 50) x 100, centred" },
        { { 100, 200 }, { 0, -25, 100, 150 }, "tall: 100 x (50 h / w + 50), centred" },
        { { 80, 80 }, { 0, 0, 100, 100 }, "square fills the image" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CvDragSourceView::pictureRect(c.size), c.rect);
    }
    const QImage image = CvDragSourceView::dragImage({}, 2);
    EXPECT_EQ(image.size(), QSize(200, 200)) << "100 points at the screen's scale";
    // Samples the centre of the 200 x 200 pixels, where a picture or a text would be most likely
    // to leave a mark.
    EXPECT_EQ(qAlpha(image.pixel(100, 100)), 0) << "no selection: an empty image";
}

TEST(CvDragSourceView, DataIsMadeOnlyWhenAReceiverAsks)
{
    // Counts how often the selection is read, which tells when data is really made.
    int asked = 0;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The text holds a letter outside ASCII, so its 4 characters take 5 bytes in UTF-8 and a wrong
    // encoding would show in the comparison.
    const QVariantMap selection { { "selectionText", "höhe" }, { "selectionImage", picture } };
    std::unique_ptr<QMimeData> data(CvDragSourceView::makeMimeData([&] {
        ++asked;
        return selection;
    }));
    EXPECT_EQ(asked, 0) << "nothing is made when the drag starts";
    // Listing the types must not read the selection either: if it did, the count after the first
    // real request would be 2 and not 1.
    EXPECT_TRUE(data->formats().contains("image/png"));
    EXPECT_EQ(data->data("text/plain"), QString("höhe").toUtf8());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QImage::fromData(data->data("image/png"), "PNG").size(), QSize(40, 20))
        << "the picture at its own size";
    EXPECT_EQ(asked, 2) << "asked again for every type, as the selection is then";
    EXPECT_TRUE(CvDragSourceView::dataForType({ { "selectionText", "x" } }, "image/png").isEmpty())
        << "an absent form gives nothing";
}

TEST(CvUIKitView, TargetsReadTheDropThroughThePasteboardOfTheDragInfo)
{
    CvUIKitView host;
    host.resize(400, 300);
    struct Reader : CvUIDragProcess
    {
        // Filled inside the drop handler, because the files have to be taken out while the drop's
        // data still exists.
        QList<ui::Pasteboard::File> files;
        QVariantMap info;
        CvUIDragProcess *checkDragging(const QVariantMap &) override { return this; }
        void exitDragging(const QVariantMap &) override { }
        bool performDragOperation(const QVariantMap &i) override
        {
            // After the drop the test reads only plain values from this copy, the location and the
            // flags, and leaves its pasteboard alone.
            info = i;
            files = ui::DragInfo::pasteboard(i)->files(); // the data lives during the call
            return true;
        }
    } reader;
    host.setDragHandlerSource([&reader] { return &reader; });
    // The name holds a blank and characters that a shell would act on. The file need not exist, as
    // only its name travels: it is encoded into a URL here and must come back unchanged.
    const QString path = QDir::temp().filePath("a b;$(rm x).pdf");
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(path) });
    QDragEnterEvent enter(QPoint(20, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &enter);
    QDropEvent drop(QPointF(20, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &drop);
    ASSERT_TRUE(drop.isAccepted());
    ASSERT_EQ(reader.files.size(), 1);
    EXPECT_EQ(reader.files[0].path, path) << "a dropped path stays the path, whatever it holds";
    EXPECT_EQ(reader.info.value("draggingLocation").toPointF(), QPointF(20, 30));
    // The events were made by hand and no drag of this process is running, so all three flags must
    // describe a drag from outside.
    EXPECT_FALSE(reader.info.value("draggingFromSelection").toBool());
    EXPECT_FALSE(reader.info.value("draggingFromWeb").toBool());
    EXPECT_FALSE(reader.info.value("draggingFromThisProcess").toBool());
}

TEST(CvDragSourceView, ADragOfTheSelectionEndsTheTouchThatBeganItOnce)
{
    CvUIKitView host;
    host.resize(300, 300);
    // Counts ends and cancels separately, because the difference matters: views may act on a touch
    // that ended, while a cancelled one is to be dropped without effect.
    struct Probe : ui::View
    {
        using View::View;
        int ended = 0, cancelled = 0;
        void touchesEnded(const ui::TouchSet &, ui::Event &) override { ++ended; }
        void touchesCancelled(const ui::TouchSet &, ui::Event &) override { ++cancelled; }
    };
    auto probe = std::make_shared<Probe>(QRectF(0, 0, 300, 300));
    host.window()->addSubview(probe);
    // Must exist before the notification below is posted, since that notification is its only cue
    // to start the drag.
    CvDragSourceView source(&host);
    int asked = 0;
    source.setSelectionSource([&asked]() -> QVariantMap {
        ++asked;
        return { { "selectionText", "words" } };
    });
    // No release follows this press. During a drag the release does not come back as an ordinary
    // mouse event, so whatever finishes the touch has to come from the drag code.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 40), QPointF(40, 40), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &press);
    // Off screen the drag is over at once, with no receiver asking for data.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kStartDraggingPdfSelection, nullptr, QVariantMap { { "draggingPosition", QPointF(40, 40) } });
    // Exactly one cancel: none would leave the touch hanging, and a second would mean that it was
    // finished twice.
    EXPECT_EQ(probe->cancelled, 1);
    EXPECT_EQ(probe->ended, 0);
    EXPECT_EQ(asked, 1) << "read once for the drag image; no data made unasked";
}

// A Ctrl+double-click asks the active reader for one smart zoom at the pointer in the window's
// coordinates; a plain double click for none.
TEST(CvUIKitView, ACtrlDoubleClickAsksForASmartZoom)
{
    struct Case
    {
        Qt::KeyboardModifiers mods;
        int zooms;
        const char *why;
    };
    const Case cases[] = {
        { Qt::ControlModifier, 1, "Ctrl+double-click" },
        { Qt::NoModifier, 0, "a plain double click" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CvUIKitView host;
        host.resize(300, 300);
        AskedReader asked;
        host.setReaderRequestsSource([&asked] { return &asked; });
        const QPointF point(120, 80);
        QMouseEvent press(QEvent::MouseButtonPress, point, point, Qt::LeftButton, Qt::LeftButton, c.mods);
        QMouseEvent release(QEvent::MouseButtonRelease, point, point, Qt::LeftButton, Qt::NoButton, c.mods);
        // Qt delivers the second press of a double click as this event type, so the full sequence
        // is press, release, double click, release. The one release object is sent twice.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, point, point, Qt::LeftButton, Qt::LeftButton, c.mods);
        QCoreApplication::sendEvent(&host, &press);
        QCoreApplication::sendEvent(&host, &release);
        QCoreApplication::sendEvent(&host, &dbl);
        QCoreApplication::sendEvent(&host, &release);
        // The exact count matters as much as the request itself: four events go in, and only one
        // of them may lead to a zoom.
        ASSERT_EQ(asked.zooms.size(), c.zooms);
        if (c.zooms) {
            EXPECT_EQ(asked.zooms[0], point);
            EXPECT_EQ(asked.window, host.window());
        }
    }
}
