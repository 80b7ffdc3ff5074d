// Rich comments as cached pictures: the cache file's name and reuse, the worker's wait for the main
// thread's render (a stand-in for the root answers RenderRichView through the request's hand-off),
// and the answers without a picture.
#include "base/InterfaceTheme.h"
#include "base/MediaCacheFile.h"
#include "base/RgbaColor.h"
#include "notes/comments/HtmlRenderOperation.h"
#include "notes/comments/RichRenderHandoff.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// What the root does with RenderRichView, as far as these tests need: answers each request with a
// picture of the output size (or none), or not at all.
class RenderStandIn
{
public:
    // NoPicture delivers a null image, which wakes the worker at once. Never delivers nothing, so
    // the worker has to run into its own deadline.
    enum class Answer { Picture, NoPicture, Never };
    RenderStandIn()
    {
        m_id = fnd::NotificationCenter::defaultCenter().addHandler(
            QStringLiteral("RenderRichView"), nullptr, [this](const fnd::Notification &n) {
                // Recorded before any answer is chosen, so a request that gets no reply still
                // counts.
                requests << n.userInfo();
                // The hand-off travels inside the notification as a shared pointer, so it lives as
                // long as either side holds it. value() answers null when the entry is missing or
                // of another type, hence the test that follows.
                auto handoff = n.userInfo().value("retImageDic").value<std::shared_ptr<RichRenderHandoff>>();
                if (!handoff || answer == Answer::Never)
                    return;
                QImage picture;
                if (answer == Answer::Picture) {
                    const QSizeF size = n.userInfo().value("outputSize").toSizeF();
                    // int() drops the fraction, so an output size of 120.7 by 40 gives a picture
                    // of 120 by 40. QImage leaves new pixels uninitialised, which is why the fill
                    // follows.
                    picture = QImage(int(size.width()), int(size.height()), QImage::Format_ARGB32);
                    picture.fill(QColor(10, 20, 30, 255));
                }
                handoff->deliver(picture);
            });
    }
    ~RenderStandIn() { fnd::NotificationCenter::defaultCenter().removeObserverById(m_id); }
    Answer answer = Answer::Picture;
    QList<QVariantMap> requests;

private:
    fnd::NotificationCenter::ObserverId m_id {};
};

