/*
 * Holds a screen saver inhibition for the life of one object: the constructor asks for it and
 * keeps the cookie the service returns, and the destructor hands that cookie back.
 */
#include "app/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// A screen saver that does not answer must not hold up the download that asked.
constexpr int kCallTimeoutMs = 1000;

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QString &reason)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface saver(kService, kPath, kService, bus);
    if (!saver.isValid())
        return;
    saver.setTimeout(kCallTimeoutMs);
    const QDBusReply<quint32> reply
        = saver.call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(), reason);
    // A failed or timed-out call leaves the cookie at 0, which isActive() and the destructor read
    // as not inhibited.
    if (reply.isValid())
        m_cookie = reply.value();
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    if (!m_cookie)
        return;
    QDBusInterface saver(kService, kPath, kService, QDBusConnection::sessionBus());
    // NoBlock: the reply is not awaited.
    if (saver.isValid())
        saver.call(QDBus::NoBlock, QStringLiteral("UnInhibit"), m_cookie);
}
