// Confirming the save panel of the package command replaces the chosen file with the package and
// shows it in the file manager: a file manager of the test's own on the private session bus
// records the ShowItems call.
#include "NotebookPackageFixture.h"
#include "support/WaitUntil.h"

#include "platform/services/FileReveal.h"

#include <QDBusConnection>
#include <QUrl>

// Plays the desktop's file manager. The class info sets the D-Bus interface under which the slot
// is exported, so a call to that interface lands here.
class PackageFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public Q_SLOTS:
    // The parameter types form the D-Bus signature, a string list and a string. The second one has
    // to stay although its value is not used.
    void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
};

namespace {

using namespace packagetest;

class NotebookPackageBus : public PackageTest
{
};

// Runs the whole path once for each of the alert's first two buttons, with an older file already
// waiting under the chosen name.
TEST_F(NotebookPackageBus, ConfirmingReplacesTheChosenFileAndShowsItInTheFileManager)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    const QString name = QStringLiteral("package-file-manager");
    // A named connection of the test's own, which can be closed by that name at the end without
    // touching the shared session connection.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    ASSERT_TRUE(bus.isConnected());
    PackageFileManager manager;
    // The object is registered before the service name, so a caller that finds the name also finds
    // the object behind it.
    ASSERT_TRUE(bus.registerObject(
        QString::fromLatin1(services::FileReveal::kPath), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QString::fromLatin1(services::FileReveal::kService)));

    struct Case
    {
        int button;
        const char *file;
    };
    for (const Case &c : { Case { 0, "shared notes.vellorapkg" }, Case { 1, "shared notes.vellorances" } }) {
        SCOPED_TRACE(c.file);
        // Emptied for each round, so that the first entry checked below belongs to this file.
        manager.shown.clear();
        ASSERT_TRUE(QDir().mkpath(services::SavePanel::downloadFolder()));
        const QString chosen
            = services::SavePanel::downloadFolder() + QLatin1Char('/') + QString::fromUtf8(c.file);
        {
            // The inner block closes the old file, and so writes out its text, before the command
            // runs.
            QFile old(chosen);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older file of that name");
        }
        runPackageCommand(kTopic, c.button);
        const QString written = offered();
        ASSERT_TRUE(QFileInfo::exists(written));
        QFile result(written);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        // The bytes are read before the panel completes, because afterwards the offered file no
        // longer exists.
        const QByteArray bytes = result.readAll();
        result.close();
        panel.complete(chosen);

        QFile saved(chosen);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), bytes) << "the chosen file is the package now";
        EXPECT_FALSE(QFileInfo::exists(written)) << "moved, not copied";
        // Only the package of button 0 is tested as a zip archive.
        if (c.button == 0) {
            const vltest::ToolRun test
                = vltest::runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-t"), chosen });
            EXPECT_TRUE(test.ok()) << test.out.toStdString();
        }
        EXPECT_EQ(pane->exportAlert()->message(), QStringLiteral("BookAttachPrompt")) << "no failure alert";
        // The call arrives over the bus, so the test waits up to ten seconds for it.
        ASSERT_TRUE(vltest::waitUntil([&] { return !manager.shown.isEmpty(); }, 10000));
        EXPECT_EQ(manager.shown.first(), QStringList { QUrl::fromLocalFile(chosen).toString() });
        fnd::Clock::advance(1000);
    }

    // Withdrawn while the manager, a local object, still exists.
    bus.unregisterService(QString::fromLatin1(services::FileReveal::kService));
    bus.unregisterObject(QString::fromLatin1(services::FileReveal::kPath));
    QDBusConnection::disconnectFromBus(name);
}

} // namespace

#include "test_bus_NotebookPackage.moc"
