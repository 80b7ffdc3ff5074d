// The page scroll view: centring, zoom limits by layout, the modified wheel's zoom steps, the tile
// poll against a scripted engine, foot badges around a fling of the active reader only, the
// relayout calls, carrying the page picture across a replacement, and pen touches to the editor.
#include "reader/PageViewFixture.h"

#include "base/views/CGPdfTiledView.h"
#include "drawing/HighlightViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Window.h"
#include "reader/DrawingEditor.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageContainerObserver.h"
#include "reader/PageTileRequests.h"
#include "study/CvUIDetailViewController.h"
#include "support/DrawingStrokes.h"
#include "support/FakeReaderHosts.h"

using namespace vltest;

namespace {

// The engine's tile layers, scripted: how many more asks at each scale still find a tile
// outstanding, and every ask written down as "scale@rect".
struct ScriptedTiles : PageTileRequests
{
    // Answers left per scale. An ask at a scale that is not listed reports no outstanding tile,
    // because the map inserts 0 for it.
    QMap<qreal, int> outstanding;
    // Each entry is the scale alone, so 1.0 reads "1"; the rectangle of the latest ask goes to
    // lastVisible.
    QStringList asks;
    QList<QRectF> drawn;
    // Each true answer uses up one count. With 2 set for a scale, the asks at that scale answer
    // true, true, then false from there on.
    bool refresh(qreal scale, const QRectF &visible) override
    {
        asks << QStringLiteral("%1").arg(scale);
        lastVisible = visible;
        // Taken by reference, so that the decrement below is stored in the map.
        int &left = outstanding[scale];
        if (left <= 0)
            return false;
        --left;
        return true;
    }
    // Records the rectangle and ignores the scale, since the tests only count repaints.
    void draw(const QRectF &rect, qreal) override { drawn << rect; }
    QRectF lastVisible;
};

// Collects the watched notification names in the order they are posted, for as long as the object
// lives.
struct Names
{
    explicit Names(QStringList watched)
    {
        for (const QString &name : watched)
            ids << fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this](const fnd::Notification &n) { posted << n.name(); });
    }
    ~Names()
    {
        // The handlers hold a bare `this`, so they must be gone before `posted` is; a later post
        // would otherwise write to a destroyed list.
        for (auto id : ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    }
    QStringList posted;
    QList<fnd::NotificationCenter::ObserverId> ids;
};

} // namespace

// Runs page scroll views under two clocks that move only when told to. fnd::Clock counts
// milliseconds and drives the tile poll and the badge delay; the animation clock counts seconds
// and drives deceleration. Neither moves the other, so a test advances the one it depends on, or
// both.
class PageScrollTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(m_time);
        pane = std::make_shared<CvUIDetailViewController>();
        // Makes `reader` the pane's current reader. The fling test relies on this to tell it from
        // a second reader that merely shares the pane.
        pane->setBookViewController(reader);
        reader->setViewmode(0); // horizontal paging: pages zoom in their own scroll views
    }
    void TearDown() override
    {
        // Page views hold the document's engine handle: they go before the document closes.
        for (auto &v : views)
            v->removeFromSuperview();
        // Drops the fixture's references; the test body's own ones have ended by now, so the views
        // are destroyed here.
        views.clear();
        window.reset();
        pane.reset();
        // Both clocks are shared by the whole program, so later tests need them back on real time.
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        PageViewTest::TearDown();
    }
    // A page scroll view of `frame` in the window showing page 1 at `pageSize`.
    std::shared_ptr<PDFPageScrollView> pageScroll(
        QRectF frame, QSizeF pageSize, const std::shared_ptr<BookViewController> &owner = nullptr)
    {
        auto view = std::make_shared<PDFPageScrollView>(frame);
        window->addSubview(view);
        // The owner is set before the page is displayed. Tests that need another viewmode set it
        // before calling this helper.
        view->setBookViewController(owner ? owner : reader);
        view->displayImage(m_bridge->handle, pageSize);
        // Forces the layout now, so that the caller can read frames and offsets straight away.
        view->layoutIfNeeded();
        // A second owner besides the caller's pointer: a test that wants the view destroyed must
        // clear this list too.
        views << view;
        return view;
    }
    // Sends one wheel event at a window point, stamped 0.02 s after the previous time, and returns
    // whether the window reports it handled.
    bool wheel(QPointF at, QPointF delta, ui::KeyModifierFlags flags)
    {
        advance(0.02);
        return window->sendScrollWheel(at, delta, false, m_time, flags);
    }
    // Moves the animation clock and the time stamped on touches and wheel events. Timers on
    // fnd::Clock stay where they are.
    void advance(double seconds)
    {
        m_time += seconds;
        ui::AnimationClock::shared().advanceTo(m_time);
    }

    // As large as most of the views under test, so a view placed at x 900 lies wholly outside it.
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    std::shared_ptr<CvUIDetailViewController> pane;
    QList<std::shared_ptr<PDFPageScrollView>> views;
    double m_time = 10;
};

