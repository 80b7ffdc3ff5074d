/*
 * Exercises a hub that calls registered handlers when a notification with a matching name and
 * sender is posted. Every test builds its own center, so no registration carries over from one
 * test to the next. Handlers capture test locals by reference and write to a log, counter or
 * variable, which can be checked as soon as post() returns because delivery runs on the posting
 * thread before the call ends. The later tests change the registrations from inside a running
 * handler or from a second thread, where the order of registration decides what is proved.
 */
#include "platform/foundation/NotificationCenter.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using fnd::Notification;
using fnd::NotificationCenter;

namespace {

TEST(NotificationCenterTest, DeliversByNameAndSender)
{
    NotificationCenter center;
    // Only the addresses of these variables matter: they serve as sender identities, and their
    // values are never read.
    int senderA = 0, senderB = 0;
    QStringList log;
    int observer = 0;
    center.addObserver(&observer, "TopicSetDirty", nullptr,
        [&](const Notification &n) { log << "any:" + n.value("topicid").toString(); });
    center.addObserver(&observer, "TopicSetDirty", &senderA, [&](const Notification &) { log << "fromA"; });
    // A null name matches every name, just as a null sender matches every sender. This handler is
    // registered last, and the expected lists rely on handlers being called in the order they were
    // added.
    center.addObserver(
        &observer, QString(), nullptr, [&](const Notification &n) { log << "all:" + n.name(); });

    struct Case
    {
        const char *why;
        QString name;
        const void *sender;
        QStringList expected;
    };
    const Case cases[] = {
        { "sender A reaches any-sender, A-only and all-names observers", "TopicSetDirty", &senderA,
            { "any:T1", "fromA", "all:TopicSetDirty" } },
        { "sender B skips the A-only observer", "TopicSetDirty", &senderB,
            { "any:T1", "all:TopicSetDirty" } },
        { "no sender skips the A-only observer", "TopicSetDirty", nullptr,
            { "any:T1", "all:TopicSetDirty" } },
        { "another name reaches only the all-names observer", "PopulateShelf", &senderA,
            { "all:PopulateShelf" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The log is shared by all the cases, so without this each case would also see the entries
        // of the ones before it.
        log.clear();
        center.post(c.name, c.sender, { { "topicid", "T1" } });
        EXPECT_EQ(log, c.expected);
    }
}

TEST(NotificationCenterTest, QObjectSenderIsIdentifiedAndReachable)
{
    NotificationCenter center;
    QObject sender;
    const void *seen = nullptr;
    QObject *seenObject = nullptr;
    // sender() answers a plain address, while senderObject() must give back a usable QObject
    // pointer, so both are captured and compared separately.
    center.addHandler("RefreshTheme", &sender, [&](const Notification &n) {
        seen = n.sender();
        seenObject = n.senderObject();
    });
    center.post("RefreshTheme", &sender);
    EXPECT_EQ(seen, &sender);
    EXPECT_EQ(seenObject, &sender);
}

TEST(NotificationCenterTest, RemovalByObserverNameAndSender)
{
    NotificationCenter center;
    int observer = 0, other = 0, sender = 0;
    QStringList log;
    center.addObserver(&observer, "A", nullptr, [&](const Notification &) { log << "obs-A"; });
    center.addObserver(&observer, "B", nullptr, [&](const Notification &) { log << "obs-B"; });
    center.addObserver(&observer, "A", &sender, [&](const Notification &) { log << "obs-A-sender"; });
    center.addObserver(&other, "A", nullptr, [&](const Notification &) { log << "other-A"; });

    // With all three arguments only the exact registration goes. "obs-A" has no sender filter, so
    // the post from &sender still reaches it.
    center.removeObserver(&observer, "A", &sender);
    center.post("A", &sender);
    EXPECT_EQ(log, QStringList({ "obs-A", "other-A" })) << "only the sender-specific registration went";

    log.clear();
    // Without a sender the removal covers the name alone: "obs-A" goes, while "obs-B" of the same
    // observer must still answer.
    center.removeObserver(&observer, "A");
    center.post("A", &sender);
    center.post("B", nullptr);
    EXPECT_EQ(log, QStringList({ "other-A", "obs-B" }));

    log.clear();
    center.removeObserver(&observer);
    center.post("B", nullptr);
    EXPECT_TRUE(log.isEmpty());
    // The posts of "B" say nothing about "other-A", so the count shows that it survived the
    // removal of the first observer.
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalled)
{
    NotificationCenter center;
    int first = 0, second = 0;
    QStringList log;
    center.addObserver(&first, "X", nullptr, [&](const Notification &) {
        log << "first";
        // The second observer was added later, so its turn in this delivery is still to come when
        // it is removed. Walking a copy of the list without checking it again would still log
        // "second".
        center.removeObserver(&second);
        center.removeObserver(&first); // removing itself while running is safe too
    });
    center.addObserver(&second, "X", nullptr, [&](const Notification &) { log << "second"; });
    center.post("X");
    center.post("X");
    EXPECT_EQ(log, QStringList({ "first" }));
}

TEST(NotificationCenterTest, ObserverAddedDuringDeliveryHearsTheNextPost)
{
    NotificationCenter center;
    int observer = 0;
    int late = 0;
    bool added = false;
    center.addObserver(&observer, "X", nullptr, [&](const Notification &) {
        // The flag limits the handler to one addition; without it each post would register one
        // more counter.
        if (!added) {
            added = true;
            center.addObserver(&observer, "X", nullptr, [&](const Notification &) { ++late; });
        }
    });
    center.post("X");
    // The new registration matches "X" but was made while "X" was being delivered, so the count
    // stays 0 here and becomes 1 with the next post.
    EXPECT_EQ(late, 0);
    center.post("X");
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenterTest, DestroyedQObjectObserverIsRemovedEvenMidDelivery)
{
    NotificationCenter center;
    auto victim = std::make_unique<QObject>();
    int calls = 0;
    int killer = 0;
    // This handler must be registered before the victim's, so that the victim dies while its own
    // call is still ahead in the same delivery.
    center.addObserver(&killer, "X", nullptr, [&](const Notification &) { victim.reset(); });
    center.addObserver(victim.get(), "X", nullptr, [&](const Notification &) { ++calls; });
    center.post("X");
    EXPECT_EQ(calls, 0) << "the destroyed observer must not be called later in the same delivery";
    // Nobody calls removeObserver for the victim: its destruction alone must drop the
    // registration, which leaves only the killer's.
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenterTest, DeliveryRunsOnThePostingThread)
{
    NotificationCenter center;
    std::thread::id seen;
    center.addHandler("X", nullptr, [&](const Notification &) { seen = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.post("X");
    });
    // Both ids are plain variables written on the other thread. The join makes those writes
    // visible here, so it has to come before the comparison.
    t.join();
    EXPECT_EQ(seen, poster);
}

TEST(NotificationCenterTest, HandlerMayPostReentrantly)
{
    NotificationCenter center;
    QStringList log;
    center.addHandler("Outer", nullptr, [&](const Notification &) {
        log << "outer";
        // The nested post runs its handler before it returns. A center that held a non-recursive
        // lock while calling handlers would hang here.
        center.post("Inner");
    });
    center.addHandler("Inner", nullptr, [&](const Notification &) { log << "inner"; });
    center.post("Outer");
    EXPECT_EQ(log, QStringList({ "outer", "inner" }));
}

TEST(NotificationCenterTest, ConcurrentPostsAndRemovalsDoNotCrash)
{
    NotificationCenter center;
    // Atomic because the handler runs on the poster thread. The total depends on timing, so it is
    // not checked.
    std::atomic<int> calls { 0 };
    std::atomic<bool> stop { false };
    std::thread poster([&] {
        while (!stop)
            center.post("X");
    });
    for (int i = 0; i < 2000; ++i) {
        const auto id = center.addHandler("X", nullptr, [&](const Notification &) { ++calls; });
        center.removeObserverById(id);
    }
    // The poster loops until it sees this flag, so setting it after the join would hang. The join
    // must also come before the locals it uses go out of scope.
    stop = true;
    poster.join();
    EXPECT_EQ(center.observerCount(), 0);
}

} // namespace
