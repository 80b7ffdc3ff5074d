// The paint pad on a real X display, used by mouse (xdotool) and grabbed from the screen: a stroke
// dragged across the canvas shows and comes back cut below it; undo takes it off the screen and
// redo brings it back; the eraser over it leaves a blank canvas (a change with no picture); a
// stroke at the very bottom comes back as tall as the canvas. The pictures go to the test's
// temporary folder (and to $VL_DEMO_SHOTS when set).
// Runs under Xvfb (label xvfb).
#include "drawing/PaintGLLayer.h"
#include "drawing/PaintGLView.h"
#include "drawing/PaintPadViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/HostWidget.h"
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

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void keepPadShot(const QImage &shot, const QString &name)
{
    static const QString dir = QString::fromStdString(vltest::makeTempDir("paint-pad"));
    EXPECT_TRUE(shot.save(dir + '/' + name));
    if (const QString out = qEnvironmentVariable("VL_DEMO_SHOTS"); !out.isEmpty()) {
        QDir().mkpath(out);
        EXPECT_TRUE(shot.save(out + '/' + name));
    }
}

// A mouse drag in the host's window along a row, from x0 to x1.
void dragAlong(ui::HostWidget &host, int y, int x0, int x1)
{
    const QString wid = QString::number(host.winId());
    QStringList drag
        = { "mousemove", "--window", wid, QString::number(x0), QString::number(y), "mousedown", "1" };
    for (int x = x0 + 20; x <= x1; x += 20)
        drag << "sleep"
             << "0.02"
             << "mousemove"
             << "--window" << wid << QString::number(x) << QString::number(y);
    drag << "mouseup"
         << "1";
    vltest::xdotool(drag);
}

void clickAt(ui::HostWidget &host, QPointF point)
{
    const QString wid = QString::number(host.winId());
    vltest::xdotool({ "mousemove", "--window", wid, QString::number(int(point.x())),
        QString::number(int(point.y())), "click", "1" });
}

QPointF centreOf(ui::View &view)
{
    return view.convertRectTo(view.bounds(), nullptr).center();
}

// Frames of the drawing view until the screen caught up.
QImage shotOf(ui::HostWidget &host, PaintPadViewController &pad)
{
    for (int i = 0; i < 3; ++i)
        pad.paintView().glLayer().display();
    return vltest::shootHost(host);
}

class PaintPadDemo : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
        for (const QString &key : { PaintPadViewController::kColorKey, PaintPadViewController::kWidthKey,
                 PaintPadViewController::kColorTableKey, PaintGLView::kApplePencilModeKey })
            fnd::UserDefaults::standardUserDefaults().removeObjectForKey(key);
        host.resize(768, 294);
        host.show();
        ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        root = std::make_shared<ui::ViewController>();
        host.window()->setRootViewController(root);
        root->view()->setBackgroundColor(Qt::white);
    }
    std::shared_ptr<PaintPadViewController> openPad()
    {
        auto pad = std::make_shared<PaintPadViewController>();
        pad->view()->setFrame(QRectF(0, 0, 768, 294));
        root->view()->addSubview(pad->sharedView());
        pad->viewWillAppear(false);
        pad->viewDidAppear(false);
        EXPECT_TRUE(waitFor([&] { return pad->paintView().hasContext(); }))
            << "the display loop brings the context";
        return pad;
    }

    ui::HostWidget host;
    std::shared_ptr<ui::ViewController> root;
};

TEST_F(PaintPadDemo, AStrokeDrawnUndoneRedoneAndErasedByMouse)
{
    const std::shared_ptr<PaintPadViewController> pad = openPad();
    dragAlong(host, 40, 100, 500);
    ASSERT_TRUE(waitFor([&] { return pad->paintView().drawActionList().size() == 1; }))
        << "the drag made one stroke";
    const QRect strokeBand(120, 30, 360, 20);
    const QImage drawn = shotOf(host, *pad);
    keepPadShot(drawn, "paint-pad-stroke.png");
    EXPECT_GT(vltest::darkPixels(drawn, strokeBand), 300) << "the stroke shows";
    EXPECT_GT(vltest::darkPixels(drawn, QRect(0, 250, 300, 44), 200), 100) << "the tool strip's pictures";
    EXPECT_GT(vltest::tintedPixels(drawn, QRect(326, 250, 132, 44)), 50) << "the yellow and green buttons";

    // Undo by the strip's button: the stroke leaves the screen, not only the history.
    ASSERT_TRUE(waitFor([&] { return pad->undoButton().isEnabled(); })) << "the history enables undo";
    clickAt(host, centreOf(pad->undoButton()));
    ASSERT_TRUE(waitFor([&] { return pad->canRedo(); })) << "the click undid the stroke";
    const QImage undone = shotOf(host, *pad);
    keepPadShot(undone, "paint-pad-undone.png");
    EXPECT_EQ(vltest::darkPixels(undone, strokeBand), 0) << "the undone stroke is gone from the screen";
    bool changed = false;
    EXPECT_TRUE(pad->fetchPaintNote(&changed).isEmpty()) << "nothing left to keep";

    clickAt(host, centreOf(pad->redoButton()));
    ASSERT_TRUE(waitFor([&] { return !pad->canRedo(); }));
    const QImage redone = shotOf(host, *pad);
    EXPECT_GT(vltest::darkPixels(redone, strokeBand), 300) << "redo brings it back";
    changed = false;
    const QImage kept = pad->fetchPaintNote(&changed).value("uiImage").value<QImage>();
    EXPECT_TRUE(changed);
    const double scale = pad->paintView().glLayer().scale();
    EXPECT_EQ(kept.width(), qRound(768 * scale));
    EXPECT_GT(kept.height(), qRound(40 * scale)) << "down to below the stroke";
    EXPECT_LT(kept.height(), qRound(60 * scale)) << "and no further than ten rows past it";

    // The eraser over the whole stroke: a change with no picture.
    clickAt(host, centreOf(pad->eraserButton()));
    ASSERT_TRUE(waitFor([&] { return pad->paintView().eraserMode(); }));
    EXPECT_TRUE(pad->buttonsView().isHidden()) << "the eraser has no colour";
    dragAlong(host, 40, 80, 520);
    ASSERT_TRUE(waitFor([&] { return pad->paintView().drawActionList().size() == 2; }));
    const QImage erased = shotOf(host, *pad);
    keepPadShot(erased, "paint-pad-erased.png");
    EXPECT_EQ(vltest::darkPixels(erased, strokeBand), 0);
    changed = false;
    EXPECT_TRUE(pad->fetchPaintNote(&changed).isEmpty());
    EXPECT_TRUE(changed) << "erasing everything is a change";
}

TEST_F(PaintPadDemo, AStrokeAtTheVeryBottomComesBackAsTallAsTheCanvas)
{
    const std::shared_ptr<PaintPadViewController> pad = openPad();
    dragAlong(host, 248, 100, 300);
    ASSERT_TRUE(waitFor([&] { return pad->paintView().drawActionList().size() == 1; }));
    bool changed = false;
    const QImage kept = pad->fetchPaintNote(&changed).value("uiImage").value<QImage>();
    EXPECT_TRUE(changed);
    const double scale = pad->paintView().glLayer().scale();
    EXPECT_EQ(kept.size(), QSize(qRound(768 * scale), qRound(250 * scale)));
}

} // namespace
