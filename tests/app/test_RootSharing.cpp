// The root's sharing part on an in-process network: what it publishes, when it looks for peers,
// and what going to the background ends.
#include "app/RootSharing.h"
#include "exchange/SharingConnectionHost.h"
#include "platform/services/FakeDiscovery.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

namespace rootsharingtest {

// Answers both of the host's calls with nothing, so the test sees what sharing does on the network
// without effects on a host.
class QuietHost : public SharingConnectionHost
{
public:
    void processShareNotebook(const QString &) override { }
    void delayWebSiteClick() override { }
};

// Discovery on the fake network also answers through events, so a condition is checked again after
// each slice of the event loop.
void pumpUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Flattens the network to one "name type" text per service, in the network's order, so that the
// tests can compare plain lists.
QStringList published(const services::FakeDiscovery::Network &network)
{
    QStringList names;
    for (const auto &s : network.services())
        names << s.name + " " + s.type;
    return names;
}

TEST(RootSharingPart, StartPublishesOurServiceAndTheBackgroundTakesItOffTheNetworkUntilTheForeground)
{
    services::FakeDiscovery::Network network;
    services::FakeDiscovery other(network, "Other", QHostAddress("127.0.0.9"));
    // A peer published first gives our side something to find, and shows that our comings and
    // goings leave a foreign service alone.
    other.publish("Other", "_dezizidar._tcp.", "local.", 9);
    pumpUntil([&] { return !published(network).isEmpty(); });
    QuietHost host;
    RootSharing sharing(host, std::make_unique<services::FakeDiscovery>(network, "Ada's Mac"), {});
    // A trip to the background and back must not publish a service that was never started; the
    // events are processed once so that a wrong publication would show.
    sharing.didEnterBackground();
    sharing.willEnterForeground();
    QCoreApplication::processEvents();
    EXPECT_TRUE(published(network) == QStringList { "Other _dezizidar._tcp." }) << "nothing before the start";

    sharing.start();
    pumpUntil([&] { return published(network).contains("Ada's Mac _dezizidar._tcp."); });
    // The picker may still be null at this point, so it is tested first. Two services are on the
    // network by now, ours and the other, yet it lists one: our own is left out.
    pumpUntil([&] {
        return sharing.connection().picker() && sharing.connection().picker()->services().size() == 1;
    });
    EXPECT_EQ(sharing.connection().picker()->services().first().name, "Other");

    sharing.didEnterBackground();
    // Going to the background withdraws the service and stops the browsing, but the picker itself
    // stays and is used again in the foreground.
    pumpUntil([&] { return !published(network).contains("Ada's Mac _dezizidar._tcp."); });
    EXPECT_FALSE(sharing.connection().picker()->isBrowsing());

    sharing.willEnterForeground();
    pumpUntil([&] { return published(network).contains("Ada's Mac _dezizidar._tcp."); });
    EXPECT_TRUE(sharing.connection().picker()->isBrowsing());
}

TEST(RootSharingPart, TheInstanceSettingsComeFromTheEnvironment)
{
    qputenv("VL_SHARE_ADDRESS", "127.0.0.2");
    qputenv("VL_SHARE_PORT", "18080");
    const SharingConnection::Options options = RootSharing::optionsFromEnvironment();
    EXPECT_EQ(options.address.toString(), "127.0.0.2");
    EXPECT_EQ(options.sitePort, 18080);
    // The options are read anew at each call, so with the variables removed the second call gives
    // the defaults: no address and port 8080. Removing them also keeps later tests from seeing
    // them.
    qunsetenv("VL_SHARE_ADDRESS");
    qunsetenv("VL_SHARE_PORT");
    const SharingConnection::Options plain = RootSharing::optionsFromEnvironment();
    EXPECT_TRUE(plain.address.isNull());
    EXPECT_EQ(plain.sitePort, 8080);
}

} // namespace rootsharingtest
