// Discovery over the in-process double, and stream pairs over loopback TCP.
#include "platform/services/BonjourListener.h"
#include "platform/services/FakeDiscovery.h"
#include "platform/services/StreamPair.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/socket.h>

namespace services {
namespace {

const QString kType = "_dezizidar._tcp.";
const QString kDomain = "local.";

// Runs the event loop until `done` holds or ten seconds passed; whether it held.
bool pumpUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before each turn of the loop, so one that already holds costs no
    // time.
    while (!done() && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Asked once more, so a condition met by the last pass counts even when the ten seconds ran
    // out with it.
    return done();
}

// Lets every queued event run: what the fake network posted in this turn arrives.
void settle()
{
    // Several passes, so that an event posted while another is handled gets its turn too. Nothing
    // here waits for events still to come, which is why the tests wait for sockets with
    // pumpUntil() instead.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// One servicesChanged signal reduced to sorted names, so a test can count the signals as well as
// compare what they carried.
struct Batch
{
    QStringList added;
    QStringList removed;
};

// Sorted, so that comparisons do not depend on the order in which services are listed. Duplicates
// stay: two services of one name under different types give two entries.
QStringList names(const QList<BonjourService> &services)
{
    QStringList out;
    for (const auto &s : services)
        out << s.name;
    out.sort();
    return out;
}

TEST(FakeDiscovery, NamesClashesRenamesAndRepublishing)
{
    FakeDiscovery::Network network;
    FakeDiscovery ada(network, "Ada's Mac");
    FakeDiscovery bob(network, "Bob's PC");
    QMap<QString, QString> told; // device: last name told
    QObject::connect(&ada, &Discovery::registered, [&](int, const QString &name) { told["ada"] = name; });
    QObject::connect(&bob, &Discovery::registered, [&](int, const QString &name) { told["bob"] = name; });

    const auto adaId = ada.publish({}, kType, kDomain, 4000);
    EXPECT_TRUE(told.isEmpty()) << "outcomes never arrive inside the call";
    settle();
    EXPECT_EQ(told["ada"], "Ada's Mac") << "no name: the device's default name";

    bob.publish("Ada's Mac", kType, kDomain, 4001);
    settle();
    EXPECT_EQ(told["bob"], "Ada's Mac (2)") << "a taken name is renamed";
    // A second service of Bob's, not a change to his first. `told` keeps the last name per device,
    // so this outcome replaces "Ada's Mac (2)" there.
    bob.publish("Ada's Mac", "_http._tcp.", kDomain, 8080);
    settle();
    EXPECT_EQ(told["bob"], "Ada's Mac") << "names clash only within a type";

    // Emptied so that the check after republish() cannot pass on the name Ada was told at the
    // start.
    told.clear();
    ada.withdraw(adaId);
    settle();
    // The "Ada's Mac" still listed is Bob's _http._tcp. service. Once Ada republishes, that name
    // stands twice, once per type, beside Bob's renamed one.
    EXPECT_EQ(names(network.services()), QStringList({ "Ada's Mac", "Ada's Mac (2)" }));
    ada.republish(adaId);
    settle();
    EXPECT_EQ(told["ada"], "Ada's Mac") << "republishing tells the name again";
    EXPECT_EQ(names(network.services()), QStringList({ "Ada's Mac", "Ada's Mac", "Ada's Mac (2)" }));
}

TEST(FakeDiscovery, BrowsersGetOneBatchPerTurn)
{
    FakeDiscovery::Network network;
    FakeDiscovery me(network, "Me");
    FakeDiscovery others(network, "Others");
    // Published and settled before anybody browses, so it can reach the browser only as something
    // already there.
    const auto early = others.publish("Early", kType, kDomain, 1);
    settle();

    const auto browser = me.browse(kType, kDomain);
    QList<Batch> batches;
    // Connecting after browse() loses nothing, because the first batch is sent in a later turn of
    // the event loop.
    QObject::connect(&me, &Discovery::servicesChanged,
        [&](int id, const QList<BonjourService> &added, const QList<BonjourService> &removed) {
            EXPECT_EQ(id, browser);
            batches.append({ names(added), names(removed) });
        });
    settle();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].added, QStringList({ "Early" })) << "what is there already comes in one batch";

