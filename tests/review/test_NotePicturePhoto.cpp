// Photo items made from picture addresses: a drawing comment's picture comes from the store on a
// worker thread and reaches the browser's item on the main thread; every address that names no
// drawing ends in a loaded item without a picture, so the browser shows its placeholder and never
// waits.
#include "model/ModelTestSupport.h"
#include "review/NotePicturePhoto.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"

#include "model/CvBookNote.h"
#include "platform/foundation/MainThread.h"

#include <QThread>
#include <QUrl>

namespace {

class NotePicturePhotoTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        const QByteArray red = vltest::solidPng(QSize(40, 30), Qt::red);
        tool()->setMedia(red, QStringLiteral("m-red"));
        const QVariantList comments {
            QVariantMap { { "type", "TextNote" }, { "text", "words" } },
            QVariantMap { { "type", "PaintNote" }, { "paint", "m-red" } },
            QVariantMap { { "type", "PaintNote" }, { "paint", "m-gone" } },
        };
        insert(
            QStringLiteral("BookNote"), { { "noteid", "N1" }, { "topicid", "T1" }, { "notes", comments } });
        ASSERT_TRUE(tool()->savedb());
    }
    // The item's picture once it says it is loaded (fails the test when it never does).
    QImage loaded(const QString &address)
    {
        const auto item = NotePicturePhoto::photoWithURL(QUrl(address));
        bool done = false;
        item->browserPhoto()->load([&done] { done = true; });
        EXPECT_TRUE(vltest::waitUntil([&] { return done; }, 10000)) << qPrintable(address);
        return item->browserPhoto()->image().qimage();
    }
};

} // namespace

TEST_F(NotePicturePhotoTest, AnAddressShowsTheDrawingItNamesAndNothingElse)
{
    struct Case
    {
        const char *address;
        bool picture;
        const char *why;
    };
    const Case cases[] = {
        { "revuvivudivud://comment/N1/1", true, "the second comment is a drawing" },
        { "REVUVIVUDIVUD://comment/N1/1", true, "the scheme in upper case is ours too" },
        { "revuvivudivud://comment/N1/0", false, "the first comment is text" },
        { "revuvivudivud://comment/N1/2", false, "the drawing's media is not in the store" },
        { "revuvivudivud://comment/N1/3", false, "past the last comment" },
        { "revuvivudivud://comment/N1/-1", false, "a negative index" },
        { "revuvivudivud://comment/N1", false, "fewer than five pieces: no index" },
        { "revuvivudivud://comment/N1/x", false, "an index that is no number" },
        { "revuvivudivud://comment/N-gone/1", false, "no such note" },
        { "https://example.invalid/a.png", false, "web pictures are not loaded" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QImage image = loaded(QString::fromLatin1(c.address));
        EXPECT_EQ(!image.isNull(), c.picture);
        if (c.picture) {
            EXPECT_EQ(image.size(), QSize(40, 30));
            EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::red));
        }
    }
}

TEST_F(NotePicturePhotoTest, TheStoreIsReadOnAWorkerAndTheItemFilledOnTheMainThread)
{
    QThread *doneOn = nullptr;
    QImage picture;
    bool done = false;
    NotePicturePhoto::_performLoadUnderlyingImageAndNotifyWithVelloranceURL(
        QUrl(NotePicturePhoto::pictureAddress(QStringLiteral("N1"), 1)), [&](const QImage &image) {
            doneOn = QThread::currentThread();
            picture = image;
            done = true;
        });
    EXPECT_FALSE(done) << "the call returns before the picture is read";
    ASSERT_TRUE(vltest::waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(doneOn, QThread::currentThread()) << "completion on the main thread";
    EXPECT_EQ(picture.size(), QSize(40, 30)) << "the drawing came back";

    // A deleted note: the item still finishes, without a picture.
    main()->deleteObject(tool()->getNoteFromId(QStringLiteral("N1")));
    ASSERT_TRUE(tool()->savedb());
    EXPECT_TRUE(loaded(NotePicturePhoto::pictureAddress(QStringLiteral("N1"), 1)).isNull());
}
