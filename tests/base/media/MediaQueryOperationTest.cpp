// Background picture queries: delivery on the main thread, result fields and the theme tint.
#include "MediaTestSupport.h"

#include "base/MD5Additions.h"
#include "base/MediaCacheFile.h"
#include "base/media/MediaImages.h"
#include "base/media/MediaQueryOperation.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace mediatest;

namespace {

class MediaQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(MediaCacheFile::folder()).removeRecursively();
        m_png = pngOf(twoBands(10, 10, QColor(200, 200, 200), QColor(200, 200, 200)));
        m_md5 = DataMD5Hex(m_png);
        m_src.media.insert(m_md5, m_png);
    }

    // Queues the operation and runs the main loop until it is finished and its delivery (if any)
    // has had its chance to run.
    std::optional<QVariantMap> runQueued(const std::shared_ptr<MediaQueryOperation> &op, bool *onMain)
    {
        // Waiting for the queue does not show that the receiver has run, because the delivery is a
        // separate call posted to the main thread. The loop below gives it its turn.
        fnd::OperationQueue queue;
        queue.addOperation(op);
        queue.waitUntilAllOperationsAreFinished();
        // The delivery was queued before the operation finished; one more queued call runs after it.
        bool drained = false;
        fnd::MainThread::async([&] { drained = true; });
        while (!drained)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        *onMain = m_onMain;
        // Neither m_result nor m_onMain is reset here. A test that runs several queries must clear
        // m_result before each one, or it reads the delivery of the round before.
        return m_result;
    }
    // The function holds the fixture's address, so no operation may deliver after the test has
    // ended. It notes the thread it was called on, which is how the tests tell a main thread
    // delivery from one made on a worker.
    MediaQueryOperation::Receiver receiver()
    {
        return [this](const QVariantMap &r) {
            m_result = r;
            m_onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }

    FakeSources m_src;
    QByteArray m_png;
    QString m_md5;
    // The optional keeps two outcomes apart: no delivery at all leaves it empty, while a delivery
    // without fields leaves an empty map in it.
    std::optional<QVariantMap> m_result;
    bool m_onMain = false;
};

TEST_F(MediaQueryTest, DeliversOnTheMainThreadAndTintsOnlyUnderATintedTheme)
{
    struct Case
    {
        QColor blend;
        MediaQueryOperation::Theme theme;
        QColor expected;
        const char *why;
    };
    const QColor sepia(251, 240, 217);
    // The tint multiplies each channel by blend / 255. For sepia, 200 becomes 200 * 251 / 255 =
    // 196 in red, 188 in green and 170 in blue, by integer division. White multiplies by 1, so the
    // picture stays as it is.
    const Case cases[] = {
        { Qt::white, MediaQueryOperation::Theme::Blend, QColor(200, 200, 200), "Default theme: unblended" },
        { sepia, MediaQueryOperation::Theme::Blend, QColor(200 * 251 / 255, 200 * 240 / 255, 200 * 217 / 255),
            "Sepia: multiplied" },
        { sepia, MediaQueryOperation::Theme::Ignore, QColor(200, 200, 200),
            "caller does not follow the theme" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_result.reset();
        // The blend hook reads this field when it is called, so it has to be set before the
        // operation is queued.
        m_src.blend = c.blend;
        // The target is declared outside runQueued so that it is still alive when the delivery
        // runs; a target already gone would get nothing.
        QObject target;
        auto op
            = std::make_shared<MediaQueryOperation>(m_md5, QSizeF(10, 10), &target, receiver(), 42, c.theme);
        op->setKey(QStringLiteral("k"));
        bool onMain = false;
        const auto result = runQueued(op, &onMain);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(onMain);
        EXPECT_EQ(result->value(QStringLiteral("hash")).toString(), m_md5);
        EXPECT_EQ(result->value(QStringLiteral("param")).toInt(), 42);
        EXPECT_EQ(result->value(QStringLiteral("key")).toString(), QStringLiteral("k"));
        const QColor got = result->value(QStringLiteral("data")).value<QImage>().pixelColor(5, 5);
        // The expected values are cut to whole numbers while the exact red is 196.86, so a
        // difference of 1 leaves room for a tint that rounds.
        EXPECT_NEAR(got.red(), c.expected.red(), 1);
        EXPECT_NEAR(got.green(), c.expected.green(), 1);
        EXPECT_NEAR(got.blue(), c.expected.blue(), 1);
    }
}

TEST_F(MediaQueryTest, ResultFieldsStopAtTheFirstMissingValue)
{
    struct Case
    {
        QString md5;
        QVariant param;
        QString key;
        QStringList keys;
        const char *why;
    };
    // With a picture but no param, the map ends after data and hash. Without a picture, neither
    // hash nor param appears although a param of 1 was given, and a key is still reported if there
    // is one.
    const Case cases[] = {
        { m_md5, {}, {}, { "data", "hash" }, "no param" },
        { QString(32, u'c'), 1, QStringLiteral("k"), { "key" }, "no picture: key only" },
        { QString(32, u'c'), 1, {}, {}, "no picture, no key: an empty map is still delivered" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_result.reset();
        // No target and no queue here: syncLoad() calls the receiver before it returns, so
        // m_result can be read straight away without running the main loop.
        MediaQueryOperation op(
            c.md5, QSizeF(4, 4), nullptr, receiver(), c.param, MediaQueryOperation::Theme::Ignore);
        op.setKey(c.key);
        op.syncLoad();
        ASSERT_TRUE(m_result.has_value());
        QStringList keys = m_result->keys();
        keys.sort();
        QStringList expected = c.keys;
        expected.sort();
        EXPECT_EQ(keys, expected);
    }
}

TEST_F(MediaQueryTest, NothingToLoadDeliversNothing)
{
    // Both constructors are tried with nothing to look up: first an empty key run directly, then
    // an empty map with an empty key run through the queue. Neither may call the receiver, not
    // even with an empty map as in the test above.
    MediaQueryOperation op(
        QString(), QSizeF(4, 4), nullptr, receiver(), 1, MediaQueryOperation::Theme::Ignore);
    op.syncLoad();
    EXPECT_FALSE(m_result.has_value());
    auto queued = std::make_shared<MediaQueryOperation>(
        QVariantMap(), QString(), nullptr, receiver(), 1, MediaQueryOperation::Theme::Ignore);
    bool onMain = false;
    // runQueued returns after the main loop has been drained, so an empty result means that no
    // delivery was made, not that one is still waiting.
    EXPECT_FALSE(runQueued(queued, &onMain).has_value());
}

TEST_F(MediaQueryTest, ATargetDestroyedBeforeDeliveryGetsNothing)
{
    auto target = std::make_unique<QObject>();
    auto op = std::make_shared<MediaQueryOperation>(
        m_md5, QSizeF(4, 4), target.get(), receiver(), 1, MediaQueryOperation::Theme::Ignore);
    fnd::OperationQueue queue;
    queue.addOperation(op);
    queue.waitUntilAllOperationsAreFinished();
    // The order matters. The target lives while the operation runs and goes before this test runs
    // the main loop, so a delivery already posted must notice at its turn that its target has
    // gone.
    target.reset();
    bool onMain = false;
    bool drained = false;
    // This marker is posted after the delivery and so runs after it. Once drained is true, a
    // missing result means the delivery was dropped, not that it is late.
    fnd::MainThread::async([&] { drained = true; });
    while (!drained)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    (void)onMain;
    EXPECT_FALSE(m_result.has_value());
}

} // namespace