    batches.clear();
    others.publish("Alpha", kType, kDomain, 2);
    others.publish("beta", kType, kDomain, 3);
    // Of another type: it must be missing from the batch below although it is published in the
    // same turn.
    others.publish("Web", "_http._tcp.", kDomain, 4);
    settle();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].added, QStringList({ "Alpha", "beta" }));

    batches.clear();
    const auto fleeting = others.publish("Fleeting", kType, kDomain, 5);
    // Runs in the same turn as the registration, after it: found and lost before the batch is sent.
    QMetaObject::invokeMethod(
        &others,
        [&] {
            // Fleeting comes and goes before a batch is sent, so it cancels out and is in neither
            // list. Early was reported in the first batch, so its loss must be told.
            others.withdraw(fleeting);
            others.withdraw(early);
        },
        Qt::QueuedConnection);
    settle();
    ASSERT_EQ(batches.size(), 1) << "found and lost in one burst: one batch";
    EXPECT_EQ(batches[0].added, QStringList());
    EXPECT_EQ(batches[0].removed, QStringList({ "Early" }));
}

TEST(FakeDiscovery, ResolveGivesHostPortAndAddress)
{
    FakeDiscovery::Network network;
    FakeDiscovery me(network, "Me");
    // The address given here is the one that resolving the service must hand back.
    FakeDiscovery peer(network, "Peer", QHostAddress("127.0.0.1"));
    peer.publish({}, kType, kDomain, 4242);
    settle();
    BonjourService found;
    QString failure;
    QObject::connect(&me, &Discovery::resolved, [&](int, const BonjourService &s) { found = s; });
    QObject::connect(&me, &Discovery::resolveFailed, [&](int, const QString &e) { failure = e; });
    // Name, type and domain are enough to ask for a service; the blank fields are what resolving
    // fills in. "Peer" is the device's default name, since publish() was given none.
    me.resolve({ "Peer", kType, kDomain, {}, 0, {} });
    settle();
    EXPECT_EQ(found.port, 4242);
    EXPECT_EQ(found.hostName, "Peer.local");
    ASSERT_EQ(found.addresses.size(), 1);
    EXPECT_EQ(found.addresses[0], QHostAddress("127.0.0.1"));
    // Nothing is published under this name, so the outcome must come through resolveFailed. The
    // wording is left open; it only has to be there.
    me.resolve({ "Nobody", kType, kDomain, {}, 0, {} });
    settle();
    EXPECT_FALSE(failure.isEmpty());
}

// Everything one side of a pair reported, in order.
struct PairLog
{
    // The lambdas hold `this`, so a log must stay at one address while its pair reports. Attach it
    // before the event loop turns again, or the opened signals may go by unrecorded.
    explicit PairLog(StreamPair *pair)
    {
        QObject::connect(pair, &StreamPair::opened, [this](StreamPair::Direction d) {
            events << (d == StreamPair::Direction::Input ? "open in" : "open out");
        });
        QObject::connect(pair, &StreamPair::hasBytes, [this, pair] { data += pair->read(1 << 20); });
        QObject::connect(pair, &StreamPair::hasRoom, [this] { ++rooms; });
        QObject::connect(pair, &StreamPair::ended, [this] { events << "end"; });
        QObject::connect(pair, &StreamPair::errorOccurred, [this](const QString &) { events << "error"; });
    }
    QStringList events;
    // Joined over all reads, because TCP keeps the order of the bytes but not the borders between
    // writes.
    QByteArray data;
    int rooms = 0;
};

