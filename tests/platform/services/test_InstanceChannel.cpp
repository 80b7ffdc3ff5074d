/*
 * Checks how several starts of a program settle on one listener through a socket in a shared
 * folder: the first start listens, later ones hand their items over and report them delivered. A
 * second start is played by a worker thread while the main thread runs the event loop, since the
 * listening channel answers from there. The remaining tests put a hung listener, a malformed
 * message and a linked folder in the way. Each test uses a fresh folder, because the folder is
 * what the channels share.
 */
#include "platform/services/InstanceChannel.h"

#include "support/TestHome.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using services::InstanceChannel;
using services::InstanceItem;
using services::InstanceMessage;

namespace {

QString privateTestFolder()
{
    return QString::fromStdString(vltest::makeTempDir("instance"));
}

void pumpUntil(const std::function<bool()> &done)
{
    // The 20 ms cap makes the condition be checked again even when no event announces it. There is
    // no overall limit: a condition that never comes true keeps the test waiting.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Another start, on its own thread: the main thread must keep serving the listening channel.
InstanceChannel::Outcome startElsewhere(const QString &folder, const QList<InstanceItem> &items)
{
    std::atomic<int> outcome { -1 };
    // The channel is a temporary that lives and dies on the worker thread, so only the outcome
    // crosses over. It is read after the thread has finished.
    QThread *thread = QThread::create([&] { outcome = int(InstanceChannel(folder).start(items)); });
    thread->start();
    pumpUntil([&] { return thread->isFinished(); });
    delete thread;
    return InstanceChannel::Outcome(outcome.load());
}

} // namespace

TEST(InstanceChannel, ListsQueueInOrderUntilAHandlerExists)
{
    const QString folder = privateTestFolder();
    InstanceChannel first(folder);
    ASSERT_EQ(first.start({ { InstanceItem::Kind::File, "/own.pdf" } }), InstanceChannel::Outcome::Listening);
    EXPECT_EQ(startElsewhere(folder, { { InstanceItem::Kind::Url, "https://a.test/" } }),
        InstanceChannel::Outcome::Delivered);
    EXPECT_EQ(startElsewhere(folder, {}), InstanceChannel::Outcome::Delivered);

    QList<QList<InstanceItem>> seen;
    // No events are processed between this call and the comparison, so setHandler() itself must
    // pass on the queued lists before it returns.
    first.setHandler([&](const QList<InstanceItem> &items) { seen.append(items); });
    const QList<QList<InstanceItem>> expected = { { { InstanceItem::Kind::File, "/own.pdf" } },
        { { InstanceItem::Kind::Url, "https://a.test/" } }, {} };
    EXPECT_EQ(seen, expected)
        << "own start first, then the others; an empty start still asks to come forward";
}

TEST(InstanceChannel, PeerThatNeverAnswersIsReplacedAfterTheTimeout)
{
    const QString folder = privateTestFolder();
    // A bound, listening socket whose owner never accepts: a hung instance.
    const QByteArray path = QFile::encodeName(folder + "/instance");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The zeroed structure supplies the terminating NUL. The path must fit into sun_path, which
    // holds about a hundred bytes, so the test folder's name has to stay short.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // The kernel completes connections into the backlog without an accept, so the channel below
    // connects successfully and then waits for an answer that never comes.
    ASSERT_EQ(::listen(fd, 4), 0);

    InstanceChannel channel(folder);
    // After 200 ms without an answer the channel must take over the socket path and listen there
    // itself.
    EXPECT_EQ(channel.start({}, 200), InstanceChannel::Outcome::Listening);
    ::close(fd);
    EXPECT_EQ(startElsewhere(folder, {}), InstanceChannel::Outcome::Delivered) << "the new listener serves";
}

TEST(InstanceChannel, MalformedMessageIsDroppedUnanswered)
{
    const QString folder = privateTestFolder();
    InstanceChannel first(folder);
    ASSERT_EQ(first.start({}), InstanceChannel::Outcome::Listening);
    int calls = 0;
    first.setHandler([&](const QList<InstanceItem> &) { ++calls; });

    QLocalSocket socket;
    socket.connectToServer(first.socketPath());
    ASSERT_TRUE(socket.waitForConnected(1000));
    // The length is given because the data contains NUL bytes. It announces one item whose kind
    // letter is not a known one.
    socket.write(QByteArray("\x00\x00\x00\x01z\x00\x00\x00\x00", 9));
    socket.flush();
    // The listener hanging up marks the end of its handling. An acknowledgement sent before that
    // would still be readable.
    pumpUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; });
    EXPECT_EQ(socket.bytesAvailable(), 0) << "no acknowledgement for a malformed message";
    EXPECT_EQ(calls, 0);
}

TEST(InstanceChannel, ForeignOrLinkedFolderIsNotUsed)
{
    const QString folder = privateTestFolder();
    const QString link = folder + "-link";
    ASSERT_TRUE(QFile::link(folder, link));
    InstanceChannel channel(link);
    EXPECT_EQ(channel.start({}), InstanceChannel::Outcome::Failed);
    // Looks through the real folder, since a socket made by way of the link would show up there.
    EXPECT_FALSE(QFile::exists(folder + "/instance"));
}
