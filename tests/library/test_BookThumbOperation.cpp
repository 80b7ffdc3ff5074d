// A notebook's picture from the covers of its books: where each cover lands, which covers count,
// the picture of a notebook without covers, and the picture drawn on a queue's thread and handed
// to the main thread.
#include "library/BookThumbOperation.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PngImage.h"
#include "platform/store/Context.h"
#include "support/PngBytes.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QHash>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The colours lie far apart for near(): the closest pair, red and yellow, differ by 20 + 180 + 10
// = 210, against a tolerance of 30.
const QColor kRed(220, 30, 30), kGreen(30, 180, 60), kBlue(30, 60, 220), kYellow(240, 210, 20);

QByteArray png(const QColor &colour, QSize size = QSize(240, 320))
{
    return vltest::solidPng(size, colour);
}

// The differences of the three channels are added up, which leaves room for small shifts from
// scaling. The alpha check keeps a clear pixel from passing on its colour values alone.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 30
        && a.alpha() > 240;
}

class BookThumbs : public testing::Test
{
protected:
    void SetUp() override { AppStoreServices::setCurrent(&m_services); }
    // The current services are a global pointer to this fixture's member, so it is cleared before
    // the member is destroyed.
    void TearDown() override { AppStoreServices::setCurrent(nullptr); }

    // A book with a cover (none for an invalid colour).
    void addBook(const QString &md5, const QColor &cover, QSize size = QSize(240, 320))
    {
        // Nothing is saved here. addNotebook() saves the context, so a test adds its books first
        // and they are stored together with the notebook.
        auto book = context()->insertNewObject(entity::kBook);
        book->setValue(attr::kMd5, md5);
        if (cover.isValid())
            book->setValue(attr::kThumbnail, QVariant::fromValue(fnd::PngImage(png(cover, size))));
    }
    // main is the md5 of the notebook's own book, further a list of md5s joined by "|". A valid
    // stored colour gives the notebook a picture of its own.
    void addNotebook(
        const QString &id, const QString &main, const QString &further, const QColor &stored = {})
    {
        auto topic = context()->insertNewObject(entity::kTopic);
        topic->setValue(attr::kTopicid, id);
        topic->setValue(attr::kLocalbookmd5, main);
        topic->setValue(attr::kBooklist, further);
        if (stored.isValid())
            topic->setValue(
                attr::kThumbnails, QVariantList { QVariant::fromValue(fnd::PngImage(png(stored))) });
        // An ASSERT inside a helper leaves only the helper; the test that called it goes on,
        // marked as failed.
        ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
    }
    std::shared_ptr<store::Context> context()
    {
        return CvModelTool::sharedInstance()->managedObjectContext();
    }

    // Each test gets a new directory, so no books or notebooks carry over from another one.
    AppStoreServices m_services { QString::fromStdString(vltest::makeTempDir("thumbs")) };
};

TEST_F(BookThumbs, EachFurtherCoverTakesTwoThirdsOfTheSlotBeforeItAtTheLowerRight)
{
    addBook("a", kRed);
    addBook("b", kGreen);
    addBook("c", kBlue);
    addBook("d", kYellow);
    addNotebook("T", "a", "b|c|d");
    // Called directly, this draws on the test's own thread and returns the picture, so no callback
    // is needed.
    const QImage picture = BookThumbOperation("T", QSizeF(240, 320), {}).drawToImage();
    ASSERT_EQ(picture.size(), QSize(240, 320));
    // Slots (top-left corner, from the top): 0,0 240x320; 80,106.7 160x213.3; 133.3,177.8
    // 106.7x142.2; 168.9,225.2 71.1x94.8. Each is looked at where the next does not cover it.
    const struct
    {
        // Every slot ends at the lower right corner, 240,320, and covers part of the one before.
        // The last two points check the edges: 60,300 is left of the second slot, so still red,
        // and 230,120 is above the third, which starts at 177.8, so still green.
        QPoint at;
        QColor colour;
    } looks[] = { { { 20, 20 }, kRed }, { { 100, 130 }, kGreen }, { { 145, 195 }, kBlue },
        { { 220, 300 }, kYellow }, { { 60, 300 }, kRed }, { { 230, 120 }, kGreen } };
    for (const auto &look : looks)
        EXPECT_TRUE(near(picture.pixelColor(look.at), look.colour))
            << look.at.x() << "," << look.at.y() << " shows "
            << picture.pixelColor(look.at).name().toStdString();
}

