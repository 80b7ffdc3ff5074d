// Keys under a real X server (Xvfb): a key pressed on the desktop reaches the study workspace
// through the menu bar's shortcut and the root's dispatcher, once. A small window manager makes
// the window active so the X server sends it the keys.
#include "support/AppRun.h"
#include "support/WindowManager.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

TEST(DisplayKeys, CtrlOneFromTheDesktopReachesTheWorkspaceOnce)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::WindowManager wm;
    ASSERT_TRUE(wm.start()) << "scripts/install-deps installs the window manager";

    vltest::AppRun app;
    // A profile that has seen the first-start prompts: nothing covers the library.
    ASSERT_TRUE(app.seedDefaults(vltest::AppRun::promptsSeen()));
    // The shot tells the test the touch interface is up; the key comes from outside the process.
    const QString ready = app.outputPath("ready.png");
    const QString script = "waitfor touchLaunch 10000\nwait 300\nshot " + ready
        + "\nwaitfor CvUIRidovezuzeController::keyDown:modifierFlags: 15000\nwait 500\nquit\n";
    int keyExit = -1;
    const auto result = app.run({}, script, 40000, [&] {
        // The window shows and the shot is written on the application's time, not ours.
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()
            && (!QFileInfo::exists(ready) || vltest::activeWindowName() != "Vellorance"))
            QThread::msleep(100);
        QProcess xdotool;
        xdotool.start("xdotool", { "key", "ctrl+1" });
        xdotool.waitForFinished(5000);
        keyExit = xdotool.exitCode();
    });
    wm.stop();
    EXPECT_EQ(keyExit, 0);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    QStringList reached;
    for (const QJsonObject &line : result.trace) {
        if (line.value("name").toString() == "CvUIRidovezuzeController::keyDown:modifierFlags:")
            reached << line.value("info").toObject().value("command").toString() + ' '
                    + QString::number(line.value("info").toObject().value("flags").toInt());
    }
    EXPECT_EQ(reached, QStringList { "BookMode 0" }) << "the menu's command, run once";
}
