// The canvas's gesture rules, driven by scripted touches through a window on the animation clock:
// which recogniser a tap, double tap, long press or drag reaches, the hand-drag of the map by the
// space bar or a long press with its open-hand cursor, the outline's refresh after map edits in the
// hybrid layout, the tiles drawn again after a change, and the actions the canvas answers for.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "mindmap/SelContainView.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/TileWorkers.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/FakeAppServices.h"
#include "support/FakeMindMapHost.h"

#include <QCoreApplication>

using namespace mindmaptest;

// Drives a mind map canvas with scripted touches and checks which recogniser gets them, how the
// map moves, when refreshes are posted and which tiles are drawn again. A test saves its notes, a
// among them, and then calls show(), which builds the view in a window and scrolls to a. Touch
// times come from m_time, which step() moves together with the animation clock, while delayed
// refreshes wait on the separate fnd::Clock. The fakes for the app and the host set the space bar
// and the layout mode.
class MindMapCanvasGesturesTest : public MindMapDrawTest
{
protected:
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        ui::View::setAnimationsEnabled(false);
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    void TearDown() override
    {
        m_window.reset();
        m_view.reset();
        ui::AnimationClock::shared().setManual(false);
        ui::View::setAnimationsEnabled(true);
        // The outline test's observer writes to a list local to the test body, which is gone by
        // now, so no later post may reach it.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        MindMapDrawTest::TearDown();
    }
    // The map of T1 in a 1000 x 800 window at zoom 1, the first node's corner at window (200, 200).
    void show()
    {
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
        m_view = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1000, 800));
        m_view->setHost(&m_host);
        m_view->setCurrBook(kBook);
        m_view->setCurrTopic("T1");
        m_window->addSubview(m_view);
        m_view->initTemplate();
        ASSERT_FALSE(canvas()->notes().isEmpty());
        // The zoom is settled first because the offset is in scaled points: at zoom 1 a's canvas
        // corner can be used as it is. With that corner at (0, 0) the offset becomes (-200, -200),
        // which puts it at window (200, 200).
        m_view->setZoomScale(1);
        m_view->setContentOffset(nodeOf("a")->frame().topLeft() - QPointF(200, 200));
        m_window->layoutIfNeeded();
    }
    MindMapCanvas *canvas() const { return m_view->mindmapView().get(); }
    std::shared_ptr<MindMapNote> nodeOf(const QString &id) const
    {
        for (const auto &n : canvas()->notes())
            if (n->noteid() == id)
                return n;
        return nullptr;
    }
    QPointF inWindow(const QPointF &canvasPoint) const
    {
        return canvas()->convertPointTo(canvasPoint, nullptr);
    }
    // The window point at the middle of the selected node's mark part with `tag`.
    QPointF markPart(int tag) const
    {
        for (const auto &entry : canvas()->selViewLst())
            for (const auto &sub : entry.view->subviews())
                if (sub->tag() == tag)
                    return sub->convertPointTo(sub->bounds().center(), nullptr);
        ADD_FAILURE() << "no mark part " << tag;
        return {};
    }
    // The middle of the first mark's resize handle, where it is drawn, in the window.
    QPointF handleCentre() const
    {
        for (const auto &entry : canvas()->selViewLst())
            if (const auto *mark = dynamic_cast<const SelContainView *>(entry.view.get());
                mark && !mark->resizeHandleRect().isEmpty())
                return mark->convertPointTo(mark->resizeHandleRect().center(), nullptr);
        ADD_FAILURE() << "no resize handle";
        return {};
    }
    // The entry carries no mark view. markPart() and handleCentre() read the view from the
    // canvas's list afterwards, so they depend on the canvas making one for the selected node.
    void select(const QString &id) { canvas()->setSelViewLst({ { nodeOf(id), nullptr } }); }
    void step(double seconds)
    {
        m_time += seconds;
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    void tap(const QPointF &p, int times = 1)
    {
        // Each round is 0.05 s of pause and 0.08 s of press, so the two presses of a double tap
        // begin 0.13 s apart.
        for (int i = 0; i < times; ++i) {
            step(0.05);
            const int t = m_window->beginTouch(p, m_time);
            step(0.08);
            m_window->endTouch(t, p, m_time);
        }
        // Gives a recogniser that waits for a possible second tap time to decide, so the counts
        // are final when the caller reads them.
        step(0.5);
    }
    // Presses at `from`, holds `hold` seconds, then moves in five steps to `to` and lifts; `during`
    // runs before the lift.
    void drag(
        const QPointF &from, const QPointF &to, double hold = 0.05, const std::function<void()> &during = {})
    {
        step(0.05);
        const int t = m_window->beginTouch(from, m_time);
        step(hold);
        // From (600, 500) to (700, 560) the moves go to (620, 512), (640, 524) and so on up to the
        // end point. The space bar test works out the first of them itself, so it has to change
        // with the number of steps here.
        for (int i = 1; i <= 5; ++i) {
            step(0.016);
            m_window->moveTouch(t, from + (to - from) * (i / 5.0), m_time);
        }
        if (during)
            during();
        step(0.016);
        m_window->endTouch(t, to, m_time);
    }
    // How often a recogniser recognised.
    int counter(ui::GestureRecognizer &g)
    {
        // The count is shared by the recogniser's target and m_counters, so it lives as long as
        // either, and the index handed back stays valid while more counters are added.
        auto n = std::make_shared<int>(0);
        g.addTarget([n](ui::GestureRecognizer &r) {
            if (r.state() == ui::GestureRecognizer::State::Ended)
                ++*n;
        });
        m_counters.push_back(n);
        return int(m_counters.size() - 1);
    }
    int count(int id) const { return *m_counters[size_t(id)]; }

    vltest::FakeAppServices m_app;
    vltest::FakeMindMapHost m_host;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<MindMapScrollView> m_view;
    std::vector<std::shared_ptr<int>> m_counters;
    double m_time = 100;
};

