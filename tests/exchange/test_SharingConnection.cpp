// The sharing connection between devices on an in-process network (FakeDiscovery) with real
// sockets on loopback: who is listed, who connects, what the peers say to each other, and how a
// connection falls back to looking for peers.
#include "model/ModelTestSupport.h"

#include "exchange/SharingConnection.h"
#include "exchange/SharingConnectionHost.h"
#include "exchange/SharingNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/FakeDiscovery.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace connectiontest {

// Keeps what a connection tells its host, so a test can compare it later: bodies stay as the raw
// text received, in order of arrival, and siteShown counts calls. Nothing resets either, so both
// cover the device's whole life.
class RecordingSharingHost : public SharingConnectionHost
{
public:
    void processShareNotebook(const QString &body) override { messages << body; }
    void delayWebSiteClick() override { ++siteShown; }
    QStringList messages;
    int siteShown = 0;
};

QStringList names(const QList<services::BonjourService> &list)
{
    QStringList out;
    for (const auto &s : list)
        out << s.name;
    return out;
}

// One device: its discovery on the shared network, its host and its connection.
struct Device
{
    // Returns once the connection has a registered name. That name can differ from the one asked
    // for ("Mac" becomes "Mac (2)" when taken), so tests should ask myBonjourName() instead of
    // repeating the constructor's argument.
    Device(services::FakeDiscovery::Network &network, const QString &name, const QString &address)
        : discovery(network, name, QHostAddress(address))
        , connection(discovery, host, { QHostAddress(address), 0 })
    {
        connection.start();
        modeltest::pumpUntil([&] { return !connection.myBonjourName().isEmpty(); });
    }
    // The order of these three members matters: the connection is built from the discovery and the
    // host, so it must be declared after them and is destroyed before them.
    services::FakeDiscovery discovery;
    RecordingSharingHost host;
    SharingConnection connection;
};

class SharingConnectionTest : public ::testing::Test
{
protected:
    // Belongs to the fixture, so it outlives the devices, which are locals of the test bodies.
    services::FakeDiscovery::Network network;

    // Waits until `device` lists exactly `expected`.
    static void waitForPeers(Device &device, const QStringList &expected)
    {
        // The picker is null while a device is connected, so it is checked before its services are
        // read. The lists are compared in order, which means a test also states the order of the
        // names.
        modeltest::pumpUntil([&] {
            return device.connection.picker() && names(device.connection.picker()->services()) == expected;
        });
    }
    // Works only with two devices on the network: waiting for a list with exactly one name is what
    // makes first() the wanted peer. `from` dials and `to` accepts.
    static void connect(Device &from, Device &to)
    {
        waitForPeers(from, { to.connection.myBonjourName() });
        from.connection.connectToService(from.connection.picker()->services().first());
        // Each end learns the other's name separately, so both directions must be in place before
        // a test goes on.
        modeltest::pumpUntil([&] {
            return from.connection.friendBonjourName() == to.connection.myBonjourName()
                && to.connection.friendBonjourName() == from.connection.myBonjourName();
        });
    }
};

TEST_F(SharingConnectionTest, PeersAreListedByNameWithoutTheDevicesOwnServiceAlsoAfterARename)
{
    // Another device already holds the name this one would get, so this one is renamed.
    services::FakeDiscovery other(network, "Mac", QHostAddress("127.0.0.9"));
    // These are published before the device exists, so "Mac" is already taken when it registers.
    // They are also out of order, so the list expected below can't come from the order of
    // publishing.
    other.publish("Mac", SharingConnection::kServiceType, SharingConnection::kDomain, 9);
    other.publish("gamma", SharingConnection::kServiceType, SharingConnection::kDomain, 9);
    other.publish("beta", SharingConnection::kServiceType, SharingConnection::kDomain, 9);
    other.publish("Alpha", SharingConnection::kServiceType, SharingConnection::kDomain, 9);
    Device mine(network, "Mac", "127.0.0.1");
    modeltest::pumpUntil([&] { return !mine.connection.myBonjourName().isEmpty(); });
    EXPECT_EQ(mine.connection.myBonjourName(), "Mac (2)");
    // The order ignores case: "beta" stands before "Mac", although capitals come first in a plain
    // comparison. "Mac" is the other device's service; the device's own "Mac (2)" is absent.
    waitForPeers(mine, { "Alpha", "beta", "gamma", "Mac" });
}

TEST_F(SharingConnectionTest, APeerFoundAndLostInOneBurstGivesOneUpdateWithoutIt)
{
    Device mine(network, "Mine", "127.0.0.1");
    services::FakeDiscovery other(network, "Other", QHostAddress("127.0.0.9"));
    other.publish("Stays", SharingConnection::kServiceType, SharingConnection::kDomain, 9);
    waitForPeers(mine, { "Stays" });
    // The observer is added after "Stays" is listed, so the update that brought it is not counted.
    QList<QStringList> updates;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kBonjourServicesUpdate, nullptr, [&](const fnd::Notification &n) {
            QStringList listed;
            for (const QVariant &s : n.value("services").toList())
                listed << s.toMap().value("name").toString();
            updates << listed;
        });
    // The event loop does not turn between these three calls, so the find, the loss and the second
    // find are waiting together when the pump below starts.
    const auto brief = other.publish("Brief", SharingConnection::kServiceType, SharingConnection::kDomain, 9);
    other.withdraw(brief);
    other.publish("Later", SharingConnection::kServiceType, SharingConnection::kDomain, 9);
    modeltest::pumpUntil([&] { return !updates.isEmpty(); });
    // One more turn gives a surplus update the chance to arrive and fail the comparison.
    QCoreApplication::processEvents();
    // The observer holds a reference to the local `updates`, so it must be gone before the test
    // body returns.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(updates, QList<QStringList>({ { "Later", "Stays" } }));
}

