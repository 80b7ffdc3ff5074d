// A web view in a view tree on a real X display, grabbed from the screen as a user sees it: it
// follows its scrolled and animated ancestor, is clipped by it, shows its picture while scaled,
// and lies under a popover; clicks on it reach a tap recogniser and the window's entry. The
// picture is written to the test's temporary folder (and to $VL_WEB_SCENE_PNG when set) and
// checked at sample points.
// Runs under Xvfb (label xvfb); on any other platform it skips.
#include "WebTestSupport.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWebEngineView>
#include <QWindow>
#include <gtest/gtest.h>

using namespace webtest;

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kGrey(128, 128, 128);
const QColor kPopoverFill(255, 236, 170);

// Red on the left 200 points, green on the right 200, 150 high.
const char kHalves[] = R"HTML(<html><body style="margin:0;overflow:hidden">
<div style="position:absolute;left:0;top:0;width:200px;height:150px;background:#ff0000"></div>
<div style="position:absolute;left:200px;top:0;width:200px;height:150px;background:#00ff00"></div>
</body></html>)HTML";

const char kBlueBox[]
    = R"HTML(<html><body style="margin:0;overflow:hidden;background:#0000ff"></body></html>)HTML";

class CountingWindow : public ui::Window
{
public:
    using ui::Window::Window;
    int events = 0;

protected:
    void sendEvent(ui::Event &event) override
    {
        ++events;
        ui::Window::sendEvent(event);
    }
};

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