TEST_F(MindMapCanvasGesturesTest, TapsOnAMarksControlsAndDoubleTapsNearASwitchAreLeftToThem)
{
    note("a", 1, { { "notetitle", "Alpha with children" }, { "mindlinks", "b" }, { "mindpos", "0,0;;;" } });
    note("b", 2, { { "notetitle", "Beta" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    select("a");
    const int taps = counter(*canvas()->tapG());
    const int doubles = counter(*canvas()->dTapG());
    const auto a = nodeOf("a");
    const QPointF title = inWindow(a->frame().topLeft() + QPointF(20, 20));
    // Double taps near the switch are left to it, so the title point must be well clear of it, or
    // the double-tap row for the title would meet the wrong rule.
    ASSERT_GT(QLineF(title, inWindow(a->switchBound().center())).length(), 60);

    const struct
    {
        const char *why;
        QPointF at;
        int times;
        // Expected rises of the two counters. A tap count of -1 is left unchecked, as in the
        // double taps on the title and near the switch.
        int taps, doubles;
    } kCases[] = {
        { "a tap on the node reaches the tap handler", title, 1, 1, 0 },
        { "a tap on the resize handle does not", handleCentre(), 1, 0, 0 },
        { "a tap on the comment button does not", markPart(SelContainView::kCommentButtonTag), 1, 0, 0 },
        { "a double tap on the node reaches the double-tap handler", title, 2, -1, 1 },
        { "a double tap on the comment button does not", markPart(SelContainView::kCommentButtonTag), 2, 0,
            0 },
        { "nor one 30 points from the expand switch", inWindow(a->switchBound().center() + QPointF(0, 30)), 2,
            -1, 0 },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const int tapsBefore = count(taps), doublesBefore = count(doubles);
        tap(c.at, c.times);
        if (c.taps >= 0)
            EXPECT_EQ(count(taps) - tapsBefore, c.taps);
        EXPECT_EQ(count(doubles) - doublesBefore, c.doubles);
    }
}

TEST_F(MindMapCanvasGesturesTest, TheSpaceBarOrALongPressDragsTheMapUnderAnOpenHand)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    const QPointF from(600, 500), to(700, 560);
    EXPECT_EQ(m_window->cursorAt(from), ui::Cursor::Arrow);

    // With the space bar held the canvas point first dragged stays under the pointer.
    m_app.space = true;
    EXPECT_EQ(m_window->cursorAt(from), ui::Cursor::OpenHand);
    const QPointF firstMove = from + (to - from) / 5;
    // Read before the drag, which moves the map. The grab starts at the first move, (620, 512),
    // and not at the press, so the map ends up shifted by (80, 48), four fifths of the drag.
    const QPointF grabbed = canvas()->convertPointFrom(firstMove, nullptr);
    drag(from, to);
    EXPECT_NEAR(canvas()->convertPointFrom(to, nullptr).x(), grabbed.x(), 0.01);
    EXPECT_NEAR(canvas()->convertPointFrom(to, nullptr).y(), grabbed.y(), 0.01);
    m_app.space = false;
    EXPECT_EQ(m_window->cursorAt(from), ui::Cursor::Arrow);

    // A long press first: the map follows from where the press was held.
    const QPointF pressed = canvas()->convertPointFrom(from, nullptr);
    ui::Cursor during = ui::Cursor::Arrow;
    drag(from, to, 0.7, [&] { during = m_window->cursorAt(to); });
    EXPECT_EQ(during, ui::Cursor::OpenHand);
    // The pressed point was read anew because the first drag had moved the map. Here the grab
    // point is the press itself, so the map follows the full (100, 60).
    EXPECT_NEAR(canvas()->convertPointFrom(to, nullptr).x(), pressed.x(), 0.01);
    EXPECT_NEAR(canvas()->convertPointFrom(to, nullptr).y(), pressed.y(), 0.01);
    EXPECT_EQ(m_window->cursorAt(to), ui::Cursor::Arrow) << "after the drag";

    // A long press on the handle of a selected node leaves the drag to the resize.
    select("a");
    const QPointF handle = handleCentre();
    const QPointF offset = m_view->contentOffset();
    drag(handle, handle + QPointF(100, 60), 0.7);
    EXPECT_EQ(m_view->contentOffset(), offset);

    // A plain mouse drag on the empty canvas neither scrolls the map nor moves it by hand.
    drag(from, to);
    EXPECT_EQ(m_view->contentOffset(), offset);
}

TEST_F(MindMapCanvasGesturesTest, EditsReachTheOutlineOnceABurstOnlyInTheHybridLayout)
{
    note("a", 1, { { "notetitle", "Alpha" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    QStringList posted;
    // Added after show(), so posts made while the map opens are not collected.
    fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kRefreshAfterDBChange, nullptr,
        [&](const fnd::Notification &n) { posted << n.userInfo().value("topicid").toString(); });
    // Delayed refreshes wait on fnd::Clock, which step() does not move. A second is let pass, and
    // the repeated event rounds also run work that was queued by earlier work.
    const auto settle = [] {
        fnd::Clock::advance(1000);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    m_host.mixMode = false;
    canvas()->refreshDBIfNeeded();
    canvas()->refreshDBIfNeeded();
    settle();
    EXPECT_TRUE(posted.isEmpty()) << "the map alone";

    m_host.mixMode = true;
    // The requests come 150 ms apart with events handled in between, so a refresh that fell due
    // within one of these gaps would post by itself, and the list would hold T1 more than once.
    for (int i = 0; i < 3; ++i) {
        canvas()->refreshDBIfNeeded();
        fnd::Clock::advance(150);
        QCoreApplication::processEvents();
    }
    settle();
    EXPECT_EQ(posted, QStringList { "T1" });
}

TEST_F(MindMapCanvasGesturesTest, AChangeRedrawsItsRectangleOrTheWholeMapWhenItsSubtreeHasLinks)
{
    note("a", 1,
        { { "notetitle", "Linked" }, { "mindpos", "0,0;;;" },
            { "notes",
                QVariantList {
                    QVariantMap { { "type", "TextNote" }, { "text", "revuvivudivud://note/c" } } } } });
    note("b", 2, { { "notetitle", "Plain" }, { "mindpos", "600,500;;;" } });
    note("c", 3, { { "notetitle", "Target" }, { "mindpos", "0,400;;;" } });
    ASSERT_TRUE(tool()->savedb());
    ui::TileWorkers workers(2);
    show();
    canvas()->tiledView()->setWorkers(&workers);
    canvas()->refreshTiles();
    // Counts the tiles that one change costs. The counter belongs to the class and not to this
    // view, hence the difference. The render makes the view ask for stale tiles, and the wait and
    // the event round bring them in before the second reading.
    const auto redrawn = [&](const std::function<void()> &change) {
        change();
        const int before = ui::TiledView::tilesDelivered();
        ui::ViewRenderer().renderToImage(*m_window);
        canvas()->tiledView()->waitForTiles();
        QCoreApplication::processEvents();
        return ui::TiledView::tilesDelivered() - before;
    };
    // Every tile the window shows, drawn once.
    const int all = redrawn([] {});
    // Each run leaves the shown tiles fresh, so the later runs count just their own change. With
    // too few tiles, one small rectangle could cover them all and the comparison with b would say
    // nothing.
    ASSERT_GT(all, 4) << "the window shows several tiles";
    const auto b = nodeOf("b");
    const int plain = redrawn([&] { canvas()->setNeedsDisplayInRect(b->frame(), b); });
    EXPECT_GT(plain, 0);
    EXPECT_LT(plain, all);
    const auto a = nodeOf("a");
    // The comment of a links to c, and a link reaches beyond a's own frame, so redrawing that
    // rectangle alone would not do.
    EXPECT_EQ(redrawn([&] { canvas()->setNeedsDisplayInRect(a->frame(), a); }), all);
}

TEST_F(MindMapCanvasGesturesTest, GoingToANotesPageNeedsAPageOrNoFocusNode)
{
    note("p", 1, { { "notetitle", "On a page" }, { "startpage", 3 }, { "startpos", "1,1" } });
    note("n", 2, { { "notetitle", "Nowhere" }, { "mindpos", "0,0;;;" } });
    // This note takes no part in the checks; it is here because show() scrolls to a.
    note("a", 3, { { "notetitle", "Alpha" }, { "mindpos", "500,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    EXPECT_TRUE(canvas()->canPerformAction("gotoHighlight:", nullptr)) << "no focus node";
    select("n");
    EXPECT_FALSE(canvas()->canPerformAction("gotoHighlight:", nullptr));
    select("p");
    EXPECT_TRUE(canvas()->canPerformAction("gotoHighlight:", nullptr));
    EXPECT_TRUE(canvas()->canPerformAction("copyNoteTo:", nullptr));
    EXPECT_FALSE(canvas()->canPerformAction("copy:", nullptr));
}