TEST_F(SharingConnectionTest, ConnectedPeersGreetEachOtherAndPassMessagesFromTheStreamsAddresses)
{
    Device a(network, "Ann", "127.0.0.1");
    Device b(network, "Bob", "127.0.0.2");
    QStringList opened;
    // Passing b's connection as the sender leaves out what a's connection posts, so `opened` holds
    // b's view alone.
    fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kBonjourConnectionOpen, &b.connection,
        [&](const fnd::Notification &n) { opened << n.value("IP").toString(); });

    // There is no stream yet. Were this message queued instead of dropped, a's host would hold two
    // messages at the size check below.
    b.connection.sendUserMsg("share_notebooks", { { "notebooks", QStringList { "dropped" } } });
    connect(b, a);
    EXPECT_TRUE(a.connection.bonjourConnected());
    EXPECT_EQ(b.connection.bonjourVersion(), QString("2.1"));
    EXPECT_EQ(opened, QStringList { "127.0.0.1" }) << "the pulls go where the stream leads";
    EXPECT_EQ(a.connection.peerAddress().toString(), "127.0.0.2") << "the outgoing end binds its own address";
    EXPECT_EQ(a.connection.picker(), nullptr) << "no browsing while connected";
    EXPECT_TRUE(a.connection.site().isRunning());
    EXPECT_TRUE(b.connection.site().isRunning());
    // a is the accepting end, so its host is the one asked to show the site.
    modeltest::pumpUntil([&] { return a.host.siteShown == 1; });

    b.connection.sendUserMsg("share_notebooks",
        { { "notebooks", QStringList { "T1", "T2" } }, { "sharename", "Sending 2 notebooks" } });
    modeltest::pumpUntil([&] { return !a.host.messages.isEmpty(); });
    ASSERT_EQ(a.host.messages.size(), 1) << "the message sent before the connection was dropped";
    // The message name travels as the key "message" in the same JSON object as the caller's own
    // keys.
    const QJsonObject message = QJsonDocument::fromJson(a.host.messages.first().toUtf8()).object();
    EXPECT_EQ(message.value("message").toString(), "share_notebooks");
    EXPECT_EQ(message.value("notebooks").toVariant().toStringList(), (QStringList { "T1", "T2" }));
    EXPECT_EQ(message.value("sharename").toString(), "Sending 2 notebooks");
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(SharingConnectionTest, ASecondIncomingConnectionIsRefusedAndAnEndedConnectionLooksForPeersAgain)
{
    Device a(network, "Ann", "127.0.0.1");
    Device b(network, "Bob", "127.0.0.2");
    connect(b, a);

    // A bare TCP socket that sends nothing. connectToHost() leaves the unconnected state at once,
    // so reaching that state again means the attempt is over.
    QTcpSocket third;
    third.connectToHost(QHostAddress("127.0.0.1"), a.connection.listener()->port());
    modeltest::pumpUntil([&] { return third.state() == QAbstractSocket::UnconnectedState; });
    EXPECT_TRUE(a.connection.bonjourConnected()) << "the first peer stays";

    // Only b ends the connection; a has to notice it from its streams and start browsing again by
    // itself.
    b.connection.setupForNewGame();
    modeltest::pumpUntil([&] { return !a.connection.bonjourConnected() && a.connection.picker(); });
    // Waited for separately, because a site may stop later than the streams end.
    modeltest::pumpUntil(
        [&] { return !a.connection.site().isRunning() && !b.connection.site().isRunning(); });
    waitForPeers(a, { "Bob" });
    waitForPeers(b, { "Ann" });
}

TEST_F(SharingConnectionTest, TwoDevicesPickingEachOtherAtOnceBothLookForPeersAgain)
{
    Device a(network, "Ann", "127.0.0.1");
    Device b(network, "Bob", "127.0.0.2");
    // Both lists must be filled before either side picks, since a device stops browsing once
    // connected.
    waitForPeers(a, { "Bob" });
    waitForPeers(b, { "Ann" });
    bool aEnded = false;
    bool bEnded = false;
    // The signals leave a lasting mark. Polling hasStreams() could not tell an attempt that has
    // ended from one that has not begun.
    QObject::connect(&a.connection, &SharingConnection::streamsEnded, [&] { aEnded = true; });
    QObject::connect(&b.connection, &SharingConnection::streamsEnded, [&] { bEnded = true; });
    // Both picks happen without a turn of the event loop in between, so neither device can see the
    // other's connection before making its own.
    a.connection.connectToService(a.connection.picker()->services().first());
    b.connection.connectToService(b.connection.picker()->services().first());
    // Each refuses the other's incoming pair, so both outgoing ones end.
    modeltest::pumpUntil([&] { return aEnded && bEnded; });
    EXPECT_FALSE(a.connection.hasStreams());
    EXPECT_FALSE(b.connection.hasStreams());
    // The sum is enough, as neither count can go below zero.
    EXPECT_EQ(a.host.siteShown + b.host.siteShown, 0) << "neither accepted";
    EXPECT_FALSE(a.connection.site().isRunning());
    EXPECT_FALSE(b.connection.site().isRunning());
    waitForPeers(a, { "Bob" });
    waitForPeers(b, { "Ann" });
}

} // namespace connectiontest
