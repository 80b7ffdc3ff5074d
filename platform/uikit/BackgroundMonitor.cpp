/*
 * Posts a notification when the last shown window disappears and when one is back. A filter on the
 * application object sees window events and queues a single check; the check compares what is
 * shown with the stored state and posts only on a change. The application object must exist before
 * watching starts.
 */
#include "platform/uikit/BackgroundMonitor.h"

#include "platform/foundation/NotificationCenter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace ui {

const QString BackgroundMonitor::kDidEnterBackgroundName = QStringLiteral("ApplicationDidEnterBackground");
const QString BackgroundMonitor::kWillEnterForegroundName = QStringLiteral("ApplicationWillEnterForeground");
const QString BackgroundMonitor::kWillResignActiveName = QStringLiteral("ApplicationWillResignActive");

namespace {

bool countsAsWindow(const QWidget *w)
{
    // Being top-level is not enough: popups, tool tips and tool windows are too, so the type
    // decides.
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

bool anyWindowShown()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (const QWidget *w : widgets)
        if (countsAsWindow(w) && w->isVisible() && !w->isMinimized())
            return true;
    return false;
}

} // namespace

BackgroundMonitor &BackgroundMonitor::shared()
{
    static BackgroundMonitor monitor;
    return monitor;
}

void BackgroundMonitor::start()
{
    if (m_started || !qApp)
        return;
    m_started = true;
    qApp->installEventFilter(this);
}

void BackgroundMonitor::update()
{
    // Cleared first, so a window event caused by the post below can queue another check.
    m_updateQueued = false;
    const bool background = !anyWindowShown();
    if (background == m_background)
        return;
    // Stored before posting, so an observer that asks isInBackground gets the new state.
    m_background = background;
    fnd::NotificationCenter::defaultCenter().post(
        background ? kDidEnterBackgroundName : kWillEnterForegroundName, nullptr);
}

bool BackgroundMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The filter runs before the widget handles the event, so the windows are read later; the flag
    // folds a burst of events into one check.
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) && !m_updateQueued
        && watched->isWidgetType() && countsAsWindow(static_cast<QWidget *>(watched))) {
        m_updateQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
    }
    // The event always goes on to its receiver.
    return false;
}

} // namespace ui