class HtmlRenderOperationTest : public ::testing::Test
{
protected:
    // The tests share one html string, so a file left behind could answer a later test from the
    // cache and its count of requests would come out too low.
    void TearDown() override { QDir(MediaCacheFile::folder()).removeRecursively(); }
    // Runs the operation on a worker queue and answers its result (spinning the main loop, which
    // renders and delivers).
    HtmlRenderOperation::Result run(const QVariantMap &subnote, const QSizeF &size, int waitMs = 5000)
    {
        // The optional tells a result that has not arrived from one that arrived empty; the
        // failure tests expect the second.
        std::optional<HtmlRenderOperation::Result> result;
        auto op = std::make_shared<HtmlRenderOperation>(
            subnote, size, [&](const HtmlRenderOperation::Result &r) { result = r; },
            QStringLiteral("param"));
        // Set before the operation is queued, since the worker may start on it at once.
        op->setKey(QStringLiteral("k1"));
        op->setRenderWaitMs(waitMs);
        queue.addOperation(op);
        // The 20 s limit lies well above the render waits used here, 5000 and 300 ms, so the
        // operation's own deadline passes first.
        EXPECT_TRUE(vltest::waitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(HtmlRenderOperation::Result {});
    }
    static QString md5(const QString &html)
    {
        // Worked out here apart from the operation: MD5 over the UTF-8 bytes, as lower-case hex.
        return QString::fromLatin1(QCryptographicHash::hash(html.toUtf8(), QCryptographicHash::Md5).toHex());
    }
    QString cachePath(const QString &html, const QSizeF &size) const
    {
        return QDir(MediaCacheFile::folder())
            .filePath(HtmlRenderOperation::cacheFileName(html, size, InterfaceTheme::defaultTextColor()));
    }

    fnd::OperationQueue queue;
    RenderStandIn root;
    const QString html = QStringLiteral("<p><span class=\"math-tex\">\\(x^2\\)</span></p>");
};

TEST_F(HtmlRenderOperationTest, ARenderIsCachedByTheHashOfItsHtmlItsSizeAndColourAndServedFromTheFileAfter)
{
    const HtmlRenderOperation::Result first = run({ { "html", html } }, QSizeF(120.7, 40));
    ASSERT_FALSE(first.image.isNull());
    EXPECT_EQ(first.hash, md5(html));
    EXPECT_EQ(first.param, QVariant("param"));
    // The result keeps the size as it was asked for, fraction included; only the file name and the
    // picture use 120.
    EXPECT_EQ(first.size, QSizeF(120.7, 40));
    EXPECT_EQ(first.key, "k1");
    // The name is spelled out instead of taken from cacheFileName, so a change to the naming
    // scheme fails here. Such a change would leave files cached under the old names unused.
    const QString name
        = QStringLiteral("%1_120_40_%2.png").arg(md5(html), InterfaceTheme::defaultTextColor().hexText());
    const QString file = QDir(MediaCacheFile::folder()).filePath(name);
    ASSERT_TRUE(QFileInfo::exists(file)) << "sizes truncated to whole points";
    EXPECT_EQ(QImage(file).size(), QSize(120, 40));
    ASSERT_EQ(root.requests.size(), 1);

    const HtmlRenderOperation::Result again = run({ { "html", html } }, QSizeF(120.7, 40));
    EXPECT_FALSE(again.image.isNull());
    EXPECT_EQ(root.requests.size(), 1) << "served from the file, nothing rendered";

    run({ { "html", html } }, QSizeF(200, 40));
    EXPECT_EQ(root.requests.size(), 2) << "another size is another file";
    EXPECT_NE(HtmlRenderOperation::cacheFileName(html, QSizeF(200, 40), RgbaColor::black()),
        HtmlRenderOperation::cacheFileName(html, QSizeF(200, 40), RgbaColor::white()))
        << "another text colour is another file";
    // Each colour part takes two upper-case hex digits, so 10 becomes 0A and not A.
    EXPECT_TRUE(HtmlRenderOperation::cacheFileName(html, QSizeF(200, 40), RgbaColor::rgb255(255, 10, 0))
                    .endsWith("_200_40_FF0A00.png"));
}

TEST_F(HtmlRenderOperationTest, AnEmptyOrUndecodableCacheFileIsRenderedAgainAndOverwritten)
{
    for (const QByteArray &bad : { QByteArray(), QByteArray("not a png") }) {
        SCOPED_TRACE(bad.isEmpty() ? "empty file" : "undecodable file");
        // Without this the second round would also count the first round's request.
        root.requests.clear();
        const QString path = cachePath(html, QSizeF(50, 50));
        QFile file(path);
        // On the second round the path already holds the good picture from the first; WriteOnly
        // truncates it, leaving just the bad bytes. QFile does not create directories, so the
        // cache folder must exist by now.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bad);
        // Closing flushes the bytes to disk before the worker reads the file.
        file.close();
        EXPECT_FALSE(run({ { "html", html } }, QSizeF(50, 50)).image.isNull());
        EXPECT_EQ(root.requests.size(), 1);
        EXPECT_FALSE(QImage(path).isNull()) << "the file holds the new picture";
    }
}

TEST_F(HtmlRenderOperationTest, NoPictureInTimeOrFromTheRenderGivesAnEmptyResultAndNoFile)
{
    struct Case
    {
        RenderStandIn::Answer answer;
        const char *why;
    };
    const Case cases[] = {
        { RenderStandIn::Answer::Never, "a page that never signals: nothing at the deadline" },
        { RenderStandIn::Answer::NoPicture, "a failed load signals without picture" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        root.answer = c.answer;
        // 300 ms keeps the Never case short, as it has to wait out the whole time. The NoPicture
        // case returns as soon as the null image is delivered.
        const HtmlRenderOperation::Result r = run({ { "html", html } }, QSizeF(30, 30), 300);
        EXPECT_TRUE(r.image.isNull());
        EXPECT_TRUE(r.hash.isEmpty());
        EXPECT_FALSE(r.param.isValid());
        EXPECT_FALSE(r.size.isValid());
        EXPECT_EQ(r.key, "k1") << "the key alone";
        // A failure must leave no file, or the next request for the same html, size and colour
        // would find it in the cache.
        EXPECT_FALSE(QFileInfo::exists(cachePath(html, QSizeF(30, 30))));
    }
}

TEST_F(HtmlRenderOperationTest, OnTheMainThreadWithoutACachedFileTheAnswerIsAtOnceAndEmpty)
{
    std::optional<HtmlRenderOperation::Result> result;
    HtmlRenderOperation op({ { "html", html } }, QSizeF(10, 10), [&](const auto &r) { result = r; });
    // Called directly, without the queue, so it runs on the main thread. Waiting there would block
    // the very loop that has to render the picture.
    op.syncLoad();
    ASSERT_TRUE(result.has_value()) << "delivered before syncLoad returned";
    EXPECT_TRUE(result->image.isNull());
    // Lets anything that was queued run first, so a request posted late would be seen too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(root.requests.isEmpty()) << "the main thread never renders synchronously";
}

TEST_F(HtmlRenderOperationTest, TheRequestCarriesTheHtmlItsMediaAndWhetherItIsLaidOutFullWidth)
{
    const QVariantList media { QVariantMap { { "hash", "abc" } } };
    run({ { "html", html }, { "medialst", media } }, QSizeF(60, 20));
    // The width is 61 and not 60 on purpose: with the same html and size this run would be served
    // from the first one's file, and no second request would be made.
    run({ { "html", html }, { "htmlSize", QSizeF(300, 100) } }, QSizeF(61, 20));
    // An assertion that ends the test, because the lines below index both entries.
    ASSERT_EQ(root.requests.size(), 2);
    EXPECT_EQ(root.requests[0].value("html").toString(), html);
    EXPECT_EQ(root.requests[0].value("medialst").toList(), media);
    EXPECT_TRUE(root.requests[0].value("fullScreen").toBool()) << "no htmlSize: laid out 768 wide";
    EXPECT_FALSE(root.requests[1].value("fullScreen").toBool());
    EXPECT_FALSE(root.requests[1].contains("medialst"));
    EXPECT_EQ(root.requests[0].value("outputSize").toSizeF(), QSizeF(60, 20));
    const QString respath = root.requests[0].value("respath").toString();
    ASSERT_FALSE(respath.isEmpty());
    // All bits for group and others; a single one set makes the check fail. A folder of mode 0700
    // passes and one of 0755 does not.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFileInfo(respath).permissions() & others)
        << "our private temporary folder, not the shared one";
}

TEST(RichRenderHandoff, APictureAfterTheWorkerGaveUpIsDroppedAndAnyDeliveryWakesTheWorker)
{
    RichRenderHandoff late;
    // Nothing has been delivered, so the wait gives up after 1 ms. From then on the hand-off
    // counts as abandoned, and the picture delivered next is not kept.
    EXPECT_TRUE(late.waitAndTake(1).isNull()) << "timed out";
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    late.deliver(picture);
    EXPECT_TRUE(late.waitAndTake(1).isNull()) << "dropped: the worker no longer reads";

    RichRenderHandoff failed;
    failed.deliver(QImage());
    EXPECT_TRUE(failed.lock()->isSignalled()) << "a failed render wakes the worker at once";
    // The signal came before the wait began and is still set, so this returns at once despite the
    // limit of 60 s.
    EXPECT_TRUE(failed.waitAndTake(60000).isNull());

    RichRenderHandoff done;
    done.deliver(picture);
    // A picture delivered before the worker starts to wait is held for it, so either side may come
    // first.
    EXPECT_EQ(done.waitAndTake(60000), picture);
}

} // namespace
