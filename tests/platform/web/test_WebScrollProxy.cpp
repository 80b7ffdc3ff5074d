// The page's scroll view (WebView::innerScrollView()): its offset and size are the page's, an
// offset set on it holds against reports from before it, the page's own scrolling reaches its delegate,
// and the wheel drives it like any scroll view, paging included.
#include "WebTestSupport.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ScrollStage.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QWebEngineView>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace webtest;

namespace {

// Five columns of 500 × 300 points, one colour each, laid out by CSS columns in a body as high
// as the view: the document is five views wide.
const char kColumns[] = R"HTML(<html><head><style>
html, body { margin: 0; height: 300px; }
body { column-width: 500px; column-gap: 0; column-fill: auto; }
div { height: 300px; break-after: column; }
</style></head><body>
<div style="background:#ff0000"></div><div style="background:#00ff00"></div>
<div style="background:#0000ff"></div><div style="background:#ffff00"></div>
<div style="background:#00ffff"></div></body></html>)HTML";

const QColor kThirdColumn(0, 0, 255);

struct ColumnsPage
{
    ColumnsPage()
    {
        QWidget *w = view.engineView();
        w->setAttribute(Qt::WA_DontShowOnScreen);
        w->resize(500, 300);
        w->show();
        view.setDelegate(&d);
        loaded = loadAndWait(
            view, d, [&] { view.loadHtmlString(QString::fromUtf8(kColumns), dir.filePath("c.html")); });
        scroll = view.innerScrollView();
        scroll->setDelegate(&recorder);
    }
    ~ColumnsPage()
    {
        scroll->setDelegate(nullptr);
        view.setDelegate(nullptr);
    }
    qreal pageX() { return evaluate(view, "window.pageXOffset").toDouble(); }
    bool shows(const QColor &color)
    {
        return waitUntil([&] {
            const QImage shot = view.snapshot();
            return !shot.isNull() && shot.pixelColor(250, 150) == color;
        });
    }

    QTemporaryDir dir;
    RecordingDelegate d;
    ui::WebView view { QRectF(0, 0, 500, 300) };
    ui::ScrollView *scroll = nullptr;
    scrolltest::Recorder recorder;
    bool loaded = false;
};

