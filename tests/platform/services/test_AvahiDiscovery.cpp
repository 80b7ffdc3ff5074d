// Discovery through a real avahi daemon on a private system bus. Needs root (the daemon, and a
// private mount namespace so its runtime folder lies in the test's temporary folder) and the
// daemon's programs; elsewhere the test skips, saying which is missing. The daemon is held to the
// loopback interface, so nothing is announced on the machine's network.
#include "platform/services/AvahiDiscovery.h"
#include "platform/services/BonjourListener.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

namespace services {
namespace {

bool pumpUntil(const std::function<bool()> &done, int ms = 15'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

void write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A system bus and an avahi daemon of our own, stopped at the end of the scope.
class PrivateDaemon
{
public:
    QString skipReason;
    QString busAddress;

    PrivateDaemon()
    {
        if (::geteuid() != 0) {
            skipReason = "starting avahi-daemon on a private system bus needs root";
            return;
        }
        for (const char *tool : { "dbus-daemon", "avahi-daemon", "avahi-browse", "unshare", "mount" }) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                skipReason = QStringLiteral("%1 is not installed").arg(tool);
                return;
            }
        }
        const QString dir = QString::fromStdString(vltest::makeTempDir("avahi"));
        QDir(dir).mkdir("run");
        write(dir + "/bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>system</type>"
            "<listen>unix:path="
                + dir.toUtf8()
                + "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                  "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                  "</policy></busconfig>\n");
        write(dir + "/avahi.conf",
            "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\n"
            "[wide-area]\nenable-wide-area=no\n"
            "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
        m_bus.start("dbus-daemon", { "--config-file=" + dir + "/bus.conf", "--nofork", "--print-address=1" });
        if (!m_bus.waitForReadyRead(5000)) {
            skipReason = "dbus-daemon did not start: " + m_bus.readAllStandardError();
            return;
        }
        busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", busAddress);
        m_avahi.setProcessEnvironment(env);
        m_avahi.setProcessChannelMode(QProcess::MergedChannels);
        // The daemon keeps its pid file and socket under /run; a private mount namespace puts our
        // temporary folder there for it alone.
        m_avahi.start("unshare",
            { "--mount", "--propagation", "private", "sh", "-c",
                "mount --bind \"$0\" /run && exec avahi-daemon -f \"$1\" --no-drop-root "
                "--no-chroot --no-rlimits",
                dir + "/run", dir + "/avahi.conf" });
        if (!m_avahi.waitForStarted(5000))
            skipReason = "avahi-daemon did not start";
    }
    ~PrivateDaemon()
    {
        for (QProcess *p : { &m_avahi, &m_bus }) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }
    QString daemonLog() { return QString::fromUtf8(m_avahi.readAll()); }

private:
    QProcess m_bus;
    QProcess m_avahi;
};

TEST(AvahiDiscovery, PublishedListenerIsListedByAvahiBrowse)
{
    PrivateDaemon daemon;
    if (!daemon.skipReason.isEmpty())
        GTEST_SKIP() << daemon.skipReason.toStdString();
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", daemon.busAddress.toUtf8());
    {
        AvahiDiscovery discovery;
        if (!pumpUntil([&] { return discovery.isRunning(); }))
            GTEST_SKIP() << "avahi-daemon did not come up here: " << daemon.daemonLog().toStdString();

        BonjourListener listener(discovery, "local.", "_dezizidar._tcp.", "Vellorance Test", 0);
        QString registered;
        QObject::connect(
            &listener, &BonjourListener::registeredNameChanged, [&](const QString &n) { registered = n; });
        ASSERT_TRUE(listener.start());
        ASSERT_TRUE(pumpUntil([&] { return !registered.isEmpty(); }));
        EXPECT_EQ(registered, "Vellorance Test");

        // Our own browser sees it in one batch, and resolves it to our port.
        QList<BonjourService> found;
        QObject::connect(&discovery, &Discovery::servicesChanged,
            [&](int, const QList<BonjourService> &added, const QList<BonjourService> &) { found += added; });
        discovery.browse("_dezizidar._tcp.", "local.");
        ASSERT_TRUE(pumpUntil([&] { return !found.isEmpty(); }));
        EXPECT_EQ(found.size(), 1) << "one service, whatever the interfaces it was seen on";
        BonjourService resolved;
        QObject::connect(
            &discovery, &Discovery::resolved, [&](int, const BonjourService &s) { resolved = s; });
        discovery.resolve(found.first());
        ASSERT_TRUE(pumpUntil([&] { return resolved.port != 0; }));
        EXPECT_EQ(resolved.port, listener.port());

        QProcess browse;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", daemon.busAddress);
        browse.setProcessEnvironment(env);
        browse.start("avahi-browse", { "-rpt", "_dezizidar._tcp" });
        // avahi-browse blocks on the bus while this process answers nothing; keep the loop turning.
        ASSERT_TRUE(pumpUntil([&] { return browse.state() == QProcess::NotRunning; }, 30000));
        const QString out = QString::fromUtf8(browse.readAllStandardOutput());
        const bool named = out.contains(";Vellorance\\032Test;_dezizidar._tcp;local;"); // -p escapes blanks
        const bool withPort = out.contains(";" + QString::number(listener.port()) + ";");
        EXPECT_TRUE(named) << out.toStdString();
        EXPECT_TRUE(withPort) << out.toStdString();

        // Withdrawn, it leaves the network.
        found.clear();
        QList<BonjourService> gone;
        QObject::connect(&discovery, &Discovery::servicesChanged,
            [&](int, const QList<BonjourService> &, const QList<BonjourService> &removed) {
                gone += removed;
            });
        listener.withdraw();
        EXPECT_TRUE(pumpUntil([&] { return !gone.isEmpty(); }));
    }
    if (saved.isNull())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
}

} // namespace
} // namespace services
