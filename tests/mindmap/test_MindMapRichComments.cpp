// Rich comments kept as HTML drawn as pictures of their pages: a drawing thread asks the main
// thread for a missing picture (a stand-in root answers RenderRichView here) and keeps it in the
// private picture folder under the MD5 of the HTML and the size; the next draw uses the file
// without asking; a root that never answers leaves the room blank, writes nothing and is asked
// again; a main-thread draw never asks.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapPictureFiles.h"
#include "notes/comments/RichRenderHandoff.h"
#include "platform/foundation/NotificationCenter.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryFile>

#include <atomic>
#include <thread>

using namespace mindmaptest;

namespace {

const QColor kPage(40, 180, 200);
const QString kHtml = QStringLiteral("<p>Hello <b>page</b></p>");

// The digest as the md5sum tool prints it, of the HTML's UTF-8 bytes.
QString md5sumOf(const QString &text)
{
    QTemporaryFile file;
    file.open();
    file.write(text.toUtf8());
    file.flush();
    QProcess md5sum;
    md5sum.start(QStringLiteral("md5sum"), { file.fileName() });
    md5sum.waitForFinished();
    return QString::fromLatin1(md5sum.readAllStandardOutput().left(32));
}

} // namespace

class MindMapRichCommentsTest : public MindMapDrawTest
{
protected:
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        QDir(MindMapPictureFiles::folder()).removeRecursively();
        MindMapNote::setRichTextWaitMs(200);
        // What the root does with RenderRichView, as far as these tests need: a page-coloured
        // picture of the asked size, unless told to stay silent.
        m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
            QStringLiteral("RenderRichView"), nullptr, [this](const fnd::Notification &n) {
                ++m_asked;
                m_lastRequest = n.userInfo();
                if (!m_answers)
                    return;
                QImage page(n.value("outputSize").toSizeF().toSize(), QImage::Format_ARGB32);
                page.fill(kPage);
                n.value("retImageDic").value<std::shared_ptr<RichRenderHandoff>>()->deliver(page);
            });
        m_node = node(note("r", 0,
                          { { "notetitle", "Rich" },
                              { "notes",
                                  QVariantList { QVariantMap { { "type", "HtmlNote" }, { "html", kHtml },
                                      { "text", "Hello page" } } } } }),
            400);
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        MindMapNote::setRichTextWaitMs(MindMapNote::kRichTextWaitMs);
        MindMapDrawTest::TearDown();
    }

    // The node drawn on a worker (the main thread answering meanwhile) or on this thread.
    QImage draw(bool onWorker)
    {
        QImage shot(400, int(m_node->frame().height()) + 20, QImage::Format_ARGB32);
        shot.fill(kCanvas);
        auto paint = [&] {
            QPainter painter(&shot);
            m_node->drawInContext(painter, m_cache);
        };
        if (!onWorker) {
            paint();
            return shot;
        }
        std::atomic<bool> done { false };
        std::thread worker([&] {
            paint();
            done = true;
        });
        modeltest::pumpUntil([&] { return done.load(); });
        worker.join();
        return shot;
    }
    QString pictureName() const
    {
        const MindMapContent c = m_node->content();
        const int h = int(c.heightMap.value(QStringLiteral("Hello page")).height);
        return QStringLiteral("%1_330_%2.png").arg(md5sumOf(kHtml)).arg(h);
    }
    QStringList kept() const { return QDir(MindMapPictureFiles::folder()).entryList(QDir::Files); }

    std::shared_ptr<MindMapNote> m_node;
    MindMapImageCache m_cache { 10, 16 << 20 };
    fnd::NotificationCenter::ObserverId m_observer = 0;
    int m_asked = 0;
    bool m_answers = true;
    QVariantMap m_lastRequest;
};

TEST_F(MindMapRichCommentsTest, AnAnsweredRenderIsKeptUnderTheHtmlsDigestAndSizeAndUsedAgainWithoutAsking)
{
    const QImage first = draw(true);
    keep(first, "rich-comment");
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(m_lastRequest.value("html"), kHtml);
    EXPECT_TRUE(m_lastRequest.value("fullScreen").toBool()) << "no stored page size";
    const QRect page = boxOf(first, kPage);
    EXPECT_EQ(page.left(), 35);
    EXPECT_EQ(page.width(), 330) << "the content width";
    EXPECT_EQ(kept(), QStringList { pictureName() });

    const QImage second = draw(true);
    EXPECT_EQ(m_asked, 1) << "the kept picture, without asking";
    EXPECT_EQ(boxOf(second, kPage), page);
    EXPECT_EQ(boxOf(draw(false), kPage), page) << "a main-thread draw shows a kept picture";
}

TEST_F(MindMapRichCommentsTest, ARootThatNeverAnswersLeavesTheRoomBlankWritesNothingAndIsAskedAgain)
{
    m_answers = false;
    EXPECT_TRUE(boxOf(draw(true), kPage).isEmpty());
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(kept().isEmpty());
    draw(true);
    EXPECT_EQ(m_asked, 2) << "asked again";
}

TEST_F(MindMapRichCommentsTest, AMainThreadDrawWithoutAPictureNeverAsksAndKeepsTheRoomBlank)
{
    const QImage shot = draw(false);
    EXPECT_EQ(m_asked, 0);
    EXPECT_TRUE(boxOf(shot, kPage).isEmpty());
    const QRectF room = m_node->content().subRectArr.value(0);
    ASSERT_GT(room.height(), 20);
    EXPECT_EQ(vltest::darkPixels(shot, room.adjusted(4, 4, -4, -4).toRect()), 0) << "blank";

    // A file that is not a picture is drawn again and replaced.
    QDir().mkpath(MindMapPictureFiles::folder());
    QFile junk(QDir(MindMapPictureFiles::folder()).filePath(pictureName()));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    EXPECT_FALSE(boxOf(draw(true), kPage).isEmpty());
    EXPECT_EQ(m_asked, 1);
    EXPECT_FALSE(MindMapPictureFiles::read(pictureName()).isNull());
}