// A touch pad move of `delta` pixels.
void wheel(QWidget *target, const QPoint &delta, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    const QPointF at(250, 150);
    QWheelEvent e(at, target->mapToGlobal(at), delta, QPoint(), Qt::NoButton, Qt::NoModifier, phase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace

TEST(WebScrollProxy, ColumnsPageIsOneScrollViewFiveViewsWide)
{
    ColumnsPage p;
    ASSERT_TRUE(p.loaded);
    EXPECT_TRUE(waitUntil([&] { return p.scroll->contentSize().width() == 2500; }))
        << p.scroll->contentSize().width();
    EXPECT_EQ(p.scroll->bounds().size(), QSizeF(500, 300));

    p.scroll->setContentOffset({ 1000, 0 });
    // The page has not scrolled yet; a report from before our offset does not undo it.
    Q_EMIT p.view.page()->scrollPositionChanged(QPointF(0, 0));
    EXPECT_EQ(p.scroll->contentOffset(), QPointF(1000, 0)) << "held until the page reports it";
    EXPECT_TRUE(waitUntil([&] { return p.pageX() == 1000; }));
    EXPECT_TRUE(p.shows(kThirdColumn)) << "offset 1000 shows the third column";
    EXPECT_EQ(p.scroll->contentOffset(), QPointF(1000, 0));

    // The page scrolls itself: the proxy follows and tells its delegate.
    const int before = p.recorder.scrolls;
    evaluate(p.view, "window.scrollTo(500, 0)");
    EXPECT_TRUE(waitUntil([&] { return p.scroll->contentOffset() == QPointF(500, 0); }))
        << p.scroll->contentOffset().x();
    EXPECT_GT(p.recorder.scrolls, before) << "did scroll from the proxy";

    // Past the end the page stops at its last column; the proxy follows it there.
    p.scroll->setContentOffset({ 4000, 0 });
    EXPECT_TRUE(waitUntil([&] { return p.scroll->contentOffset() == QPointF(2000, 0); }))
        << p.scroll->contentOffset().x();
}

TEST(WebScrollProxy, AReportFromBeforeThePagesLastMoveIsNotTakenForWhereItIs)
{
    // The engine reports positions frames late: one may come after the page has moved on.
    ColumnsPage p;
    ASSERT_TRUE(p.loaded);
    ASSERT_TRUE(waitUntil([&] { return p.scroll->contentSize().width() == 2500; }));
    p.scroll->setContentOffset({ 1000, 0 });
    ASSERT_TRUE(waitUntil([&] { return p.view.page()->scrollPosition() == QPointF(1000, 0); }));
    p.scroll->setContentOffset({ 0, 0 });
    ASSERT_TRUE(waitUntil([&] { return p.view.page()->scrollPosition() == QPointF(0, 0); }));

    Q_EMIT p.view.page()->scrollPositionChanged(QPointF(1000, 0));
    EXPECT_EQ(p.scroll->contentOffset(), QPointF(0, 0)) << "the page is asked where it is";
    // So the same offset set again still goes to the page.
    p.scroll->setContentOffset({ 1000, 0 });
    EXPECT_TRUE(waitUntil([&] { return p.pageX() == 1000; })) << p.pageX();
    EXPECT_TRUE(p.shows(kThirdColumn));
}

TEST(WebScrollProxy, PagesWithoutScriptsScrollToo)
{
    // Outside HTML shown with its scripts off (notes, book pages) has a scroll view like any page.
    ColumnsPage p;
    ASSERT_TRUE(p.loaded);
    ASSERT_TRUE(loadAndWait(p.view, p.d, [&] {
        p.view.loadRestrictedHtml(
            QString::fromUtf8(kColumns), p.dir.filePath("r.html"), ui::WebRestriction());
    }));
    EXPECT_TRUE(waitUntil([&] { return p.scroll->contentSize().width() == 2500; }));
    p.scroll->setContentOffset({ 1000, 0 });
    EXPECT_TRUE(p.shows(kThirdColumn));
    EXPECT_TRUE(waitUntil([&] { return p.view.page()->scrollPosition() == QPointF(1000, 0); }));
    EXPECT_EQ(p.scroll->contentOffset(), QPointF(1000, 0));
}

TEST(WebScrollProxy, WheelBurstEndsOnceOnAColumnEdge)
{
    struct Case
    {
        const char *why;
        bool momentum; // the touch pad's coasting follows the burst
        QStringList calls;
    };
    const Case cases[] = {
        { "a quiet end: one drag, then one settle on the nearest edge", false,
            { "willBeginDragging", "willEndDragging", "didEndDragging(NO)", "didEndScrollingAnimation" } },
        { "a flick: one drag, then one deceleration that stops on the next edge", true,
            { "willBeginDragging", "willEndDragging", "didEndDragging(YES)", "willBeginDecelerating",
                "didEndDecelerating" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ColumnsPage p;
        ASSERT_TRUE(p.loaded);
        ASSERT_TRUE(waitUntil([&] { return p.scroll->contentSize().width() == 2500; }));
        ASSERT_TRUE(waitUntil([&] { return p.view.engineView()->focusProxy() != nullptr; }));
        p.scroll->setPagingEnabled(true);
        p.scroll->setContentOffset({ 1000, 0 });
        ASSERT_TRUE(waitUntil([&] { return p.pageX() == 1000; }));

        ui::AnimationClock &clock = ui::AnimationClock::shared();
        clock.setManual(true);
        double time = 1000;
        clock.advanceTo(time);
        QWidget *input = p.view.engineView()->focusProxy();
        // Seven touch pad moves of 40 points to the left, 20 ms apart: 280 points, past the middle
        // of the third column.
        for (int i = 0; i < 7; ++i) {
            time += 0.02;
            clock.advanceTo(time);
            wheel(input, QPoint(-40, 0), c.momentum ? Qt::ScrollUpdate : Qt::NoScrollPhase);
        }
        EXPECT_TRUE(p.scroll->isDragging());
        EXPECT_EQ(p.scroll->contentOffset(), QPointF(1280, 0))
            << "the wheel moved the scroll view, not the page";
        if (c.momentum) {
            for (int i = 0; i < 4; ++i) {
                time += 0.016;
                clock.advanceTo(time);
                wheel(input, QPoint(-20, 0), Qt::ScrollMomentum);
            }
        }
        for (int i = 0; i < 200; ++i) {
            time += 0.016;
            clock.advanceTo(time);
        }
        clock.setManual(false);
        EXPECT_EQ(p.recorder.calls, c.calls);
        EXPECT_EQ(p.scroll->contentOffset(), QPointF(1500, 0)) << "on the edge of the fourth column";
        EXPECT_TRUE(waitUntil([&] { return p.pageX() == 1500; })) << p.pageX();
    }
}

TEST(WebScrollProxy, ScrollingOffKeepsTheWheelAndTheUserOutButNotCode)
{
    ColumnsPage p;
    ASSERT_TRUE(p.loaded);
    ASSERT_TRUE(waitUntil([&] { return p.scroll->contentSize().width() == 2500; }));
    ASSERT_TRUE(waitUntil([&] { return p.view.engineView()->focusProxy() != nullptr; }));
    p.scroll->setScrollEnabled(false);
    EXPECT_TRUE(waitUntil([&] {
        return evaluate(p.view, "getComputedStyle(document.documentElement).overflowX").toString()
            == "hidden";
    })) << "the user cannot scroll the document (scroll bar, selection drags)";
    wheel(p.view.engineView()->focusProxy(), QPoint(-120, 0));
    evaluate(p.view, "0");
    EXPECT_EQ(p.pageX(), 0) << "the wheel does nothing";
    EXPECT_TRUE(p.recorder.calls.isEmpty());

    p.scroll->setContentOffset({ 500, 0 });
    EXPECT_TRUE(waitUntil([&] { return p.pageX() == 500; })) << "code still scrolls";

    p.scroll->setScrollEnabled(true);
    EXPECT_TRUE(waitUntil([&] {
        return evaluate(p.view, "getComputedStyle(document.documentElement).overflowX").toString()
            != "hidden";
    }));
}

TEST(WebScrollProxy, IndicatorsOffHideTheScrollBarsOfTheShownPage)
{
    ColumnsPage p;
    ASSERT_TRUE(p.loaded);
    // A tall document: the engine gives it a vertical scroll bar, narrowing its client area.
    evaluate(p.view, "document.body.style.height = '3000px'; document.body.style.columnWidth = 'auto'");
    const auto barWidth = [&] {
        return evaluate(p.view, "window.innerWidth - document.documentElement.clientWidth").toInt();
    };
    ASSERT_TRUE(waitUntil([&] { return barWidth() > 0; })) << "the engine shows a scroll bar here";
    p.scroll->setShowsHorizontalScrollIndicator(false);
    EXPECT_TRUE(waitUntil([&] { return barWidth() == 0; })) << "gone without a reload";
    p.scroll->setShowsHorizontalScrollIndicator(true);
    EXPECT_TRUE(waitUntil([&] { return barWidth() > 0; })) << "and back";
}

TEST(WebScrollProxy, ZoomedPagesCountInViewPoints)
{
    // At half size the five columns cover 1,250 points of the view; 500 points in is the third.
    ColumnsPage p;
    ASSERT_TRUE(p.loaded);
    p.view.page()->setZoomFactor(0.5);
    EXPECT_TRUE(waitUntil([&] { return p.scroll->contentSize().width() == 1250; }))
        << p.scroll->contentSize().width();
    p.scroll->setContentOffset({ 500, 0 });
    EXPECT_TRUE(waitUntil([&] { return p.pageX() == 1000; })) << p.pageX();
    EXPECT_TRUE(waitUntil([&] { return p.view.page()->scrollPosition() == QPointF(500, 0); }));
    EXPECT_EQ(p.scroll->contentOffset(), QPointF(500, 0));
}
