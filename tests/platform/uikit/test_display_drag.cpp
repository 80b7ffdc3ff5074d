// A drag out of the host window on a real X display: delayed calls armed before it wait until it
// ends, though Qt's own timers keep running inside the drag's nested event loop.
// Runs under Xvfb (label xvfb); on any other platform it skips (there a drag returns at once).
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/HostWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

TEST(HostWidgetDrag, DelayedCallsWaitWhileADragIsOpen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "needs an X display (xvfb label)";
    ui::HostWidget host;
    host.resize(200, 200);
    host.show();
    QElapsedTimer t;
    t.start();
    while (!(host.windowHandle() && host.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(host.windowHandle()->isExposed());

    bool ran = false;
    fnd::DelayedCalls::after(0, [&] { ran = true; });
    bool suspendedInside = false, ranInside = true, timerFired = false;
    // A Qt timer fires inside the drag's loop; it looks, then cancels the drag with Escape.
    QTimer::singleShot(100, [&] {
        timerFired = true;
        suspendedInside = fnd::DelayedCalls::isSuspended();
        ranInside = ran;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&host, &escape);
    });
    auto *data = new QMimeData;
    data->setText("dragged words");
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    const Qt::DropAction action = host.startDrag(data, image, QPoint(20, 10), Qt::CopyAction);
    ASSERT_TRUE(timerFired) << "the drag ran its own loop until cancelled";
    EXPECT_EQ(action, Qt::IgnoreAction) << "cancelled";
    EXPECT_TRUE(suspendedInside);
    EXPECT_FALSE(ranInside) << "the call armed before the drag waited";
    EXPECT_FALSE(fnd::DelayedCalls::isSuspended());
    t.restart();
    while (!ran && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(ran) << "and ran once the drag was over";
}
