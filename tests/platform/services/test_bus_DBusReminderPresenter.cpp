// Reminders over a real session bus: this program runs under dbus-run-session, with a small
// notification server of its own on a second bus connection that records what arrives and plays
// the user's click (ActionInvoked).
#include "platform/services/DBusReminderPresenter.h"
#include "platform/services/ReminderCenter.h"
#include "support/WaitUntil.h"

#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <gtest/gtest.h>

using services::DBusReminderPresenter;
using services::Reminder;
using services::ReminderCenter;

// The class info sets the D-Bus interface name under which the slots and signals are exported;
// without it QtDBus would derive a name from the class, and the presenter's calls would not match.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString app;
        QString summary;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;

public Q_SLOTS:
    // The parameter types form the D-Bus signature, so they have to stay as they are, unused ones
    // included, for the call to be delivered.
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &,
        const QStringList &actions, const QVariantMap &hints, int)
    {
        calls.append({ app, summary, actions, hints });
        // The first call gets 41, the second 42. Being far from a plain count, these ids show
        // whether the presenter uses the returned id or one of its own.
        return uint(calls.size() + 40); // ids of the server's own choosing
    }
    // Also the call that click() makes for its round trip.
    QStringList GetCapabilities() { return { QStringLiteral("actions"), QStringLiteral("sound") }; }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);
};

namespace {

// The server object lives on this thread, so its slots run only while events are processed; a
// plain sleep would never see a call arrive.
bool waitFor(const std::function<bool()> &done)
{
    return vltest::waitUntil(done, 10000);
}

class ReminderBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
        // A named connection of its own, separate from the shared sessionBus(), so calls really
        // travel over the bus as they would between two programs.
        m_serverBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-server")));
        ASSERT_TRUE(m_serverBus->isConnected());
        // The object is registered before the service name, so whoever finds the name also finds
        // the object behind it.
        ASSERT_TRUE(m_serverBus->registerObject(DBusReminderPresenter::kPath, &m_server,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(m_serverBus->registerService(DBusReminderPresenter::kService));
        auto presenter = std::make_unique<DBusReminderPresenter>();
        m_center = std::make_unique<ReminderCenter>(std::move(presenter));
        m_center->setActivationHandler([this](const QVariantMap &info) { m_activated.append(info); });
    }
    void TearDown() override
    {
        // The center and its presenter go while the service still exists. After that the last
        // handle is released before the named connection is closed, because a connection stays
        // open while a QDBusConnection still refers to it.
        m_center.reset();
        m_serverBus->unregisterService(DBusReminderPresenter::kService);
        m_serverBus->unregisterObject(DBusReminderPresenter::kPath);
        m_serverBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("test-server"));
    }
    // Shows one reminder now and waits until the server has it.
    void showNow(const Reminder &r)
    {
        // Counting from the present number of calls lets a test show several reminders in turn.
        const int before = m_server.calls.size();
        Reminder due = r;
        // Any due time in the given reminder is overwritten with one a second in the past, so it
        // is due as soon as it is scheduled.
        due.due = QDateTime::currentDateTimeUtc().addSecs(-1);
        m_center->schedule(due);
        ASSERT_TRUE(waitFor([&] { return m_server.calls.size() == before + 1; }));
    }
    // The server's click; answers whether the handler heard of it (within a short bound).
    bool click(uint id, const QString &action)
    {
        // Compares counts, so activations from earlier clicks do not matter. A false answer is
        // meaningful only because of the round trip below.
        const int before = m_activated.size();
        emit m_server.ActionInvoked(id, action);
        // A round trip through the bus orders after the signal: ask the server something.
        QDBusMessage ping
            = QDBusMessage::createMethodCall(DBusReminderPresenter::kService, DBusReminderPresenter::kPath,
                DBusReminderPresenter::kInterface, QStringLiteral("GetCapabilities"));
        // The server's connection sends the signal first and the reply second, so once the reply
        // is here the signal has arrived too. That gives a negative answer without a fixed delay.
        const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(ping);
        waitFor([&] { return pending.isFinished(); });
        // The activation may still be queued on this thread when the reply is finished.
        QCoreApplication::processEvents();
        return m_activated.size() > before;
    }

