#pragma once
// A small window manager on the test's X display (Xvfb), so that the desktop has an active window
// to name and to send keys to; it ends with the object at the latest.
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vltest {

class WindowManager
{
public:
    ~WindowManager() { stop(); }

    // False when the window manager is not installed (scripts/install-deps installs it) or does not
    // start.
    bool start()
    {
        const QString path = QStandardPaths::findExecutable("matchbox-window-manager");
        if (path.isEmpty())
            return false;
        m_process.start(path, { "-use_titlebar", "no" });
        return m_process.waitForStarted();
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(2000);
    }

private:
    QProcess m_process;
};

// The name of the desktop's active window, as xdotool reads it; empty when there is none.
inline QString activeWindowName()
{
    QProcess xdotool;
    xdotool.start("xdotool", { "getactivewindow", "getwindowname" });
    xdotool.waitForFinished(2000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

} // namespace vltest
