// The notebook share screen over a real sharing connection on loopback (FakeDiscovery): what it
// lists while looking for peers, and what a peer receives when the user sends, by the peer's
// version.
#include "model/ModelTestSupport.h"
#include "support/OutsideTools.h"

#include "exchange/CvUINotebookShareController.h"
#include "exchange/NotebookShareHost.h"
#include "exchange/SharingConnection.h"
#include "exchange/SharingConnectionHost.h"
#include "exchange/SharingFrames.h"
#include "exchange/SharingNotifications.h"
#include "library/LibraryNotifications.h"
#include "model/CorvaneSchema.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/FakeDiscovery.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace sharescreentest {

class QuietHost : public SharingConnectionHost
{
public:
    void processShareNotebook(const QString &body) override { messages << body; }
    void delayWebSiteClick() override { }
    QStringList messages;
};

class ScreenHost : public NotebookShareHost
{
public:
    // An empty id: no notebook is open behind the screen. There is no chooser either, so the tests
    // post the selection themselves through `tick`.
    QString openTopicId() const override { return {}; }
    CvUITopicSelectController *notebookChooser() const override { return nullptr; }
    // Comes back as `currentversion` in the message to an old peer.
    QString modelVersion() const override { return "1.0"; }
};

// A peer of our own making: it says hello with the version it is given and keeps what it is sent.
class OldPeer
{
public:
    OldPeer(services::FakeDiscovery::Network &network, const QString &version)
        : discovery(network, "Old", QHostAddress("127.0.0.3"))
    {
        // Port 0 lets the system pick a free port. Listening has to come before publishing,
        // because serverPort() answers 0 until then.
        server.listen(QHostAddress::Any, 0);
        discovery.publish(
            "Old", SharingConnection::kServiceType, SharingConnection::kDomain, server.serverPort());
        QObject::connect(&server, &QTcpServer::newConnection, [this, version] {
            // The server owns the socket as its child, so nothing here deletes it.
            socket = server.nextPendingConnection();
            // The hello frame normally carries version 2.1; the replacement turns "|2.1" into
            // "|2.0" for an old peer. The versions used here have the same length as the text they
            // replace, so the size of the frame does not change.
            socket->write(SharingFrames::hello("127.0.0.3", "Old").replace("|2.1", "|" + version.toUtf8()));
            QObject::connect(socket, &QTcpSocket::readyRead, [this] {
                // TCP keeps no message borders: one read may complete no frame or several. The
                // reader is a member so that it lives on from one read to the next.
                for (const auto &frame : reader.feed(socket->readAll()))
                    messages << QJsonDocument::fromJson(frame.body.toUtf8()).object();
            });
        });
    }
    services::FakeDiscovery discovery;
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    SharingFrameReader reader;
    QList<QJsonObject> messages;
};

class ShareScreenTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        discovery = std::make_unique<services::FakeDiscovery>(network, "Mine", QHostAddress("127.0.0.1"));
        // The connection works on `discovery` and `host` by reference, so both must exist before
        // it and outlive it.
        connection = std::make_unique<SharingConnection>(
            *discovery, host, SharingConnection::Options { QHostAddress("127.0.0.1"), 0 });
        connection->start();
        // The name is known only after the event loop has run for a while; the screen is built
        // once the connection has it.
        modeltest::pumpUntil([&] { return !connection->myBonjourName().isEmpty(); });
        screen = std::make_shared<CvUINotebookShareController>();
        screen->setSharing(connection.get());
        screen->setHost(&screenHost);
        screen->view();
        // What the root does with the screen's announcements.
        fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
        // The screen only posts a notification when the user sends. These two observers pass its
        // user info to the connection, under one message name for a single package and another for
        // a list of notebooks; without them no peer would receive anything.
        center.addObserver(this, notif::kShareNotebookWithBonjour, nullptr,
            [this](const fnd::Notification &n) { connection->sendUserMsg("share_notebook", n.userInfo()); });
        center.addObserver(this, notif::kShareNotebooksWithBonjour, nullptr,
            [this](const fnd::Notification &n) { connection->sendUserMsg("share_notebooks", n.userInfo()); });
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: first the observers, which use `connection`, then the
        // screen, which was handed a plain pointer to it, then the connection, and last the
        // discovery it works on.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        screen.reset();
        connection.reset();
        discovery.reset();
        modeltest::StoreTest::TearDown();
    }
    void addNotebook(const QString &topicId, const QString &title)
    {
        // The author returns as `username` in the message that an old peer gets.
        insert(entity::kTopic,
            { { attr::kTopicid, topicId }, { attr::kTitle, title }, { attr::kAuthor, "Ann" } });
        insert(entity::kBookNote,
            { { attr::kNoteid, topicId + "-N" }, { attr::kTopicid, topicId }, { attr::kNotetitle, "A note" },
                { attr::kZindex, 0 } });
        ASSERT_TRUE(tool()->savedb());
    }
    // The chooser's ticks, as it posts them.
    void tick(const QStringList &topicIds)
    {
        // The selection carries the records themselves, not their ids, and is posted whole each
        // time: a later tick of one notebook takes the place of an earlier tick of two.
        QVariantList selection;
        for (const QString &id : topicIds)
            selection << QVariant::fromValue(store::RecordPtr(tool()->getTopicFromId(id)));
        fnd::NotificationCenter::defaultCenter().post(
            notif::kUpdateShelfEditSelection, nullptr, { { "selection", selection } });
    }
    void connectTo(const QString &name)
    {
        // One row alone proves nothing, since the screen also shows one row, the prompt, when
        // there is no peer. The picker must know a service as well before the row can be tapped.
        modeltest::pumpUntil(
            [&] { return screen->peerRows().size() == 1 && !connection->picker()->services().isEmpty(); });
        screen->peerRows().first()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // The tap only starts the connecting; the wait lasts until the connection names its
        // friend.
        modeltest::pumpUntil([&] { return connection->friendBonjourName() == name; });
        // Called by hand so that the screen takes up the new state before a test looks at its
        // buttons.
        screen->shareModeChanged();
    }

    // Declared ahead of `discovery`, which is built on it, so it is destroyed after it.
    services::FakeDiscovery::Network network;
    std::unique_ptr<services::FakeDiscovery> discovery;
    QuietHost host;
    ScreenHost screenHost;
    std::unique_ptr<SharingConnection> connection;
    std::shared_ptr<CvUINotebookShareController> screen;
};

TEST_F(ShareScreenTest, NoPeerShowsOnePromptRowAndThreePeersAListOfThreeRows)
{
    screen->shareModeChanged();
    ASSERT_EQ(screen->peerRows().size(), 1);
    // The list is 80 high with the single prompt row and 150 with the three rows further down.
    EXPECT_EQ(screen->peerList()->frame().height(), 80);
    EXPECT_FALSE(screen->sendEnabled());
    // A second discovery on the same network under its own address, so its services come from
    // elsewhere than the tested connection.
    services::FakeDiscovery others(network, "Others", QHostAddress("127.0.0.9"));
    for (const char *name : { "gamma", "Alpha", "beta" })
        others.publish(name, SharingConnection::kServiceType, SharingConnection::kDomain, 9);
    modeltest::pumpUntil([&] { return screen->peerRows().size() == 3; });
    screen->shareModeChanged();
    EXPECT_EQ(screen->peerList()->frame().height(), 150);
    // "gamma" was published first, so the rows are sorted. "Alpha" leads with or without regard to
    // case, so this does not settle which of the two the sorting follows.
    EXPECT_TRUE(screen->peerRows().first()->currentTitle().endsWith("Alpha"));
}