TEST_F(BookThumbs, WhichCoversCount)
{
    addBook("red", kRed);
    addBook("bare", QColor());
    addBook("blue", kBlue);
    addBook("square", kGreen, QSize(100, 100));
    // This notebook's books are all without a cover: its own has none, and the list names that
    // book again and one that does not exist.
    addNotebook("none", "bare", "bare|missing");
    addNotebook("stored", "bare", "blue", kYellow);
    addNotebook("gaps", "red", "missing|bare|blue");
    addNotebook("square", "square", "");
    const auto draw = [](const char *id, QSizeF size = QSizeF(240, 320)) {
        return BookThumbOperation(id, size, {}).drawToImage();
    };
    // Looking at every seventh pixel each way is enough, since even the fourth slot is about 71 by
    // 95 pixels.
    const auto transparent = [](const QImage &image) {
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                if (image.pixelColor(x, y).alpha() != 0)
                    return false;
        return true;
    };

    for (const char *id : { "none", "unknown" }) {
        SCOPED_TRACE(id);
        const QImage image = draw(id);
        EXPECT_EQ(image.size(), QSize(240, 320));
        EXPECT_TRUE(transparent(image)) << "nothing to draw leaves the picture clear";
    }
    // The notebook's own book has no cover, so the yellow can only come from the stored picture,
    // and blue still goes to the second slot and not to the first.
    const QImage stored = draw("stored");
    EXPECT_TRUE(near(stored.pixelColor(20, 20), kYellow)) << "the stored picture is the base";
    EXPECT_TRUE(near(stored.pixelColor(100, 130), kBlue)) << "the further cover takes the second slot";
    const QImage gaps = draw("gaps");
    EXPECT_TRUE(near(gaps.pixelColor(20, 20), kRed));
    // Blue is the fourth book here. Had the two before it used up slots, it would start at
    // 168.9,225.2 and this point would still show red.
    EXPECT_TRUE(near(gaps.pixelColor(100, 130), kBlue)) << "missing and bare books take no step";
    // A square cover in a wide picture is fitted by height and centred across.
    const QImage square = draw("square", QSizeF(320, 240));
    // At a height of 240 the square is 240 wide and leaves 320 - 240 = 80, or 40 on each side. It
    // covers x from 40 to 280, so 20 and 300 are clear while 160 and 275 are green.
    EXPECT_EQ(square.pixelColor(20, 120).alpha(), 0);
    EXPECT_TRUE(near(square.pixelColor(160, 120), kGreen));
    EXPECT_TRUE(near(square.pixelColor(275, 120), kGreen));
    EXPECT_EQ(square.pixelColor(300, 120).alpha(), 0);
}

TEST_F(BookThumbs, AQueuedOperationDrawsOffTheMainThreadAndHandsThePictureBack)
{
    addBook("a", kRed);
    addNotebook("T", "a", "");
    fnd::OperationQueue queue(QStringLiteral("thumbs"));
    QHash<QString, QImage> delivered; // the queue may run both at once
    bool onMain = true;
    for (const char *id : { "T", "unknown" })
        queue.addOperation(std::make_shared<BookThumbOperation>(
            id, QSizeF(60, 80), [&](const QImage &image, const QString &topicid) {
                // Combined with the value so far, so that one call from another thread is
                // remembered even if a later one comes from the main thread.
                onMain = onMain && QThread::currentThread() == qApp->thread();
                delivered.insert(topicid, image);
            }));
    // The callbacks write to local variables of this test, so it waits for both answers before
    // reading them.
    ASSERT_TRUE(vltest::waitUntil([&] { return delivered.size() == 2; }, 10000));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(near(delivered.value("T").pixelColor(30, 40), kRed));
    EXPECT_EQ(delivered.value("unknown").size(), QSize(60, 80))
        << "an unknown notebook still gets its answer";
}

} // namespace