void settle(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(WebScene, FollowsItsAncestorsIsClippedScaledCoveredAndClicked)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"))
        << "needs an X display (xvfb label), platform is " << QGuiApplication::platformName().toStdString();
    QTemporaryDir dir;
    auto window = std::make_shared<CountingWindow>();
    ui::HostWidget host(nullptr, window);
    host.resize(600, 400);
    window->setBackgroundColor(Qt::white);

    // A scroll view scrolled down by 100; in it a grey holder that clips, at (40, 160) of the
    // content; in the holder a web view wider than it.
    auto outer = std::make_shared<ui::ScrollView>(QRectF(0, 0, 600, 400));
    outer->setContentSize(QSizeF(600, 1000));
    outer->setBackgroundColor(Qt::white);
    window->addSubview(outer);
    auto holder = std::make_shared<ui::View>(QRectF(40, 160, 300, 200));
    holder->setBackgroundColor(kGrey);
    holder->setClipsToBounds(true);
    outer->addSubview(holder);
    auto web = std::make_shared<ui::WebView>(QRectF(0, 0, 400, 150));
    holder->addSubview(web);
    // A second web view elsewhere, to be scaled.
    auto scaled = std::make_shared<ui::WebView>(QRectF(420, 300, 160, 100));
    outer->addSubview(scaled);
    outer->setContentOffset({ 0, 100 });

    host.show();
    ASSERT_TRUE(waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, 5000));
    host.syncNow();
    RecordingDelegate d, e;
    web->setDelegate(&d);
    scaled->setDelegate(&e);
    ASSERT_TRUE(loadAndWait(
        *web, d, [&] { web->loadHtmlString(QString::fromUtf8(kHalves), dir.filePath("h.html")); }));
    ASSERT_TRUE(loadAndWait(
        *scaled, e, [&] { scaled->loadHtmlString(QString::fromUtf8(kBlueBox), dir.filePath("b.html")); }));
    ASSERT_TRUE(
        waitUntil([&] { return web->engineView()->focusProxy() && scaled->engineView()->focusProxy(); }));
    settle();

    // The holder moves right by 60 points over 0.3 s on the manual clock: the page moves with it,
    // frame by frame.
    ui::AnimationClock &clock = ui::AnimationClock::shared();
    clock.setManual(true);
    double time = 500;
    clock.advanceTo(time);
    ui::View::animate(0.3, [&] { holder->setFrame(QRectF(100, 160, 300, 200)); });
    time += 0.15;
    clock.advanceTo(time);
    host.syncNow();
    const int midX = web->engineView()->mapTo(&host, QPoint(0, 0)).x();
    EXPECT_GT(midX, 40) << "half way the page has left its first place";
    EXPECT_LT(midX, 100) << "and not reached its last";
    time += 0.3;
    clock.advanceTo(time);
    clock.setManual(false);
    host.syncNow();
    EXPECT_EQ(web->engineView()->mapTo(&host, QPoint(0, 0)), QPoint(100, 60)) << "scrolled up by 100";

    // Clicks on the page reach the tap recogniser and the window's entry (press and release).
    int taps = 0;
    web->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer &) { ++taps; }));
    window->events = 0;
    QWidget *input = web->engineView()->focusProxy();
    const QPointF at(50, 50);
    QMouseEvent press(
        QEvent::MouseButtonPress, at, input->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, input->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(input, &release);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(window->events, 2);

    // The second view at half size about its centre: its picture, taken when the transform begins,
    // stands in for it, so the engine must have painted the page by then (a loaded machine paints
    // late).
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage own = scaled->snapshot();
            return !own.isNull() && near(own.pixelColor(own.width() / 2, own.height() / 2), kBlue);
        },
        10000));
    scaled->setTransform(QTransform::fromScale(0.5, 0.5));
    // A popover hanging over the page.
    auto content = std::make_shared<ui::View>(QRectF(0, 0, 120, 50));
    content->setBackgroundColor(kPopoverFill);
    auto popover = std::make_shared<ui::Popover>(content);
    popover->setBubbleColor(kPopoverFill);
    ASSERT_TRUE(
        popover->presentFromRect(QRectF(200, 90, 10, 10), window.get(), ui::PopoverArrowDirectionUp, false));
    const QRectF bubble = popover->placement().contentFrame;
    ASSERT_TRUE(bubble.intersects(QRectF(100, 60, 300, 150))) << "over the page";
    host.syncNow();
    settle(20);

    QImage shot;
    const auto sample = [&](int x, int y) { return shot.pixelColor(x, y); };
    const QString png = QString::fromStdString(vltest::makeTempDir("webscene")) + "/scene.png";
    // The engine paints in its own process: take grabs until the page shows where it should.
    waitUntil(
        [&] {
            host.syncNow();
            shot = host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            shot = shot.scaled(host.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return near(sample(120, 190), kRed) && near(sample(350, 150), kGreen)
                && near(sample(500, 250), kBlue);
        },
        10000);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(png));
    if (const QByteArray out = qgetenv("VL_WEB_SCENE_PNG"); !out.isEmpty())
        shot.save(QString::fromLocal8Bit(out));

    struct Point
    {
        int x, y;
        QColor color;
        const char *why;
    };
    const QPoint bubbleMiddle = bubble.center().toPoint();
    const Point points[] = {
        { 120, 190, kRed, "the page's left half, moved with the holder and scrolled up" },
        { 350, 150, kGreen, "its right half, inside the holder" },
        { 450, 150, Qt::white, "the page past the holder's edge is clipped away" },
        { 200, 240, kGrey, "the holder below the page" },
        { 500, 250, kBlue, "the scaled view's picture at its centre" },
        { 430, 210, Qt::white, "outside the scaled picture: the view no longer covers its frame" },
        { bubbleMiddle.x(), bubbleMiddle.y(), kPopoverFill, "the popover over the page" },
    };
    for (const Point &p : points) {
        SCOPED_TRACE(p.why);
        EXPECT_TRUE(near(sample(p.x, p.y), p.color)) << sample(p.x, p.y).name().toStdString() << " at " << p.x
                                                     << "," << p.y << " in " << png.toStdString();
    }
    popover->dismissPopoverAnimated(false);
    web->setDelegate(nullptr);
    scaled->setDelegate(nullptr);
}