// A centred origin is half the spare room, (800 - 300) / 2 = 250 and (600 - 400) / 2 = 100. Where
// the page is larger than the view the room is negative and the origin is held at 0.
TEST_F(PageScrollTest, ANarrowPageIsCentredAndAWideOneStartsAtTheLeftEdge)
{
    struct Case
    {
        const char *why;
        QSizeF page;
        QPointF origin;
    } cases[] = {
        { "narrower and lower than the view: centred both ways", { 300, 400 }, { 250, 100 } },
        { "wider than the view: at x 0, centred vertically", { 1200, 400 }, { 0, 100 } },
        { "taller than the view: at y 0", { 600, 900 }, { 100, 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto view = pageScroll(QRectF(0, 0, 800, 600), c.page);
        EXPECT_EQ(view->imageView()->frame(), QRectF(c.origin, c.page));
        // The content size stays the bare page size; centring adds no padding to it.
        EXPECT_EQ(view->contentSize(), c.page);
    }
}

TEST_F(PageScrollTest, ZoomLimitsFollowThePageLayout)
{
    reader->setViewmode(1);
    auto vertical = pageScroll(QRectF(0, 0, 800, 600), { 600, 800 });
    EXPECT_EQ(vertical->maximumZoomScale(), 1) << "the reader's own view zooms the column";
    // With the maximum at 1 the request for 3 is clamped, not refused with an error.
    vertical->setZoomScale(3);
    EXPECT_EQ(vertical->zoomScale(), 1);

    reader->setViewmode(0);
    auto paging = pageScroll(QRectF(0, 0, 800, 600), { 600, 800 });
    EXPECT_EQ(paging->minimumZoomScale(), 1);
    EXPECT_EQ(paging->maximumZoomScale(), 20);
    paging->setZoomScale(30);
    EXPECT_EQ(paging->zoomScale(), 20);
    EXPECT_FLOAT_EQ(paging->imageView()->currZoom(), 20) << "the page view's zoom follows";
}

TEST_F(PageScrollTest, ModifiedWheelZoomsInStepsAboutThePointerInPagingOnly)
{
    // Selects which check on the content offset applies, since the scale alone cannot tell
    // scrolling from doing nothing.
    enum Effect { Zooms, Scrolls, Nothing };
    struct Case
    {
        const char *why;
        int viewmode;
        qreal from;
        ui::KeyModifierFlags flags;
        QPointF delta;
        qreal zoom;
        Effect effect;
    } cases[] = {
        { "zooming in from 19 stops at 20", 0, 19, ui::KeyModifierCommand, { 0, 10 }, 20, Zooms },
        { "zooming out from 1.2 stops at 1", 0, 1.2, ui::KeyModifierCommand, { 0, -10 }, 1, Zooms },
        { "one step in from 2", 0, 2, ui::KeyModifierControl, { 0, 10 }, 2 / 0.7, Zooms },
        { "a horizontal-only wheel with Command does nothing", 0, 2, ui::KeyModifierCommand, { 10, 0 }, 2,
            Nothing },
        { "without a modifier the wheel scrolls", 0, 2, 0, { 0, -10 }, 2, Scrolls },
    };
    const QPointF pointer(300, 200);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setViewmode(c.viewmode);
        auto view = pageScroll(QRectF(0, 0, 800, 600), { 1000, 1400 });
        view->setZoomScale(c.from);
        view->setContentOffset({ 100, 100 }); // room to keep the point at every scale here
        const QPointF start = view->contentOffset();
        // The point is remembered in page view coordinates before the wheel and converted back
        // after it. Passing nullptr means window coordinates, the space in which the wheel event
        // is sent.
        const QPointF under = view->imageView()->convertPointFrom(pointer, nullptr);
        // The event counts as handled in every row, even the one where nothing moves, so the
        // effect has to be checked separately.
        EXPECT_TRUE(wheel(pointer, c.delta, c.flags));
        EXPECT_NEAR(view->zoomScale(), c.zoom, 1e-9);
        switch (c.effect) {
        case Zooms: {
            const QPointF now = view->imageView()->convertPointTo(under, nullptr);
            EXPECT_NEAR(now.x(), pointer.x(), 1e-6) << "the page point under the pointer stays";
            EXPECT_NEAR(now.y(), pointer.y(), 1e-6);
            break;
        }
        case Scrolls:
            // The offset runs against the delta: -10 moves it from y 100 to 110.
            EXPECT_EQ(view->contentOffset(), start + QPointF(0, 10));
            break;
        case Nothing:
            EXPECT_EQ(view->contentOffset(), start);
            break;
        }
        advance(1); // the wheel burst ends
        // Takes the view out of the window so that the next row's view is the only one under the
        // pointer; `views` still keeps it alive.
        view->removeFromSuperview();
    }
}

TEST_F(PageScrollTest, InVerticalScrollingTheModifiedWheelDoesNotZoomThePage)
{
    reader->setViewmode(1);
    auto view = pageScroll(QRectF(0, 0, 800, 600), { 800, 1400 });
    view->setContentOffset({ 0, 300 });
    // The offset is the telling check here: delta -10 takes it from 300 to 310, just as a wheel
    // without a modifier does in paging.
    EXPECT_TRUE(wheel({ 300, 200 }, { 0, -10 }, ui::KeyModifierAlternate));
    EXPECT_EQ(view->zoomScale(), 1);
    EXPECT_EQ(view->contentOffset(), QPointF(0, 310)) << "scrolled instead";
}

TEST_F(PageScrollTest, TheTilePollRunsUntilNoTileIsOutstandingAtEitherScale)
{
    auto tiles = std::make_shared<ScriptedTiles>();
    auto view = pageScroll(QRectF(0, 0, 800, 600), { 1000, 1400 });
    view->setTileRequests(tiles);
    // Set before the zoom, because changing the zoom is what starts the poll.
    tiles->outstanding = { { 1.0, 2 }, { 2.0, 2 } };
    view->setZoomScale(2);
    ASSERT_TRUE(view->tilePollRunning());
    // The visible rectangle is handed over in the page view's coordinates, not in those of the
    // scroll view.
    EXPECT_EQ(tiles->lastVisible, view->imageView()->convertRectFrom(view->bounds(), view.get()));

    // A tick every 0.1 s asks scale 1 first and the zoom scale only once scale 1 is done.
    struct Tick
    {
        const char *why;
        QStringList asks;
        bool polling;
    } ticks[] = {
        { "base scale still outstanding", { "1" }, true },
        { "base done, zoom scale outstanding", { "1", "2" }, true },
        { "both done", { "1", "2" }, false },
    };
    tiles->asks.clear();
    // One answer left per scale. Tick 1 uses up scale 1 and stops there; tick 2 finds scale 1 done
    // and uses up scale 2; tick 3 finds both done and ends the poll.
    tiles->outstanding = { { 1.0, 1 }, { 2.0, 1 } };
    for (const auto &t : ticks) {
        SCOPED_TRACE(t.why);
        tiles->asks.clear();
        // The 100 ms interval is split into 99 and 1 to pin the tick to its exact millisecond.
        fnd::Clock::advance(99);
        EXPECT_TRUE(tiles->asks.isEmpty()) << "no tick before 0.1 s";
        fnd::Clock::advance(1);
        EXPECT_EQ(tiles->asks, t.asks);
        EXPECT_EQ(view->tilePollRunning(), t.polling);
    }
    tiles->asks.clear();
    // Ten intervals' worth of time, in which a poll still running would have asked again.
    fnd::Clock::advance(1000);
    EXPECT_TRUE(tiles->asks.isEmpty()) << "a stopped poll asks nothing more";
}

TEST_F(PageScrollTest, AViewOutsideTheWindowPollsOnlyTheBaseScale)
{
    auto tiles = std::make_shared<ScriptedTiles>();
    auto view = pageScroll(QRectF(900, 0, 800, 600), { 1000, 1400 }); // right of the 800-wide window
    view->setTileRequests(tiles);
    // Nothing is outstanding yet, but the zoom starts the poll all the same; it is the first tick
    // that finds out whether there is work.
    view->setZoomScale(2);
    ASSERT_TRUE(view->tilePollRunning());
    tiles->asks.clear();
    // The first tick uses up the single count at scale 1 and the second finds it done. The 5 at
    // scale 2 are never asked for, so they cannot keep the poll alive.
    tiles->outstanding = { { 1.0, 1 }, { 2.0, 5 } };
    fnd::Clock::advance(100);
    EXPECT_TRUE(view->tilePollRunning());
    fnd::Clock::advance(100);
    EXPECT_EQ(tiles->asks, (QStringList { "1", "1" }));
    EXPECT_FALSE(view->tilePollRunning()) << "stopped although zoomed tiles are outstanding";

    view->rePaint();
    EXPECT_TRUE(tiles->drawn.isEmpty()) << "no repaint out of the window";
    // Only the frame changes, which shows that being in the window is judged at the time of the
    // repaint.
    view->setFrame(QRectF(0, 0, 800, 600));
    view->rePaint();
    EXPECT_EQ(tiles->drawn.size(), 1);
}

TEST_F(PageScrollTest, RemovalAndDestructionStopThePoll)
{
    auto tiles = std::make_shared<ScriptedTiles>();
    // Far more than the ten ticks in each second advanced below, so the poll cannot run out by
    // itself and pass for stopped.
    tiles->outstanding = { { 1.0, 100 } };
    auto view = pageScroll(QRectF(0, 0, 800, 600), { 1000, 1400 });
    view->setTileRequests(tiles);
    view->setZoomScale(2);
    ASSERT_TRUE(view->tilePollRunning());
    // Kept to inspect the page view after the removal; this relies on `view` still being alive
    // then.
    PDFPageView *page = view->imageView();
    view->removeFromSuperview();
    EXPECT_FALSE(view->tilePollRunning());
    tiles->asks.clear();
    fnd::Clock::advance(1000);
    EXPECT_TRUE(tiles->asks.isEmpty()) << "a removed view polls no more";
    EXPECT_FALSE(page->superview()) << "the page view left the tree first";
    EXPECT_FALSE(view->superview());

    // Zooming restarts the poll even on a view that is out of the window, which gives the
    // destruction below a running poll to end.
    view->setZoomScale(3);
    ASSERT_TRUE(view->tilePollRunning());
    // Both owners have to let go, the fixture's list and the local pointer, before the view is
    // destroyed.
    views.clear();
    view.reset();
    tiles->asks.clear();
    fnd::Clock::advance(1000);
    EXPECT_TRUE(tiles->asks.isEmpty()) << "the poll went with the view";
}

TEST_F(PageScrollTest, AFlingOfTheActiveReaderHidesTheFootBadgesAndShowsThemHalfASecondAfter)
{
    auto other = std::make_shared<BookViewController>();
    // Shares the pane but is not the reader the pane was given, so it counts as inactive.
    other->setReaderPane(pane);
    Names names({ "CloseAllFootBadge", "OpenAllFootBadge" });
    struct Case
    {
        const char *why;
        std::shared_ptr<BookViewController> owner;
        QStringList atEnd, afterHalfASecond;
    } cases[] = {
        { "the active reader", reader, { "CloseAllFootBadge" }, { "CloseAllFootBadge", "OpenAllFootBadge" } },
        { "a reader beside it that is not active", other, {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The recorder serves both rows, so the first row's names must not leak into the second.
        names.posted.clear();
        auto view = pageScroll(QRectF(0, 0, 800, 600), { 1000, 1400 }, c.owner);
        view->setZoomScale(2);
        // Leaves room to coast: at zoom 2 the content is 2000 x 2800, so the offset can grow to y
        // 2200 before it meets the end.
        view->setContentOffset({ 600, 600 });
        // A quick flick upwards: the content decelerates after the finger lifts.
        advance(0.05);
        const int id = window->beginTouch({ 400, 400 }, m_time);
        // 30 points every 0.01 s is 3000 points a second, fast enough for the view to keep moving
        // after the finger lifts.
        for (int i = 1; i <= 5; ++i) {
            advance(0.01);
            window->moveTouch(id, QPointF(400, 400 - 30 * i), m_time);
        }
        window->endTouch(id, { 400, 250 }, m_time);
        ASSERT_TRUE(view->isDecelerating());
        // At most 400 frames, about 6.4 s, so that a deceleration that never ends fails the
        // assertion below instead of hanging the test.
        for (int i = 0; i < 400 && view->isDecelerating(); ++i)
            advance(0.016);
        ASSERT_FALSE(view->isDecelerating());
        EXPECT_EQ(names.posted, c.atEnd);
        // fnd::Clock stood still during the fling, so the delay can be checked to the millisecond:
        // nothing new one short of it, the second name exactly at it.
        fnd::Clock::advance(PDFPageScrollView::kFootBadgeDelayMs - 1);
        EXPECT_EQ(names.posted, c.atEnd);
        fnd::Clock::advance(1);
        EXPECT_EQ(names.posted, c.afterHalfASecond);
        view->removeFromSuperview();
    }
}

// The offset is the centre less half the view height: 1000 - 400 = 600. For 1950 that gives 1550,
// held at 2000 - 800 = 1200; for 30 it gives -370, held at 0.
TEST_F(PageScrollTest, RestoringTheCentreNearThePageEndScrollsNoFurtherThanTheContent)
{
    auto view = pageScroll(QRectF(0, 0, 600, 800), { 600, 2000 });
    struct Case
    {
        const char *why;
        QPointF centre;
        QPointF offset;
    } cases[] = {
        { "in the middle: centred on the point", { 300, 1000 }, { 0, 600 } },
        { "near the end: held at the last offset", { 300, 1950 }, { 0, 1200 } },
        { "near the start: held at 0", { 300, 30 }, { 0, 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Zoomed first, so that the return to 1 can be seen. The 3 handed to restoreCenterPoint is
        // not applied.
        view->setZoomScale(3);
        view->restoreCenterPoint(c.centre, 3);
        EXPECT_EQ(view->zoomScale(), 1) << "the scale is the reader's to set again";
        EXPECT_EQ(view->contentOffset(), c.offset);
    }
}

TEST_F(PageScrollTest, ARelayoutKeepsTheMiddleAndCarriesThePagePictureToTheNewPageView)
{
    auto view = pageScroll(QRectF(0, 0, 600, 800), { 600, 2000 });
    view->setContentOffset({ 0, 500 });
    // The value 0 means there is no scale to restore; above the minimum the current scale is
    // returned.
    EXPECT_EQ(view->scaleToRestoreAfterRotation(), 0) << "at the minimum zoom";
    view->setZoomScale(2.5);
    EXPECT_EQ(view->scaleToRestoreAfterRotation(), 2.5);
    view->setZoomScale(1);
    QImage picture(60, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    view->imageView()->setCachedImage(ui::Image(picture));

    // The reader's relayout, page by page.
    const QPointF middle = view->pointToCenterAfterRotation();
    // Half the width, and the offset plus half the height: 500 + 400 = 900. Zooming in and back
    // out above has not moved it.
    EXPECT_EQ(middle, QPointF(300, 900));
    // The middle is read before the frame changes, and the limits are renewed before the centre is
    // restored. With the new height the offset becomes 900 - 300 = 600.
    view->setFrame(QRectF(0, 0, 600, 600));
    view->setMaxMinZoomScalesForCurrentBounds();
    view->restoreCenterPoint(middle, view->scaleToRestoreAfterRotation());
    EXPECT_EQ(view->contentOffset(), QPointF(0, 600));
    view->setCacheImage(true);
    // Holding the old page view keeps it alive for the checks below and keeps its address from
    // being reused, which would upset the comparison with the new one.
    const ui::ViewPtr old = view->imageView()->sharedFromThis();
    view->displayImage(m_bridge->handle, { 600, 2000 });
    // The flag stays set until it is cleared, so it is on just for the one replacement that should
    // carry the picture.
    view->setCacheImage(false);
    EXPECT_NE(view->imageView(), old.get());
    EXPECT_FALSE(old->superview()) << "the old page view left the tree";
    EXPECT_EQ(view->imageView()->cachedImage().qimage(), picture) << "the old picture shows at once";
    EXPECT_EQ(view->subviews().size(), 1) << "one page view only";

    view->displayImage(m_bridge->handle, { 600, 2000 });
    EXPECT_TRUE(view->imageView()->cachedImage().isNull()) << "without cacheImage nothing is carried";
}

TEST_F(PageScrollTest, PenTouchesOfADrawingToolGoToTheEditor)
{
    auto editor = std::make_shared<HighlightViewController>();
    struct Case
    {
        const char *why;
        qint64 mode;
        bool editable;
        bool withEditor;
        const char *log;
        bool penStarts; // the drawing editor (opened for it when none is) has been touched
    } cases[] = {
        { "a drawing tool draws", 4, true, true, "stroke 1", true },
        { "the lasso tool leaves touches to the page", 3, true, true, "", false },
        { "notes not editable (review): the pen starts but the editor gets nothing", 4, false, true, "",
            true },
        { "no editor open: one opens", 4, true, false, "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Set back in each row, as the rows share the editor and the check on nonTouched below
        // must reflect this row's pen alone.
        editor->setNonTouched(true);
        reader->setHighlightMode(c.mode);
        FakeReaderHosts host;
        host.install(*reader);
        host.reviewing = !c.editable;
        reader->drawingEditor().setEditor(c.withEditor ? editor : nullptr);
        forgetStrokes(*editor);
        auto view = pageScroll(QRectF(0, 0, 800, 600), { 600, 500 });
        // Without the touch delay and with scrolling off, the pen's small movement reaches the
        // page instead of being held back or taken for a drag.
        view->setDelaysContentTouches(false);
        view->setScrollEnabled(false);
        advance(0.05);
        const int id = window->beginTouch({ 300, 200 }, m_time, ui::Touch::Type::Stylus);
        advance(0.02);
        window->moveTouch(id, { 303, 202 }, m_time);
        advance(0.02);
        window->endTouch(id, { 303, 202 }, m_time);
        // Looks at the shared editor in every row. In the last row it was not installed, so its
        // log stays empty.
        EXPECT_EQ(strokesOf(*editor), c.log);
        const auto shown = reader->highlightViewController();
        // `shown` can be null when no editor is open, hence the test before nonTouched() is
        // called.
        EXPECT_EQ(shown && !shown->nonTouched(), c.penStarts);
        EXPECT_EQ(shown == editor, c.withEditor) << "an open editor stays the one drawn in";
        view->removeFromSuperview();
    }
}

TEST_F(PageScrollTest, TheObserverHearsZoomScrollAndDragPhasesAndIsHeldWeakly)
{
    auto view = pageScroll(QRectF(0, 0, 800, 600), { 1000, 1400 });
    view->setControllerThatObserves(&reader->pageObserver());
    view->setZoomScale(2);
    view->setContentOffset({ 100, 100 });
    // The page zoom is read from the reader's layout, so the scale can only have arrived there
    // through the observer.
    EXPECT_FLOAT_EQ(reader->layout().pageZoom(), 2) << "the paging reader keeps the page zoom";

    auto gone = std::make_unique<BookViewController>();
    view->setControllerThatObserves(&gone->pageObserver());
    // Destroys the observer while the view is still set to it. The next zoom must cope with that
    // and must not fall back to the reader observed before, whose zoom stays 2.
    gone.reset();
    view->setZoomScale(3);
    EXPECT_EQ(view->zoomScale(), 3) << "an observer that is gone hears nothing, and the zoom still works";
    EXPECT_FLOAT_EQ(reader->layout().pageZoom(), 2) << "nor does the former observer";
}

// The level is the smallest whole power of two that covers the zoom: 3 needs 2^2 = 4 and 20 needs
// 2^5 = 32, while 1.01 already needs 2.
TEST_F(PageScrollTest, ZoomingThePageDrawsItsTiledPageAtTheLevelOfDetailOfTheZoom)
{
    auto view = pageScroll(QRectF(0, 0, 800, 600), { 600, 800 });
    // Fetched once for all rows, which relies on zooming keeping the same page view and tiled
    // view.
    CGPdfTiledView *tiles = view->imageView()->cgpdfTiledView();
    struct Case
    {
        const char *why;
        qreal zoom;
        bool shown;
        int level; // tiles drawn at 2^level
    } cases[] = {
        { "at 1 the page bitmap is sharp enough", 1, false, 0 },
        { "just above 1: twice the detail", 1.01, true, 1 },
        { "3: four times", 3, true, 2 },
        { "the largest zoom, 20: 32 times", 20, true, 5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        view->setZoomScale(c.zoom);
        EXPECT_EQ(!tiles->isHidden(), c.shown);
        EXPECT_EQ(tiles->currentLevel(), c.level);
    }
}
