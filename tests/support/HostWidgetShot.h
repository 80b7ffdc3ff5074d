#pragma once
// What a host widget shows on the X display, as a user sees it: the view tree is synced and
// painted, a few turns of the event loop let the server catch up, and the window is grabbed from
// the screen at the widget's size in points.
#include "platform/uikit/HostWidget.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace vltest {

inline QImage shootHost(ui::HostWidget &host)
{
    host.syncNow();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QImage shot = host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return shot.scaled(host.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace vltest