// A card's page under the views of its card: a round button lying on the page shows over it and
// the page around it; a sheet of the card covering most of the page while the page loads shows
// over it, and once the sheet goes the page shows whole (a page drawn while almost all of it was
// covered).
TEST(WebScene, ViewsOverThePageShowAndThePageShowsWholeOnceTheyGo)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"))
        << "needs an X display (xvfb label), platform is " << QGuiApplication::platformName().toStdString();
    QTemporaryDir dir;
    auto window = std::make_shared<ui::Window>();
    ui::HostWidget host(nullptr, window);
    host.resize(600, 400);
    window->setBackgroundColor(Qt::white);
    auto web = std::make_shared<ui::WebView>(QRectF(0, 0, 400, 150));
    window->addSubview(web);
    auto button = std::make_shared<ui::View>(QRectF(330, 50, 50, 50));
    button->setBackgroundColor(kGrey);
    button->layer()->setCornerRadius(25);
    window->addSubview(button);
    auto sheet = std::make_shared<ui::View>(QRectF(10, 10, 380, 130));
    sheet->setBackgroundColor(kPopoverFill);
    window->addSubview(sheet);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, 5000));
    host.syncNow();
    RecordingDelegate d;
    web->setDelegate(&d);
    // The card comes in from below the window: the page loads while it is out of sight.
    web->setFrame(QRectF(0, 500, 400, 150));
    host.syncNow();
    ASSERT_TRUE(loadAndWait(
        *web, d, [&] { web->loadHtmlString(QString::fromUtf8(kHalves), dir.filePath("h.html")); }));
    settle(20);
    web->setFrame(QRectF(0, 0, 400, 150));
    host.syncNow();
    settle(20);

    QImage shot;
    const auto grab = [&] {
        host.syncNow();
        settle(2);
        shot = host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        shot = shot.scaled(host.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const auto sample = [&](int x, int y) { return shot.pixelColor(x, y); };
    // The page shows at its edge around the sheet.
    EXPECT_TRUE(waitUntil(
        [&] {
            grab();
            return near(sample(5, 75), kRed) && near(sample(200, 75), kPopoverFill);
        },
        10000))
        << "the sheet over the page, the page around it: " << sample(5, 75).name().toStdString() << " "
        << sample(200, 75).name().toStdString();
    sheet->removeFromSuperview();
    EXPECT_TRUE(waitUntil(
        [&] {
            grab();
            return near(sample(100, 75), kRed) && near(sample(250, 75), kGreen)
                && near(sample(355, 75), kGrey);
        },
        10000))
        << "the page whole with the button on it: " << sample(100, 75).name().toStdString() << " "
        << sample(250, 75).name().toStdString() << " " << sample(355, 75).name().toStdString();
    const QString png = QString::fromStdString(vltest::makeTempDir("webscene")) + "/covered-then-whole.png";
    EXPECT_TRUE(shot.save(png)) << png.toStdString();
    EXPECT_TRUE(near(sample(333, 53), kGreen)) << "the page at the round button's corner";
    web->setDelegate(nullptr);
}

// A card's answer page waits hidden under its question and is pictured for the turn before anyone
// has seen it: kept drawing, the hidden page gives its picture, and the window does not show it.
TEST(WebScene, AHiddenPageKeptDrawingGivesItsPictureWithoutShowing)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"))
        << "needs an X display (xvfb label), platform is " << QGuiApplication::platformName().toStdString();
    QTemporaryDir dir;
    auto window = std::make_shared<ui::Window>();
    ui::HostWidget host(nullptr, window);
    host.resize(600, 400);
    window->setBackgroundColor(Qt::white);
    auto card = std::make_shared<ui::View>(QRectF(0, 0, 400, 150));
    card->setHidden(true);
    window->addSubview(card);
    auto web = std::make_shared<ui::WebView>(QRectF(0, 0, 400, 150));
    web->setKeepsDrawingWhenHidden(true);
    card->addSubview(web);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }, 5000));
    host.syncNow();
    RecordingDelegate d;
    web->setDelegate(&d);
    ASSERT_TRUE(loadAndWait(
        *web, d, [&] { web->loadHtmlString(QString::fromUtf8(kBlueBox), dir.filePath("b.html")); }));

    QImage picture;
    EXPECT_TRUE(waitUntil(
        [&] {
            settle(2);
            picture = ui::ViewRenderer(1).renderToImage(*card, 1);
            return !picture.isNull() && near(picture.pixelColor(200, 75), kBlue);
        },
        10000))
        << "the hidden page's picture: "
        << (picture.isNull() ? std::string("none") : picture.pixelColor(200, 75).name().toStdString());
    host.syncNow();
    settle(2);
    QImage shot = host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    shot = shot.scaled(host.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_TRUE(near(shot.pixelColor(200, 75), Qt::white))
        << "the window shows no hidden page: " << shot.pixelColor(200, 75).name().toStdString();
    web->setDelegate(nullptr);
}
