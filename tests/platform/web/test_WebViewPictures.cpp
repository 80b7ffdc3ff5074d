/*
 * Checks what a shown web view looks like and how mouse input reaches it: zoom to fit, snapshots,
 * PDF output, clicks and the menu hook. The first two tests use a bare view with showOffScreen,
 * the last two a HostedPage, which puts the view in a host window and sends mouse events to the
 * engine's input widget. On their way to the page these pass CountingWindow and the gesture
 * recognisers, and MenuAsking records the menu questions. Painting, zooming and page clicks finish
 * after the call that caused them, so the tests poll with waitUntil.
 */
#include "WebTestSupport.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>

using namespace webtest;

namespace {

// A view shown without a window on screen, as the off-screen renders keep theirs.
void showOffScreen(ui::WebView &view, const QSize &size)
{
    QWidget *w = view.engineView();
    // Has to be set before show(), or a real window would appear. The widget still counts as
    // visible and renders.
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->resize(size);
    w->show();
}

const char kBoxPage[] = R"HTML(<html><body style="margin:0;background:white">
<div style="position:absolute;left:20px;top:30px;width:10px;height:10px;background:red"></div>
<p style="position:absolute;top:80px">Lorem ipsum quartz</p></body></html>)HTML";

// Counts the touch events every delivery passes through: the window entry the shell overrides.
class CountingWindow : public ui::Window
{
public:
    using ui::Window::Window;
    int events = 0;

protected:
    void sendEvent(ui::Event &event) override
    {
        // Counts first and then passes the event on; without the call to the base class, neither
        // recognisers nor page would get it.
        ++events;
        ui::Window::sendEvent(event);
    }
};

// Records the rectangle of each menu question and answers with allow. It is false unless a test
// changes it, so no menu is left open over the next check.
struct MenuAsking : RecordingDelegate
{
    bool allow = false;
    std::vector<QRectF> targets;
    bool webViewMenuWillShow(ui::WebView *, const QRectF &target) override
    {
        targets.push_back(target);
        return allow;
    }
};

// Sends a press and a release at the same point. In the release, button names what was let go
// while the held buttons are empty, as in a real click.
void click(QWidget *target, const QPointF &at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// A web view in a shown host window, its page loaded.
struct HostedPage
{
    explicit HostedPage(const char *html)
        : window(std::make_shared<CountingWindow>())
        , host(nullptr, window)
        , view(std::make_shared<ui::WebView>(QRectF(0, 0, 300, 200)))
    {
        host.resize(400, 300);
        host.show();
        window->addSubview(view);
        view->setDelegate(&d);
        host.syncNow();
        loaded = loadAndWait(
            *view, d, [&] { view->loadHtmlString(QString::fromUtf8(html), dir.filePath("p.html")); });
        // Input reaches the widget the engine makes once the page renders.
        waitUntil([&] { return view->engineView()->focusProxy() != nullptr; });
    }
    ~HostedPage() { view->setDelegate(nullptr); }
    QWidget *input() const { return view->engineView()->focusProxy(); }

    QTemporaryDir dir;
    // Declared before the view, so it is destroyed after it. The destructor body also detaches it
    // before any member goes away.
    MenuAsking d;
    std::shared_ptr<CountingWindow> window;
    ui::HostWidget host;
    std::shared_ptr<ui::WebView> view;
    bool loaded = false;
};

} // namespace

// The zoom expected is the view width divided by the page width, kept between a quarter and 1. A
// 600 pixel page in a 300 pixel view gives 0.5; a 3000 pixel page would give 0.1 and is held at
// 0.25.
TEST(WebViewPictures, WidePagesZoomOutToTheViewWidthOnlyWhenAsked)
{
    struct Case
    {
        const char *body;
        bool fit;
        qreal zoom;
        const char *why;
    };
    const Case cases[] = {
        { "<div style='width:600px;height:10px'></div>", true, 0.5, "twice as wide as the view: half size" },
        { "<div style='width:600px;height:10px'></div>", false, 1.0, "not asked: the page scrolls instead" },
        { "<p>fluid text that wraps</p>", true, 1.0, "a page that fits keeps its size" },
        { "<div style='width:3000px;height:10px'></div>", true, 0.25, "never below a quarter" },
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::WebView view;
        RecordingDelegate d;
        view.setDelegate(&d);
        view.setScalesPageToFit(c.fit);
        showOffScreen(view, QSize(300, 200));
        ASSERT_TRUE(loadAndWait(view, d, [&] {
            view.loadHtmlString(QStringLiteral("<html><body style='margin:0'>%1</body></html>").arg(c.body),
                dir.filePath("p.html"));
        }));
        // The zoom may be set after the load has been reported, so it is polled, with a small
        // tolerance for the floating point value.
        EXPECT_TRUE(waitUntil([&] { return qAbs(view.page()->zoomFactor() - c.zoom) < 0.01; }, 5000))
            << view.page()->zoomFactor();
        view.setDelegate(nullptr);
    }
}

