// The application under a real X server (Xvfb): the desktop sees its window as the active one,
// named after the product. A small window manager makes the active window known.
#include "support/AppRun.h"
#include "support/WindowManager.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

TEST(Display, TheActiveWindowIsNamedVellorance)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::WindowManager wm;
    ASSERT_TRUE(wm.start()) << "scripts/install-deps installs the window manager";

    vltest::AppRun app;
    QString name;
    const auto result = app.run({}, "wait 6000\nquit\n", 30000, [&name] {
        // Asks until the window is up and active, or the deadline passes.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && name != "Vellorance") {
            name = vltest::activeWindowName();
            if (name != "Vellorance")
                QThread::msleep(200); // the window shows on the X server's time, not ours
        }
    });
    wm.stop();
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    EXPECT_EQ(name, "Vellorance");
}
