#pragma once
// Tells the program when it goes to the background and comes back, the way the touch interface
// does: "ApplicationDidEnterBackground" is posted (sender: none) once every top-level window of
// the application is minimised or hidden, "ApplicationWillEnterForeground" once one of them shows
// again. Losing the focus to another program is not backgrounding: a window that is visible but
// inactive still counts as shown. Popups and tool tips do not count as windows.
//
// The state is read again one event-loop turn after a window shows, hides or changes its state, so
// a window replaced by another within one turn posts nothing.
// Thread contract: main thread only.
#include <QObject>
#include <QString>

namespace ui {

class BackgroundMonitor : public QObject
{
public:
    static const QString kDidEnterBackgroundName; // "ApplicationDidEnterBackground"
    static const QString kWillEnterForegroundName; // "ApplicationWillEnterForeground"
    // Posted (sender: none) by the application shell when the application stops being the active
    // one (another program takes the focus); this monitor does not watch for it.
    static const QString kWillResignActiveName; // "ApplicationWillResignActive"

    static BackgroundMonitor &shared();

    // Starts watching the application's windows (idempotent; needs a QApplication).
    void start();
    bool isInBackground() const { return m_background; }
    // Reads the windows now and posts when the state changed.
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BackgroundMonitor() = default;

    bool m_started = false;
    bool m_background = false;
    bool m_updateQueued = false;
};

} // namespace ui