TEST_F(ShareScreenTest, AnOldPeerGetsOnePackageForOneNotebookAndTheAlertForTwo)
{
    // The title holds a slash and "..", and it becomes part of the address: percent-encoding makes
    // it "Chemistry%20%2F%20..%2Fx", so it stays one path segment.
    addNotebook("T-ONE", "Chemistry / ../x");
    addNotebook("T-TWO", "Physics");
    OldPeer old(network, "2.0");
    screen->setTopicid("T-ONE");
    connectTo("Old");
    tick({ "T-ONE", "T-TWO" });
    // The send that must be refused comes first. Frames on one connection keep their order, so
    // anything sent for the pair would arrive ahead of the single notebook's message and fail the
    // checks below.
    screen->shareNotebook();
    tick({ "T-ONE" });
    screen->shareNotebook();
    modeltest::pumpUntil([&] { return !old.messages.isEmpty(); });
    ASSERT_EQ(old.messages.size(), 1) << "two notebooks to an old peer: nothing sent";
    const QJsonObject message = old.messages.first();
    EXPECT_EQ(message.value("message").toString(), "share_notebook");
    EXPECT_EQ(message.value("sharename").toString(), "Chemistry / ../x");
    EXPECT_EQ(message.value("currentversion").toString(), "1.0");
    EXPECT_EQ(message.value("username").toString(), "Ann");
    EXPECT_FALSE(message.contains("bookmd5")) << "a notebook without a main book";
    // The package waits on the site under the share id, whatever the title.
    const QString url
        = QStringLiteral("http://127.0.0.1:%1/topics/%2_%3.vellorances")
              .arg(connection->site().port())
              .arg(QString::fromLatin1(QUrl::toPercentEncoding(message.value("sharename").toString())),
                  message.value("share_guid").toString());
    const QString file = QString::fromStdString(vltest::makeTempDir("got")) + "/package";
    // The site answers from this process's own event loop, so curl runs beside it while the loop
    // is pumped; a blocking wait would leave the request unanswered. The body goes to the file, so
    // standard output holds just the status code.
    QProcess curl;
    curl.start("curl", { "-s", "-o", file, "-w", "%{http_code}", url });
    modeltest::pumpUntil([&] { return curl.state() == QProcess::NotRunning; });
    EXPECT_EQ(curl.readAllStandardOutput(), "200");
    // What was fetched is a store file in itself, so sqlite3 can look inside.
    EXPECT_EQ(
        vltest::runOutsideTool("sqlite3", { file, "select topicid from e_Topic" }).out.trimmed(), "T-ONE");
    EXPECT_EQ(QFileInfo(file).size(), qint64(message.value("share_filesize").toDouble()));
}

// Together with the test above this fixes the border: version 2.0 gets `share_notebook` with a
// package to fetch, version 2.1 gets `share_notebooks` with a list of ids, even when the list has
// one entry.
TEST_F(ShareScreenTest, APeerOfVersionTwoPointOneGetsTheNotebooksIdsEvenForOne)
{
    addNotebook("T-ONE", "Chemistry");
    OldPeer peer(network, "2.1");
    connectTo("Old");
    // Once connected, the break button and its prompt show and the list of peers is hidden.
    EXPECT_FALSE(screen->breakButton()->isHidden());
    EXPECT_TRUE(screen->peerList()->isHidden());
    EXPECT_FALSE(screen->breakPrompt()->isHidden());
    tick({ "T-ONE" });
    EXPECT_TRUE(screen->sendEnabled());
    screen->shareNotebook();
    modeltest::pumpUntil([&] { return !peer.messages.isEmpty(); });
    const QJsonObject message = peer.messages.first();
    EXPECT_EQ(message.value("message").toString(), "share_notebooks");
    EXPECT_EQ(message.value("notebooks").toVariant().toStringList(), QStringList { "T-ONE" });
    EXPECT_EQ(message.value("sharename").toString(), "Sending 1 notebooks");
}

} // namespace sharescreentest
