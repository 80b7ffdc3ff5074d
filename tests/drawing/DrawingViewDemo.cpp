// A demo of the drawing view on a real X display, grabbed from the screen: a stroke drawn by a
// real mouse drag (xdotool), a pen stroke of scripted stylus samples with force, a translucent
// brush stroke, and an eraser crossing the first stroke with its grey trail, then the trail gone
// after the touch-up. The pictures go to the test's temporary folder (and to $VL_DEMO_SHOTS when
// set) and are checked where each stroke lies.
// Runs under Xvfb (label xvfb).
#include "drawing/PaintGLLayer.h"
#include "drawing/PaintGLView.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/HostWidgetShot.h"
#include "support/ShotChecks.h"
#include "support/TestHome.h"
#include "support/WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void keepShot(const QImage &shot, const QString &name)
{
    static const QString dir = QString::fromStdString(vltest::makeTempDir("drawing-view"));
    EXPECT_TRUE(shot.save(dir + '/' + name));
    if (const QString out = qEnvironmentVariable("VL_DEMO_SHOTS"); !out.isEmpty()) {
        QDir().mkpath(out);
        EXPECT_TRUE(shot.save(out + '/' + name));
    }
}

// Mid-grey pixels (the eraser's trail over white), neither dark nor light.
int greyPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int g = qGray(c.rgb());
            n += (g > 120 && g < 200 && qAbs(c.red() - c.blue()) < 12) ? 1 : 0;
        }
    return n;
}

// A scripted stroke of one touch: began, moves (each carrying `coalesced` tablet samples) and,
// when `end`, the touch-up. Answers the touch's id.
int scriptedStroke(ui::Window &window, QPointF from, QPointF to, double t0, ui::Touch::Type type, qreal force,
    bool end = true)
{
    const int id = window.beginTouch(from, t0, type, force);
    const int moves = 12;
    for (int i = 1; i <= moves; ++i) {
        std::vector<ui::Touch::Sample> coalesced;
        for (int k = 1; k <= 2; ++k) {
            const double f = (i - 1 + k / 2.0) / moves;
            coalesced.push_back({ from + (to - from) * f, force * (0.6 + 0.4 * f), t0 + f * 0.4 });
        }
        window.moveTouch(id, coalesced.back().windowLocation, coalesced.back().timestamp,
            coalesced.back().force, coalesced);
    }
    if (end)
        window.endTouch(id, to, t0 + 0.45);
    return id;
}

} // namespace

TEST(DrawingViewDemo, AMouseDragAPenABrushAndTheEraserTrail)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    ui::HostWidget host;
    host.resize(600, 400);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
    auto root = std::make_shared<ui::ViewController>();
    host.window()->setRootViewController(root);
    root->view()->setBackgroundColor(Qt::white);
    auto pad = std::make_shared<PaintGLView>(QRectF(0, 0, 600, 400));
    root->view()->addSubview(pad);
    pad->setLineWidth(10);
    pad->setBrushColor(Qt::black);
    ASSERT_TRUE(waitUntil([&] { return pad->hasContext(); })) << "the display loop brings the context";

    // A real mouse drag across the top: X button and motion events through the host widget.
    const QString wid = QString::number(host.winId());
    QStringList drag = { "mousemove", "--window", wid, "60", "80", "mousedown", "1" };
    for (int x = 80; x <= 540; x += 20)
        drag << "sleep"
             << "0.02"
             << "mousemove"
             << "--window" << wid << QString::number(x) << QString::number(80 + (x - 60) / 8);
    drag << "mouseup"
         << "1";
    vltest::xdotool(drag);
    ASSERT_TRUE(waitUntil([&] { return pad->drawActionList().size() == 1; })) << "the drag made one stroke";

    // A pen with force, its moves carrying coalesced samples.
    scriptedStroke(*host.window(), { 60, 180 }, { 540, 200 }, 10, ui::Touch::Type::Stylus, 3.0);
    // A translucent brush.
    pad->setInvarWidth(true);
    pad->setLineWidth(28);
    pad->setBrushColor(QColor::fromRgbF(0.9f, 0.1f, 0.1f, 0.7f));
    scriptedStroke(*host.window(), { 60, 300 }, { 540, 300 }, 20, ui::Touch::Type::Direct, 1);
    ASSERT_EQ(pad->drawActionList().size(), 3);
    // The eraser down across the mouse stroke and the pen stroke, still down when shot.
    pad->setEraserMode(true);
    pad->setEraserWidth(30);
    const int eraser
        = scriptedStroke(*host.window(), { 300, 40 }, { 300, 240 }, 30, ui::Touch::Type::Direct, 1, false);
    pad->glLayer().display();

    const QImage drawn = vltest::shootHost(host);
    keepShot(drawn, "drawing-view.png");
    EXPECT_GT(vltest::darkPixels(drawn, QRect(60, 60, 200, 60)), 400) << "the mouse stroke";
    EXPECT_GT(vltest::darkPixels(drawn, QRect(60, 160, 200, 60)), 400) << "the pen stroke";
    EXPECT_GT(vltest::tintedPixels(drawn, QRect(60, 280, 480, 40)), 5000) << "the brush stroke";
    EXPECT_GT(greyPixels(drawn, QRect(290, 40, 20, 200)), 1500) << "the eraser's grey trail";
    EXPECT_EQ(vltest::darkPixels(drawn, QRect(296, 70, 8, 40)), 0)
        << "the mouse stroke erased under the trail";

    host.window()->endTouch(eraser, { 300, 240 }, 30.45);
    for (int i = 0; i < 3; ++i)
        pad->glLayer().display();
    const QImage after = vltest::shootHost(host);
    keepShot(after, "drawing-view-erased.png");
    EXPECT_LT(greyPixels(after, QRect(290, 40, 20, 200)), 50) << "the trail went with the eraser";
    EXPECT_GT(vltest::lightPixels(after, QRect(296, 70, 8, 40), 240), 300) << "the gap is white";
    EXPECT_GT(vltest::darkPixels(after, QRect(60, 60, 200, 60)), 400) << "the rest of the mouse stroke stays";
}
