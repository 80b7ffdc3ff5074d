#pragma once
// The desktop's secret store for one test profile: a private session bus with a keyring daemon
// serving org.freedesktop.secrets on it, unlocked with a password fed on its standard input. Sets
// DBUS_SESSION_BUS_ADDRESS for this process, so an application started after it finds the store;
// ready() once the store's name has an owner (else activation could start a second daemon).
#include "support/AppRun.h"

#include <QProcess>
#include <QThread>

namespace vltest {

class SecretStore
{
public:
    explicit SecretStore(const AppRun &profile)
        : m_previousBus(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        m_bus.start("dbus-daemon", { "--session", "--nofork", "--print-address=1" });
        if (!m_bus.waitForStarted(10000) || !m_bus.waitForReadyRead(10000)) {
            m_error = "no session bus";
            return;
        }
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        QProcessEnvironment env = profile.environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        m_keyring.setProcessEnvironment(env);
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start("gnome-keyring-daemon", { "--unlock", "--components=secrets", "--foreground" });
        if (!m_keyring.waitForStarted(10000)) {
            m_error = "no keyring daemon";
            return;
        }
        m_keyring.write("test-keyring");
        m_keyring.closeWriteChannel();
        m_keyring.waitForBytesWritten(5000); // no event loop runs here to write it
        // The application starts only once the store has an owner: else activation could start a
        // second daemon.
        for (int i = 0; i < 200 && !m_ready; ++i) {
            QProcess ask;
            ask.start("dbus-send",
                { "--session", "--dest=org.freedesktop.DBus", "--print-reply", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets" });
            ask.waitForFinished(5000);
            m_ready = ask.readAllStandardOutput().contains("boolean true");
            if (!m_ready)
                QThread::msleep(50);
        }
        if (!m_ready)
            m_error = QStringLiteral("the secret store has no owner (keyring daemon %1, exit %2)")
                          .arg(m_keyring.state() == QProcess::Running ? "running" : "stopped")
                          .arg(m_keyring.exitCode());
    }
    ~SecretStore()
    {
        m_keyring.kill();
        m_keyring.waitForFinished(5000);
        m_bus.kill();
        m_bus.waitForFinished(5000);
        if (m_previousBus.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousBus);
    }
    bool ready() const { return m_ready; }
    const QString &error() const { return m_error; }
    // What `secret-tool lookup` finds for these attributes.
    QString lookup(const QStringList &attributes) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        tool.setProcessEnvironment(env);
        tool.start("secret-tool", QStringList { "lookup" } + attributes);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

private:
    QByteArray m_previousBus;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    QString m_error;
    bool m_ready = false;
};

} // namespace vltest
