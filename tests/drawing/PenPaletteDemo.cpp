// The pen palette open over a white page on a real X display, grabbed from the screen: the width
// row above the colour row, black chosen with its ring, and the picker in the sixth colour's place.
// The picture goes to the test's temporary folder (and to $VL_DEMO_SHOTS when set).
// Runs under Xvfb (label xvfb).
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/HostWidgetShot.h"
#include "support/ShotChecks.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Pixels of `area` within 24 of `colour` in every channel.
int pixelsNear(const QImage &shot, const QRect &area, const QColor &colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24
                && qAbs(c.blue() - colour.blue()) < 24;
        }
    return n;
}

TEST(PenPaletteDemo, TheOpenPaletteShowsItsWidthsOverItsColours)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    for (const QString &key : { HighlightViewController::kPainterColorKey,
             HighlightViewController::kPainterWidthKey, CvContextMenu::kColorTableKey })
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(key);
    ui::HostWidget host;
    host.resize(400, 200);
    host.show();
    QElapsedTimer t;
    t.start();
    while (!(host.windowHandle() && host.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    auto root = std::make_shared<ui::ViewController>();
    host.window()->setRootViewController(root);
    root->view()->setBackgroundColor(Qt::white);
    auto pen = std::make_shared<HighlightViewController>();
    pen->penMode();
    // As the reader pane makes it, one row high above a bar at y 150.
    auto menu = std::make_shared<CvContextMenu>(QRectF(20, 106, 282, 44));
    menu->setBUp(true);
    menu->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.8));
    menu->layer()->setCornerRadius(5);
    menu->layer()->setBorderWidth(3);
    menu->layer()->setBorderColor(QColor::fromRgbF(0.5, 0.5, 0.5, 1));
    root->view()->addSubview(menu);
    menu->startOption(pen);
    t.restart();
    while (t.elapsed() < 400) // the menu grows upward
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    const QImage shot = vltest::shootHost(host);
    const QString dir = QString::fromStdString(vltest::makeTempDir("pen-palette"));
    EXPECT_TRUE(shot.save(dir + "/pen-palette.png"));
    if (const QString out = qEnvironmentVariable("VL_DEMO_SHOTS"); !out.isEmpty()) {
        QDir().mkpath(out);
        EXPECT_TRUE(shot.save(out + "/pen-palette.png"));
    }
    // The colour row at y 106 to 150: dots 25 across centred 22 + 44 i from x 30.
    const auto dot = [](int i) { return QRect(20 + 10 + 44 * i + 16, 106 + 16, 12, 12); };
    EXPECT_GT(vltest::darkPixels(shot, dot(0)), 130) << "black";
    EXPECT_GT(pixelsNear(shot, dot(1), QColor(255, 255, 0)), 130) << "yellow";
    EXPECT_GT(pixelsNear(shot, dot(2), QColor(0, 255, 0)), 130) << "green";
    EXPECT_GT(pixelsNear(shot, dot(3), QColor(0, 0, 255)), 130) << "blue";
    EXPECT_GT(pixelsNear(shot, dot(4), QColor(255, 0, 0)), 130) << "red";
    EXPECT_GT(pixelsNear(shot, QRect(20 + 10 + 22 - 16, 106 + 22 - 2, 4, 4), QColor(255, 128, 255)), 4)
        << "black's ring";
    // The width row at y 62 to 106: black discs growing from 1 to 11 points, 3 ringed.
    EXPECT_GT(vltest::darkPixels(shot, QRect(20 + 10 + 44 * 5 + 18, 62 + 18, 8, 8)), 40) << "the widest";
    EXPECT_GT(pixelsNear(shot, QRect(20 + 10 + 44 + 14, 62 + 14, 16, 16), QColor(255, 128, 255)), 6)
        << "width 3's ring";
    // The picker where white's button would be.
    EXPECT_GT(vltest::darkPixels(shot, QRect(20 + 230 + 6, 106 + 6, 32, 32), 200), 20)
        << "the picker's picture";
}

} // namespace
