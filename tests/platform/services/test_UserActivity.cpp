// The hand-off activity stand-in: its states, the streams a continuation opens through the
// sender, and the in-memory stream's bounded read.
#include "platform/services/ContinuationStream.h"
#include "platform/services/UserActivity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using services::ContinuationStream;
using services::UserActivity;

TEST(ContinuationStream, ReadReturnsWhatArrivedTheEndOrNothingAfterItsTimeout)
{
    ContinuationStream stream;
    stream.write("abc");
    // A timeout of 0 never waits. Asking for 2 of the 3 bytes leaves "c" buffered for the next
    // read.
    EXPECT_EQ(stream.read(2, 0), "ab") << "at most the asked bytes";
    EXPECT_EQ(stream.read(10, 0), "c") << "what there is, without waiting for more";

    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(stream.read(10, 50), "") << "a silent writer: nothing after the timeout";
    // The bound is a little under the 50 ms asked for, to allow for timer rounding.
    EXPECT_GE(waited.elapsed(), 45);

    // The writer waits 20 ms so that the read below is normally already blocked when the bytes
    // come. The 10 second timeout is only an upper bound: the read has to return as soon as there
    // is data.
    std::thread writer([&stream] {
        QThread::msleep(20);
        stream.write("late");
    });
    EXPECT_EQ(stream.read(10, 10000), "late") << "a reader waiting on another thread wakes for bytes";
    // The thread holds a reference to the stream, so it must end before the stream goes out of
    // scope.
    writer.join();

    stream.write("tail");
    stream.close();
    // Written after close(), so it must not turn up: the next read gives "tail" alone and the one
    // after it is empty.
    stream.write("dropped");
    EXPECT_TRUE(stream.isClosed());
    EXPECT_EQ(stream.read(10, 10000), "tail") << "bytes written before the end are still read";
    waited.restart();
    EXPECT_EQ(stream.read(10, 10000), "");
    EXPECT_LT(waited.elapsed(), 5000) << "the end of the stream does not wait for the timeout";
}

TEST(UserActivity, ContinuationCopiesTheSavedStateAndOpensStreamsThroughTheSender)
{
    auto sender = std::make_shared<UserActivity>("Tessaly.Test");
    sender->setTitle("Notebook");
    sender->setUserInfo({ { "topicid", "T1" } });
    sender->setSupportsContinuationStreams(true);
    int saves = 0;
    // Stands for an application that refreshes its state when asked. The new "currpage" entry must
    // reach the copy, which proves that the handler runs before the user info is taken over.
    sender->setWillSaveHandler([&saves](UserActivity &a) {
        ++saves;
        a.addUserInfoEntries({ { "currpage", 4 }, { "topicid", "T1" } });
    });
    std::shared_ptr<ContinuationStream> senderInput;
    // The sender gets its own two ends: what it writes to `out` is what the continuing side reads
    // from its `in`, and the other way round. `in` is kept so that the test can read the reply
    // after the handler has returned.
    sender->setStreamsReceivedHandler([&senderInput](UserActivity &, std::shared_ptr<ContinuationStream> in,
                                          std::shared_ptr<ContinuationStream> out) {
        senderInput = in;
        out->write("hello");
        out->close();
    });
    sender->becomeCurrent();
    ASSERT_TRUE(sender->isCurrent());

    const auto copy = UserActivity::continuation(sender);
    EXPECT_EQ(saves, 1) << "the sender is asked for its state before it is handed on";
    EXPECT_EQ(copy->activityType(), "Tessaly.Test");
    EXPECT_EQ(copy->title(), "Notebook");
    EXPECT_EQ(copy->userInfo(), (QVariantMap { { "topicid", "T1" }, { "currpage", 4 } }));

    // Set last in the completion and polled by this thread. As an atomic it also publishes the
    // plain variables written before it, so they may be read once it is true.
    std::atomic<bool> done { false };
    QByteArray received;
    QString error;
    Qt::HANDLE completionThread = nullptr;
    copy->getContinuationStreams([&](std::shared_ptr<ContinuationStream> in,
                                     std::shared_ptr<ContinuationStream> out, const QString &e) {
        completionThread = QThread::currentThreadId();
        error = e;
        // `in` may be null when there is an error. The read can block for up to a second, which is
        // why the completion needs a thread of its own.
        received = in ? in->read(512, 1000) : QByteArray();
        if (out) {
            out->write("back");
            out->close();
        }
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    // The loop sleeps without processing events, so a completion that was posted to this thread
    // would never run and the wait would end after 10 seconds.
    while (!done && waited.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_TRUE(done);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(received, "hello");
    EXPECT_NE(completionThread, QThread::currentThreadId()) << "the completion may block: not this thread";
    ASSERT_TRUE(senderInput);
    // The reply was written and closed before `done` was set, so it is already waiting in the
    // sender's input.
    EXPECT_EQ(senderInput->read(512, 1000), "back");
}

TEST(UserActivity, NoStreamsFromAnInvalidatedActivityOrOneWithoutStreams)
{
    struct Case
    {
        bool streams;
        bool invalidate;
        bool dropSender;
        const char *why;
    };
    // Each case blocks the streams for a different reason, and all three must end alike: the
    // completion runs with an error and no streams, and the sender's handler is not called.
    const Case cases[] = {
        { false, false, false, "continuation streams off" },
        { true, true, false, "the sender moved on (invalidated)" },
        { true, false, true, "the sender's activity is gone" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto sender = std::make_shared<UserActivity>("Tessaly.Test");
        sender->setSupportsContinuationStreams(c.streams);
        bool handed = false;
        sender->setStreamsReceivedHandler([&handed](UserActivity &, auto, auto) { handed = true; });
        sender->becomeCurrent();
        // The copy is made while the sender is still current, so the failure has to come from the
        // later request for streams.
        const auto copy = UserActivity::continuation(sender);
        if (c.invalidate) {
            sender->invalidate();
            EXPECT_FALSE(sender->isCurrent());
        }
        // Drops the test's only reference to the sender; the copy has to notice that the activity
        // is gone.
        if (c.dropSender)
            sender.reset();
        std::atomic<bool> done { false };
        QString error;
        // Starts as true so that the expectation below holds only if the completion really ran and
        // cleared it.
        bool gotStreams = true;
        copy->getContinuationStreams([&](auto in, auto out, const QString &e) {
            error = e;
            gotStreams = in || out;
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < 10000)
            QThread::msleep(5);
        ASSERT_TRUE(done);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(gotStreams);
        EXPECT_FALSE(handed);
    }
}
