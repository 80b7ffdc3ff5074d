/*
 * Checks when a change of the network state becomes a notification, and on which thread. A fake
 * monitor is told its state by hand, and a recorder subscribed to the notification centre copies
 * what is posted. Changes made on the main thread are posted at once, while those from a worker
 * wait in the main thread's event loop, so these tests decide when they arrive by running that
 * loop. The last test uses the real monitor with no backend to load.
 */
#include "platform/services/FakeReachability.h"
#include "platform/services/NetworkReachability.h"

#include "platform/foundation/NotificationCenter.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using services::FakeReachability;
using services::NetworkReachability;
using services::Reachability;
using Connection = services::Reachability::Connection;

namespace {

// Copy of what one notification said, kept for checks after the handler has returned. The sender
// is only an address to compare and is not followed, as the monitor may be gone by then.
struct Post
{
    bool reachable;
    QString connection;
    const void *sender;
    bool onMainThread;
};

// Records every change notification for the lifetime of the recorder.
class PostRecorder
{
public:
    PostRecorder()
    {
        m_id = fnd::NotificationCenter::defaultCenter().addHandler(
            Reachability::kChangedNotification, nullptr, [this](const fnd::Notification &n) {
                // Notes the thread the handler runs on, which is the thread that posted. This
                // needs a running QCoreApplication, as qApp supplies the main thread.
                m_posts.append({ n.value("reachable").toBool(), n.value("connection").toString(), n.sender(),
                    QThread::currentThread() == qApp->thread() });
            });
    }
    // The handler captures this, so it has to be removed before the recorder's memory goes.
    ~PostRecorder() { fnd::NotificationCenter::defaultCenter().removeObserverById(m_id); }
    const QList<Post> &posts() const { return m_posts; }

private:
    quint64 m_id = 0;
    QList<Post> m_posts;
};

} // namespace

TEST(Reachability, EachChangeOfTheBackendIsPostedOnceOnTheMainThread)
{
    FakeReachability monitor;
    PostRecorder recorder;
    // Changes the state without posting, which also makes offline the known starting point for the
    // rows below.
    monitor.set(false, Connection::None);
    EXPECT_TRUE(recorder.posts().isEmpty()) << "before startNotifier the state changes silently";
    EXPECT_FALSE(monitor.isReachable());
    monitor.startNotifier();

    struct Case
    {
        bool reachable;
        Connection connection;
        int postsAfter;
        const char *why;
    };
    // postsAfter is a running total, not a count per row: 1, 1, 2, 3, 3. No event loop runs
    // between set() and the check, so a change on the main thread must be posted before set()
    // returns.
    const Case cases[] = {
        { true, Connection::WiFi, 1, "coming online is a change" },
        { true, Connection::WiFi, 1, "the same report again is not" },
        { true, Connection::Ethernet, 2, "a new link while online is a change" },
        { false, Connection::None, 3, "going offline is a change" },
        { false, Connection::None, 3, "staying offline is not" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        monitor.set(c.reachable, c.connection);
        // Has to be an ASSERT, because last() on an empty list is not allowed. In rows without a
        // new post, last is the earlier one and must still match the present state.
        ASSERT_EQ(recorder.posts().size(), c.postsAfter);
        const Post &last = recorder.posts().last();
        EXPECT_EQ(last.reachable, monitor.isReachable());
        EXPECT_EQ(last.connection, Reachability::connectionName(monitor.connection()));
        EXPECT_EQ(last.sender, static_cast<const void *>(&monitor)) << "the monitor is the sender";
    }
}

TEST(Reachability, AChangeReportedOnAnotherThreadIsPostedOnTheMainThreadInOrder)
{
    FakeReachability monitor;
    monitor.startNotifier();
    PostRecorder recorder;
    QThread *worker = QThread::create([&monitor] {
        monitor.set(false, Connection::None);
        monitor.set(true, Connection::Cellular);
    });
    worker->start();
    // Blocks without processing events, so both posts are still queued when the worker ends and
    // neither can have reached the recorder on this thread.
    worker->wait();
    delete worker;
    while (recorder.posts().size() < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    ASSERT_EQ(recorder.posts().size(), 2);
    EXPECT_TRUE(recorder.posts()[0].onMainThread && recorder.posts()[1].onMainThread);
    // By now the monitor is online again. A post that read the state on delivery would say
    // reachable, so the value must have been stored when the change was made.
    EXPECT_FALSE(recorder.posts()[0].reachable) << "each post carries the change it was made for";
    EXPECT_EQ(recorder.posts()[1].connection, "cellular");
}

TEST(Reachability, APostQueuedForAMonitorThatDiedIsDropped)
{
    PostRecorder recorder;
    auto monitor = std::make_unique<FakeReachability>();
    monitor->startNotifier();
    QThread *worker = QThread::create([&monitor] { monitor->set(false, Connection::None); });
    worker->start();
    worker->wait();
    delete worker;
    // The order matters: the worker has queued its post, the monitor dies, and only then does the
    // event loop run. The queued post must notice that its monitor is gone.
    monitor.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.posts().isEmpty()) << "no notification may name a dead sender";
}

TEST(NetworkReachability, WithoutABackendPluginTheNetworkCountsAsReachable)
{
    // A plugin folder with nothing in it stands for a machine without NetworkManager or GLib's
    // monitor (as on build machines).
    const QStringList saved = QCoreApplication::libraryPaths();
    // Qt searches these folders for its plugins, so an empty one leaves no backend to find. The
    // setting holds for the whole process and is restored before the first check.
    QCoreApplication::setLibraryPaths({ QString::fromStdString(vltest::makeTempDir("noplugins")) });
    NetworkReachability monitor;
    PostRecorder recorder;
    monitor.startNotifier();
    // The second call is deliberate: starting twice must neither post anything nor end the
    // notifying.
    monitor.startNotifier();
    QCoreApplication::processEvents();
    QCoreApplication::setLibraryPaths(saved);

    EXPECT_EQ(monitor.backendName(), QString());
    // Without a backend nothing is known, and the monitor then answers reachable with an unknown
    // connection, so that callers do not hold back work on a machine that may well be online.
    EXPECT_TRUE(monitor.isReachable());
    EXPECT_EQ(monitor.connection(), Connection::Unknown);
    EXPECT_TRUE(monitor.isNotifying());
    EXPECT_TRUE(recorder.posts().isEmpty()) << "the starting state is not a change";
}
