/*
 * Sends Inhibit without waiting and keeps the returned cookie in a State shared by the inhibitor
 * and the reply's lambda. UnInhibit goes out from the destructor when the cookie is there by then,
 * otherwise from the lambda when it arrives.
 */
#include "platform/services/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace services {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
constexpr int kCallTimeoutMs = 5000;

} // namespace

struct ScreenSaverInhibitor::State
{
    explicit State(const QDBusConnection &connection)
        : bus(connection)
    {
    }
    QDBusConnection bus;
    quint32 cookie = 0;
    bool ended = false;

    // Clearing the cookie after sending means a second call sends nothing.
    void release()
    {
        if (!cookie)
            return;
        QDBusMessage call
            = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
        call << cookie;
        bus.send(call);
        cookie = 0;
    }
};

ScreenSaverInhibitor::ScreenSaverInhibitor(const QString &reason, const QDBusConnection &bus)
{
    // m_state stays null here, which isActive() and the destructor both test for.
    if (!bus.isConnected())
        return;
    m_state = std::make_shared<State>(bus);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << reason;
    auto *watcher = new QDBusPendingCallWatcher(m_state->bus.asyncCall(call, kCallTimeoutMs));
    // The watcher has no parent and is its own context, so the answer is handled even after the
    // inhibitor is destroyed; the captured pointer keeps State alive until then.
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [state = m_state](QDBusPendingCallWatcher *w) {
            const QDBusPendingReply<quint32> reply = *w;
            // An error or a timeout leaves the cookie at 0, so release() has nothing to withdraw.
            if (reply.isValid())
                state->cookie = reply.value();
            if (state->ended)
                state->release(); // answered after the inhibitor went
            w->deleteLater();
        });
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    if (!m_state)
        return;
    m_state->ended = true;
    m_state->release();
}

bool ScreenSaverInhibitor::isActive() const
{
    return m_state && m_state->cookie != 0;
}

} // namespace services