TEST(StreamPair, LoopbackPairThroughAPublishedListener)
{
    FakeDiscovery::Network network;
    FakeDiscovery device(network, "Device");
    // With no name and port 0, the device's default name is registered and the system picks a free
    // port, which the test later asks for with port().
    BonjourListener listener(device, kDomain, kType, {}, 0);
    std::unique_ptr<PairLog> serverLog;
    StreamPair *serverPair = nullptr;
    // The log is attached inside the acceptor, where the test first sees the pair, so that the
    // server side's opened signals are recorded too. Returning true keeps the connection.
    listener.setAcceptor([&](StreamPair *pair) {
        serverPair = pair;
        serverLog = std::make_unique<PairLog>(pair);
        return true;
    });
    bool started = false;
    QObject::connect(&listener, &BonjourListener::started, [&] { started = true; });
    ASSERT_TRUE(listener.start());
    ASSERT_TRUE(pumpUntil([&] { return started; }));
    EXPECT_EQ(listener.registeredName(), "Device");

    BonjourService resolved;
    QObject::connect(&device, &Discovery::resolved, [&](int, const BonjourService &s) { resolved = s; });
    device.resolve({ "Device", kType, kDomain, {}, 0, {} });
    // The port stays 0 until the resolved signal replaces the whole value, so it serves as the
    // sign that an answer came.
    ASSERT_TRUE(pumpUntil([&] { return resolved.port != 0; }));
    EXPECT_EQ(resolved.port, listener.port());

    StreamPair client(resolved.addresses.first().toString(), resolved.port);
    PairLog clientLog(&client);
    // serverLog is null until the acceptor has run, so it is tested before it is followed.
    ASSERT_TRUE(pumpUntil(
        [&] { return clientLog.events.size() == 2 && serverLog && serverLog->events.size() == 2; }));
    EXPECT_EQ(clientLog.events, QStringList({ "open in", "open out" }));
    EXPECT_EQ(serverLog->events, QStringList({ "open in", "open out" }));
    EXPECT_TRUE(client.isOpen(StreamPair::Direction::Output));
    EXPECT_EQ(client.peerPort(), listener.port());
    EXPECT_EQ(serverPair->peerPort(), client.localPort()) << "both sides know both addresses";
    EXPECT_TRUE(serverPair->localAddress().isEqual(client.peerAddress(), QHostAddress::TolerantConversion));

    // The text has 6 + 9 + 1 + 2 + 1 + 3 + 10 = 32 characters; the zero byte written at its end is
    // not counted.
    EXPECT_EQ(client.write("CV0IP:127.0.0.1|Me|2.1VELLORANCE\0"), 32);
    ASSERT_TRUE(pumpUntil([&] { return serverLog->data.size() == 32; }));
    EXPECT_TRUE(serverLog->data.startsWith("CV0IP:"));

    // Writing never blocks: a peer that does not read leaves room for the buffer's limit only.
    const QByteArray big(8 * 1024 * 1024, 'b');
    // Ten writes offer 80 MiB while the event loop stands still, so the server's log reads nothing
    // in between. The sum must stay under 8 MiB, which means that not even the first write may be
    // taken whole.
    qint64 taken = 0;
    for (int i = 0; i < 10; ++i)
        taken += client.write(big);
    EXPECT_LT(taken, big.size()) << "the rest is left to the caller";
    // Noted before the loop turns again, so that room told earlier, while the buffer was not yet
    // full, does not satisfy the wait.
    const int roomsBefore = clientLog.rooms;
    ASSERT_TRUE(pumpUntil([&] { return clientLog.rooms > roomsBefore; }))
        << "room is told as the peer takes bytes";

    client.close();
    // The two openings are the first two events, and arriving bytes add none, so the third can
    // only be the end or an error.
    ASSERT_TRUE(pumpUntil([&] { return serverLog->events.size() == 3; }));
    EXPECT_EQ(serverLog->events.last(), "end") << "the peer closing is the end, not an error";
}

TEST(StreamPair, ResetIsAnErrorAndCloseIsTheEnd)
{
    for (const bool reset : { false, true }) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        StreamPair client("127.0.0.1", server.serverPort());
        PairLog log(&client);
        ASSERT_TRUE(pumpUntil([&] { return server.hasPendingConnections() && log.events.size() == 2; }));
        QTcpSocket *peer = server.nextPendingConnection();
        if (reset) {
            // Linger switched on with a time of 0 makes close() drop the connection with a reset
            // instead of an orderly end. It has to be set before the close, and is the only
            // difference between the two rounds.
            const linger abortive { 1, 0 };
            ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
        }
        peer->close();
        ASSERT_TRUE(pumpUntil([&] { return log.events.size() == 3; }));
        EXPECT_EQ(log.events.last(), reset ? "error" : "end");
        EXPECT_FALSE(client.isOpen(StreamPair::Direction::Input));
    }
}

TEST(BonjourListener, RefusesWhatItsAcceptorRefusesAndWithdrawsOnRequest)
{
    FakeDiscovery::Network network;
    FakeDiscovery device(network, "Device");
    BonjourListener listener(device, kDomain, kType, {}, 0);
    // The connection already stands when the acceptor is asked, so the client sees both directions
    // open before the end: three events in all.
    listener.setAcceptor([](StreamPair *) { return false; });
    ASSERT_TRUE(listener.start());
    ASSERT_TRUE(pumpUntil([&] { return !listener.registeredName().isEmpty(); }));

    StreamPair client("127.0.0.1", listener.port());
    PairLog log(&client);
    ASSERT_TRUE(pumpUntil([&] { return log.events.size() == 3; }));
    EXPECT_EQ(log.events.last(), "end") << "a refused connection is closed";

    // isWithdrawn() answers right after the call, but the network's list is read only after
    // settle(), because the fake network's news travels as queued events.
    listener.withdraw();
    EXPECT_TRUE(listener.isWithdrawn());
    settle();
    EXPECT_TRUE(network.services().isEmpty());
    listener.republish();
    settle();
    EXPECT_FALSE(listener.isWithdrawn());
    EXPECT_EQ(names(network.services()), QStringList({ "Device" }));
}

} // namespace
} // namespace services