TEST(WebViewPictures, SnapshotShowsThePageAndPdfHoldsItsText)
{
    QTemporaryDir dir;
    ui::WebView view;
    RecordingDelegate d;
    view.setDelegate(&d);
    EXPECT_TRUE(view.snapshot().isNull()) << "a view not shown shows nothing";
    showOffScreen(view, QSize(200, 120));
    ASSERT_TRUE(loadAndWait(
        view, d, [&] { view.loadHtmlString(QString::fromUtf8(kBoxPage), dir.filePath("p.html")); }));
    QImage shot;
    // The load can finish before the first paint, so snapshots are taken until the box appears. It
    // covers x 20 to 30 and y 30 to 40: (25, 35) lies inside, while x 15 and 35 on the same row
    // lie on either side.
    ASSERT_TRUE(waitUntil([&] {
        shot = view.snapshot();
        return !shot.isNull() && shot.pixelColor(25, 35) == QColor(Qt::red);
    })) << "the red box at (20, 30)";
    EXPECT_EQ(shot.size(), QSize(200, 120));
    EXPECT_EQ(shot.pixelColor(15, 35), QColor(Qt::white)) << "left of the box: the page";
    EXPECT_EQ(shot.pixelColor(35, 35), QColor(Qt::white)) << "right of the box: the page";

    QByteArray pdf;
    bool answered = false;
    view.createPdf(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)),
        [&](const QByteArray &bytes) {
            pdf = bytes;
            answered = true;
        });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    // A PDF file starts with this mark; an empty or failed answer stops the test before the text
    // tool runs.
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QString path = dir.filePath("page.pdf");
    writeFile(path, pdf);
    QProcess text;
    // The final "-" makes pdftotext write to standard output instead of a file. Finding the
    // sentence shows that the PDF holds real text and not just a picture of the page.
    text.start("pdftotext", { path, "-" });
    ASSERT_TRUE(text.waitForFinished(20000));
    EXPECT_TRUE(text.readAllStandardOutput().contains("Lorem ipsum quartz"));
    view.setDelegate(nullptr);
}

TEST(WebViewPictures, ClicksPassTheWindowAndItsRecognisersBeforeThePage)
{
    struct Case
    {
        bool cancels;
        int pageClicks;
        const char *why;
    };
    const Case cases[] = {
        { false, 1, "a recogniser that lets touches through: the page clicks too" },
        { true, 0, "a recogniser that cancels touches in view keeps the click from the page" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The page counts its own clicks. The counter does not exist before the first one, hence
        // the "|| 0" here and in the reads below.
        HostedPage p("<html><body style='margin:0;height:100%' onclick='window.clicks=(window.clicks||0)+1'>"
                     "<p>text</p></body></html>");
        ASSERT_TRUE(p.loaded);
        int taps = 0;
        auto tap = std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer &) { ++taps; });
        tap->setCancelsTouchesInView(c.cancels);
        p.view->addGestureRecognizer(tap);
        click(p.input(), QPointF(50, 60));
        // The window has seen both events by the time click() returns, and the tap is recognised
        // in both cases. Only the page's share depends on cancelsTouchesInView.
        EXPECT_EQ(p.window->events, 2) << "the press and the release passed the window";
        EXPECT_EQ(taps, 1);
        // The page's click arrives (or not) once the engine has handled the release, which a
        // loaded machine does late.
        evaluate(*p.view, "0");
        waitUntil([&] { return evaluate(*p.view, "window.clicks || 0").toInt() >= c.pageClicks; }, 5000);
        EXPECT_EQ(evaluate(*p.view, "window.clicks || 0").toInt(), c.pageClicks);
    }
}

TEST(WebViewPictures, RightClicksAndSelectionEndsAskTheMenuHook)
{
    HostedPage p("<html><body style='margin:0'><p id='t' style='margin:0;font-size:20px'>select me</p>"
                 "<p style='margin-top:100px'>rest</p></body></html>");
    ASSERT_TRUE(p.loaded);
    bool answered = false;
    // Starts with a dummy rectangle, so an empty list afterwards must have come from the answer.
    QList<QRectF> rects { QRectF(1, 1, 1, 1) };
    p.view->selectionRects([&](const QList<QRectF> &r) {
        rects = r;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_TRUE(rects.isEmpty()) << "no selection, no rectangles";

    click(p.input(), QPointF(120, 150), Qt::RightButton);
    // The question for a right click is asked while the event is being handled, so no wait is
    // needed, unlike the selection case below.
    ASSERT_EQ(p.d.targets.size(), 1u) << "a right click asks";
    EXPECT_TRUE(p.d.targets[0].contains(QPointF(120, 150)));
    EXPECT_FALSE(ui::MenuController::shared().isMenuVisible()) << "a refusal shows no menu";

    evaluate(*p.view, "window.getSelection().selectAllChildren(document.getElementById('t'))");
    // Still true from the first query; without the reset, the wait would end at once and the old
    // rectangles would be compared.
    answered = false;
    p.view->selectionRects([&](const QList<QRectF> &r) {
        rects = r;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_EQ(rects.size(), 1);
    EXPECT_GT(rects[0].width(), 20);
    EXPECT_LT(rects[0].top(), 5) << "view coordinates: the paragraph is at the top";
    // One line of 20 pixel text is a little taller than its font size, and the exact height
    // depends on the font, so 17 to 29 is accepted.
    EXPECT_NEAR(rects[0].height(), 23, 6);

    // A release that leaves a selection (the press of a drag seen by the page) asks again.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(60, 10), p.input()->mapToGlobal(QPointF(60, 10)),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.input(), &release);
    ASSERT_TRUE(waitUntil([&] { return p.d.targets.size() == 2; }));
    EXPECT_EQ(p.d.targets[1], rects[0]) << "over the selection";
}