    NotificationServer m_server;
    std::unique_ptr<QDBusConnection> m_serverBus;
    std::unique_ptr<ReminderCenter> m_center;
    QList<QVariantMap> m_activated;
};

// The due time is left unset for the caller to fill in. The sound path names no existing file, so
// the hint must fall back to the theme sound.
Reminder repetition(const QStringList &notes)
{
    return { QStringLiteral("r"), {}, QStringLiteral("You have 2 note cards due for review"), {},
        QStringLiteral("/nonexistent/beep.caf"),
        { { QStringLiteral("type"), QStringLiteral("repetition") }, { QStringLiteral("notes"), notes } } };
}

} // namespace

TEST_F(ReminderBusTest, TheServerGetsTitleDefaultActionAndSoundHint)
{
    showNow(repetition({ "n1", "n2" }));
    const NotificationServer::Call &call = m_server.calls.last();
    EXPECT_EQ(call.summary, "You have 2 note cards due for review");
    EXPECT_EQ(call.app, QCoreApplication::applicationName());
    ASSERT_FALSE(call.actions.isEmpty());
    // The actions list alternates keys and labels, so its first entry is the key that a click
    // sends back.
    EXPECT_EQ(call.actions.first(), "default") << "a click on the notification is the default action";
    EXPECT_EQ(call.hints.value("sound-name").toString(), "message-new-instant")
        << "a sound we do not ship playable falls back to the theme's";
}

TEST_F(ReminderBusTest, TheServersActionInvokedReachesTheCallbackWithTheUserInfo)
{
    showNow(repetition({ "n1", "n2" }));
    // The same sum the server uses: one call so far gives 41, and id + 1 below is 42, which was
    // never handed out.
    const uint id = uint(m_server.calls.size() + 40);
    EXPECT_FALSE(click(id + 1, "default")) << "another application's notification is not ours";
    EXPECT_FALSE(click(id, "other")) << "only the default action activates";
    ASSERT_TRUE(click(id, "default"));
    EXPECT_EQ(m_activated.last().value("notes").toStringList(), (QStringList { "n1", "n2" }));
    EXPECT_EQ(m_activated.last().value("type").toString(), "repetition");

    // Closing is sent ahead of the click on the same connection, so the presenter has handled it
    // by the time the click arrives.
    emit m_server.NotificationClosed(id, 2);
    EXPECT_FALSE(click(id, "default")) << "a closed notification is forgotten";
}

TEST_F(ReminderBusTest, NoNotificationServerIsLoggedAndNothingBreaks)
{
    // Only the name is given up. The object stays registered, so taking the name back below is
    // enough to make the server reachable again.
    m_serverBus->unregisterService(DBusReminderPresenter::kService);
    Reminder r = repetition({ "n1" });
    r.due = QDateTime::currentDateTimeUtc();
    m_center->schedule(r);
    // The call fails with "service unknown", which is logged; a later server still gets the next
    // reminder.
    static QStringList warnings;
    // A message handler is a plain function pointer and its lambda cannot capture, so the list is
    // static. It is emptied in case the test is repeated in one process.
    warnings.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
              if (type == QtWarningMsg)
                  warnings.append(text);
          });
    // The wait also drives the event loop, which the failed call needs to report back.
    const bool logged = waitFor([] { return !warnings.filter("not shown").isEmpty(); });
    // Restored before the expectations, so a failure cannot leave the handler installed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged);
    EXPECT_TRUE(m_server.calls.isEmpty());
    ASSERT_TRUE(m_serverBus->registerService(DBusReminderPresenter::kService));
    showNow(repetition({ "n2" }));
    // One call in total: the reminder that failed is not sent again once a server appears.
    EXPECT_EQ(m_server.calls.size(), 1);
}

#include "test_bus_DBusReminderPresenter.moc"
