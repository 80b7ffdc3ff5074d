// Showing a file in the file manager over a real session bus: a file manager of the test's own on
// a second bus connection records the ShowItems calls that arrive.
#include "platform/services/FileReveal.h"
#include "support/WaitUntil.h"

#include "support/TestHome.h"

#include <QDBusConnection>
#include <QUrl>
#include <gtest/gtest.h>

using services::FileReveal;

// The class info exports the slot under the interface name a file manager has on the bus, so
// FileReveal's call finds it.
class FileManagerServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public Q_SLOTS:
    // The unnamed second argument is part of the D-Bus signature and has to stay for the call to
    // match.
    void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
};

TEST(FileRevealBus, ShowItemsReachesTheFileManagerWithTheFileUri)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    const QString name = QStringLiteral("file-manager");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    ASSERT_TRUE(bus.isConnected());
    FileManagerServer server;
    ASSERT_TRUE(
        bus.registerObject(QString::fromLatin1(FileReveal::kPath), &server, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is registered, so a call to the service cannot arrive
    // before there is something to receive it.
    ASSERT_TRUE(bus.registerService(QString::fromLatin1(FileReveal::kService)));

    // The space in the name checks that the path is turned into a URI in the expected form. The
    // file itself is never created.
    const QString path = QString::fromStdString(vltest::makeTempDir("reveal")) + "/out file.pdf";
    FileReveal::reveal(path);
    ASSERT_TRUE(vltest::waitUntil([&] { return !server.shown.isEmpty(); }, 10000));
    // Compares the received text with QUrl's own string form, as a list of exactly one entry.
    EXPECT_EQ(server.shown.first(), QStringList { QUrl::fromLocalFile(path).toString() });

    bus.unregisterService(QString::fromLatin1(FileReveal::kService));
    bus.unregisterObject(QString::fromLatin1(FileReveal::kPath));
    QDBusConnection::disconnectFromBus(name);
}

#include "test_bus_FileReveal.moc"
