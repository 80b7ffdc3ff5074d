#pragma once
// A small window manager on the test's X display (Xvfb), so that the desktop has an active window
// to name and to send keys to; it ends with the object at the latest.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>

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

// What xdotool prints for `args`, trimmed; empty when it fails or is not installed.
inline QString xdotool(const QStringList &args)
{
    QProcess tool;
    tool.start("xdotool", args);
    tool.waitForFinished(5000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The name of the desktop's active window, as xdotool reads it; empty when there is none.
inline QString activeWindowName()
{
    return xdotool({ "getactivewindow", "getwindowname" });
}

// The last visible X window named exactly `name` (its id, a WId); 0 until one exists.
inline quintptr windowNamed(const QString &name)
{
    const QStringList ids
        = xdotool({ "search", "--onlyvisible", "--name", '^' + name + '$' }).split('\n', Qt::SkipEmptyParts);
    return ids.isEmpty() ? 0 : ids.last().toULongLong();
}

} // namespace vltest
