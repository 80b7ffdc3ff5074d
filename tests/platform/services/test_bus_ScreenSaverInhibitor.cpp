// Keeping the display awake over a real session bus: this program runs under dbus-run-session,
// with a screen saver of its own on a second bus connection that records Inhibit and UnInhibit.
#include "platform/services/ScreenSaverInhibitor.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <gtest/gtest.h>

// Exported under the standard screen saver interface through the class info, so the inhibitor's
// calls reach these slots.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList inhibited; // reasons
    QList<uint> released;

public Q_SLOTS:
    uint Inhibit(const QString &, const QString &reason)
    {
        inhibited << reason;
        // The reason is added first, so the first cookie is 101. The tests look for that value in
        // `released`, which proves that the cookie from the answer is handed back.
        return uint(100 + inhibited.size());
    }
    void UnInhibit(uint cookie) { released << cookie; }
};

namespace {

bool waitFor(const std::function<bool()> &done)
{
    return vltest::waitUntil(done, 10000);
}

class ScreenSaverBusTest : public ::testing::Test
{
protected:
    // The object is registered before the service name, so an Inhibit call cannot reach the name
    // while nothing is behind it.
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-saver")));
        ASSERT_TRUE(m_bus->isConnected());
        ASSERT_TRUE(m_bus->registerObject(
            QStringLiteral("/org/freedesktop/ScreenSaver"), &m_saver, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_bus->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }
    // Undoes SetUp() in reverse, and drops the last handle before closing the named connection.
    void TearDown() override
    {
        m_bus->unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        m_bus->unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-saver"));
    }

    // Declared before the connection, so it is destroyed after it.
    FakeScreenSaver m_saver;
    std::unique_ptr<QDBusConnection> m_bus;
};

TEST_F(ScreenSaverBusTest, TheDisplayStaysAwakeWhileTheInhibitorLivesAndIsReleasedAfter)
{
    {
        services::ScreenSaverInhibitor awake(QStringLiteral("Downloading a book"));
        // The inhibitor becomes active only when the answer with the cookie has come in, which
        // needs the event loop that waitFor() runs.
        ASSERT_TRUE(waitFor([&] { return awake.isActive(); }));
        EXPECT_EQ(m_saver.inhibited, QStringList { "Downloading a book" });
        EXPECT_TRUE(m_saver.released.isEmpty());
    }
    // The inhibitor's scope has ended, but the release still has to travel over the bus, hence
    // another wait.
    ASSERT_TRUE(waitFor([&] { return !m_saver.released.isEmpty(); }));
    EXPECT_EQ(m_saver.released, QList<uint> { 101 });
}

TEST_F(ScreenSaverBusTest, AnAnswerArrivingAfterTheInhibitorWentIsWithdrawn)
{
    {
        // No events are processed between construction and destruction, so the cookie is not known
        // yet when the inhibitor goes.
        services::ScreenSaverInhibitor awake(QStringLiteral("short"));
        EXPECT_FALSE(awake.isActive()) << "the call does not block for its answer";
    }
    ASSERT_TRUE(waitFor([&] { return !m_saver.released.isEmpty(); }));
    // The late answer still brings cookie 101, and it must be given back, or the display would
    // stay awake with nobody left to release it.
    EXPECT_EQ(m_saver.released, QList<uint> { 101 });
}

// Uses no fixture, since it needs no bus: the connection is handed in instead of being taken from
// the session.
TEST(ScreenSaverNoBus, WithoutABusNothingIsInhibitedAndNothingFails)
{
    const QDBusConnection none(QStringLiteral("not-connected"));
    ASSERT_FALSE(none.isConnected());
    services::ScreenSaverInhibitor awake(QStringLiteral("x"), none);
    // Gives anything queued by the constructor a chance to run before the state is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(awake.isActive());
}

} // namespace

#include "test_bus_ScreenSaverInhibitor.moc"
