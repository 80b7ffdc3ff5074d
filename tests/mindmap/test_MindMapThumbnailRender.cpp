// Off-screen pictures of a map: a notebook's picture kept on disk under what it shows (used again
// unchanged, drawn anew for another zoom, theme or map style), a note's picture with its direct
// children fitted or the note alone across the width, the bare and clear flags, a book's own
// notes, the answers posted on the main thread, and the private folder the pictures live in (a
// planted file that is not a picture is drawn again, a link is replaced, never written through).
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapPictureFiles.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <QFile>
#include <QImageReader>

#include <sys/stat.h>
#include <thread>

using namespace mindmaptest;

namespace {

// Renders maps and notes to images without a window and judges them by counting opaque pixels or
// by the area a known colour covers. Notebook pictures go through a folder on disk: the file name
// is a hash of what the picture shows, so the tests count files to see when something was drawn
// anew and plant files under the expected name to see what is read back. Note pictures are drawn
// by a render object straight to an image. The same objects can also run on a worker thread and
// answer through a notification, which runOnQueue waits for. This red serves as the planted
// colour, which a real map picture is not expected to contain.
const QColor kRed(230, 20, 20);

int opaquePixels(const QImage &image, const QRect &area)
{
    // Any alpha above zero counts, so soft edges of lines and text are included. QRect's bottom()
    // and right() are the last row and column inside, hence the <=; the area must lie within the
    // image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// Pictures kept in the folder, by name.
QStringList keptPictures()
{
    // QDir::System also lists links whose target is gone, so a broken link would not go uncounted.
    return QDir(MindMapPictureFiles::folder())
        .entryList({ QStringLiteral("*.png") }, QDir::Files | QDir::System);
}

} // namespace

class MindMapThumbnailTest : public MindMapDrawTest
{
protected:
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        // The folder outlives a single test, and the tests count its files, so each one starts
        // without it.
        QDir(MindMapPictureFiles::folder()).removeRecursively();
    }

    // A notebook of two notes, the second the newer.
    void twoNotes()
    {
        note("a", 1, { { "notetitle", "Older" } });
        note("b", 2, { { "notetitle", "Newer" } });
        ASSERT_TRUE(tool()->savedb());
    }
    QString pictureName(const QSizeF &size, qreal zoom)
    {
        // The name is worked out from the state at the time of the call: it needs a notebook with
        // at least one note, as the newest is dereferenced, and must be asked for again after a
        // note or the map style changes.
        const auto newest = MindMapThumbnailRender::getNewestNoteFrom({}, "T1");
        return MindMapThumbnailRender::keyHash(
                   size, zoom, "T1", *newest, tool()->getTopicFromId("T1")->mapStyle())
            + QStringLiteral(".png");
    }
    // Runs the operation on a worker thread and answers what the main thread received.
    QVariantMap runOnQueue(MindMapThumbnailRender &render, const QString &name)
    {
        // These locals are written by the handler through references, which is why the handler is
        // removed before the function returns.
        QVariantMap received;
        bool onMain = false, done = false;
        auto &center = fnd::NotificationCenter::defaultCenter();
        // Registered before the thread starts, so a quick answer cannot be missed, and limited to
        // this render object as the sender.
        const auto id = center.addHandler(name, &render, [&](const fnd::Notification &n) {
            received = n.userInfo();
            onMain = fnd::MainThread::isMainThread();
            done = true;
        });
        // The main thread is blocked in join() while the work runs, so start() must not wait for
        // it. The answer is delivered afterwards, while pumpUntil runs the main loop.
        std::thread([&] { render.start(); }).join();
        modeltest::pumpUntil([&] { return done; });
        center.removeObserverById(id);
        EXPECT_TRUE(onMain) << "posted on the main thread";
        return received;
    }
};

TEST_F(MindMapThumbnailTest, ANotebookPictureIsKeptUnderWhatItShowsAndUsedAgainUnchanged)
{
    twoNotes();
    const QSizeF size(400, 300);
    const QImage drawn = MindMapThumbnailRender::drawToImageWithSize(size, 0.3, {}, "T1");
    keep(drawn, "thumb-notebook");
    ASSERT_EQ(drawn.size(), QSize(400, 300));
    // The area is centred on the picture: 120 + 160 / 2 = 200 and 125 + 50 / 2 = 150, half of 400
    // by 300.
    EXPECT_GT(opaquePixels(drawn, QRect(120, 125, 160, 50)), 300) << "the newest note, centred";
    const QString name = pictureName(size, 0.3);
    EXPECT_EQ(keptPictures(), QStringList { name });
    // The hash has 32 characters and ".png" adds 4.
    EXPECT_EQ(name.size(), 36);

    // A stand-in picture under the same name comes back: nothing was drawn.
    QImage planted(400, 300, QImage::Format_ARGB32);
    planted.fill(kRed);
    ASSERT_TRUE(MindMapPictureFiles::write(planted, name));
    // A box of red as large as the picture means the planted file was returned whole.
    EXPECT_EQ(boxOf(MindMapThumbnailRender::drawToImageWithSize(size, 0.3, {}, "T1"), kRed).size(),
        QSize(400, 300));

    // From here on one thing changes per step, and the number of files rises by one each time. The
    // size and the notes stay the same, so a new file can only come from the thing changed.
    MindMapThumbnailRender::drawToImageWithSize(size, 0.15, {}, "T1");
    EXPECT_EQ(keptPictures().size(), 2) << "another zoom, another file";
    // The theme is not an argument of keyHash in pictureName, yet it has to change the name.
    InterfaceTheme::setCurrentTheme(QStringLiteral("Sepia"), this);
    MindMapThumbnailRender::drawToImageWithSize(size, 0.15, {}, "T1");
    EXPECT_EQ(keptPictures().size(), 3) << "another theme";
    tool()->getTopicFromId("T1")->setValue(QStringLiteral("privateforum"), 2);
    ASSERT_TRUE(tool()->savedb());
    MindMapThumbnailRender::drawToImageWithSize(size, 0.15, {}, "T1");
    EXPECT_EQ(keptPictures().size(), 4) << "another map style";
    for (const QString &file : keptPictures()) {
        SCOPED_TRACE(file.toStdString());
        // Decoding each file shows that a complete picture was written, not merely that the name
        // exists.
        QImageReader reader(QDir(MindMapPictureFiles::folder()).filePath(file));
        EXPECT_EQ(reader.read().size(), QSize(400, 300));
    }
}

TEST_F(MindMapThumbnailTest, ThePictureFolderIsPrivateAndNeitherTrustsNorFollowsWhatIsPlantedInIt)
{
    twoNotes();
    const QSizeF size(200, 150);
    const QString folder = MindMapPictureFiles::folder();
    struct stat st
    {
    };
    // SetUp removed the folder and nothing has been drawn yet, so asking for its path must already
    // have created it.
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700);
    const QString path = QDir(folder).filePath(pictureName(size, 0.3));

    {
        // The inner block closes the file, so its bytes are on disk before the picture is asked
        // for.
        QFile junk(path);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
    }
    EXPECT_GT(
        opaquePixels(MindMapThumbnailRender::drawToImageWithSize(size, 0.3, {}, "T1"), QRect(0, 0, 200, 150)),
        100)
        << "drawn again";
    EXPECT_EQ(QImageReader(path).read().size(), QSize(200, 150)) << "and replaced";

    const QString outside = QDir(QString::fromStdString(vltest::makeTempDir())).filePath("outside.png");
    // The foreign picture is readable and has the very size asked for, so neither a failed read
    // nor a wrong size could be the reason for turning it down.
    QImage foreign(200, 150, QImage::Format_ARGB32);
    foreign.fill(kRed);
    ASSERT_TRUE(foreign.save(outside));
    const QByteArray before = [&] {
        QFile f(outside);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The redrawn picture still holds this name, and QFile::link does not replace an existing
    // file.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(outside, path));
    const QImage drawn = MindMapThumbnailRender::drawToImageWithSize(size, 0.3, {}, "T1");
    EXPECT_TRUE(boxOf(drawn, kRed).isEmpty()) << "the link's target is not shown";
    EXPECT_FALSE(QFileInfo(path).isSymLink()) << "the link is replaced";
    QFile after(outside);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Comparing bytes, not just the path, catches a write that went through the link before the
    // link was replaced.
    EXPECT_EQ(after.readAll(), before) << "and not written through";
}

TEST_F(MindMapThumbnailTest, ANotePictureShowsTheNoteAloneAcrossTheWidthOrWithItsDirectChildrenFitted)
{
    const QColor childColour(30, 60, 220), grandColour(20, 170, 60);
    // The child and the grandchild get pictures in different colours, so finding a colour tells
    // which of them was drawn.
    auto pic = [&](const QColor &c) {
        return QVariantMap { { "paint", picture(c, QSize(100, 50)) }, { "size", QSizeF(100, 50) } };
    };
    auto main = note(
        "m", 1, { { "notetitle", "Main" }, { "highlight_text", "an excerpt" }, { "mindlinks", "c1|c2" } });
    auto c1 = note(
        "c1", 2, { { "notetitle", "One" }, { "highlight_pic", pic(childColour) }, { "mindlinks", "g" } });
    auto c2 = note("c2", 3, { { "notetitle", "Two" } });
    auto g = note("g", 4, { { "notetitle", "Grand" }, { "highlight_pic", pic(grandColour) } });
    ASSERT_TRUE(tool()->savedb());
    const QSizeF size(600, 450);

    // The arguments are the notes to choose from, the main note, the bare flag, the size, the
    // scale and the holder. With no notes to choose from, the links of m lead nowhere and it
    // stands alone.
    MindMapThumbnailRender alone({}, main, false, size, 1, nullptr);
    const QImage a = alone.drawToImage();
    keep(a, "thumb-note-alone");
    ASSERT_EQ(a.size(), QSize(600, 450));
    // The strip is 4 by 20, or 80 pixels, of which more than 20 must be drawn; the one at x = 596
    // ends on the last column, 599. Together they show the note fills the full width.
    EXPECT_GT(opaquePixels(a, QRect(0, 60, 4, 20)), 20) << "the boundary at the left edge";
    EXPECT_GT(opaquePixels(a, QRect(596, 60, 4, 20)), 20) << "and at the right edge";
    EXPECT_GT(opaquePixels(a, QRect(100, 0, 400, 4)), 300) << "the top edge at the top";

    // g is passed in as well, so leaving it out is the renderer's choice and not a lack of data.
    MindMapThumbnailRender family({ main, c1, c2, g }, main, false, size, 1, nullptr);
    const QImage f = family.drawToImage();
    keep(f, "thumb-note-children");
    EXPECT_FALSE(boxOf(f, childColour).isEmpty()) << "a direct child";
    EXPECT_TRUE(boxOf(f, grandColour).isEmpty()) << "no grandchild";

    // A bare main note is a placeholder: nothing of its own, only the lines to its children.
    const QImage b = MindMapThumbnailRender({}, main, true, size, 1, nullptr).drawToImage();
    EXPECT_EQ(opaquePixels(b, b.rect()), 0) << "no boundary, badge or texts";
    const QImage bareFamily
        = MindMapThumbnailRender({ main, c1, c2 }, main, true, size, 1, nullptr).drawToImage();
    keep(bareFamily, "thumb-note-bare");
    EXPECT_FALSE(boxOf(bareFamily, childColour).isEmpty()) << "its children show";
    // Same note and same strip as in the first picture, where the boundary was found; just the
    // argument differs.
    const QImage clear = MindMapThumbnailRender({}, main, false, size, 1, nullptr).drawToImage(true);
    EXPECT_EQ(opaquePixels(clear, QRect(0, 60, 4, 20)), 0) << "a clear background has no boundary";

    const QImage none = MindMapThumbnailRender({}, nullptr, false, size, 1, nullptr).drawToImage();
    EXPECT_TRUE(none.isNull()) << "no note asked for";
}

TEST_F(MindMapThumbnailTest, ABooksOwnNotesDrawAndTheAnswersArriveOnTheMainThread)
{
    insert(QStringLiteral("Book"), { { "md5", kBook } });
    // The null topicid takes this note out of the notebook, leaving it to the book itself; b stays
    // in the notebook.
    note("own", 1, { { "notetitle", "Own" }, { "topicid", QVariant() } });
    note("b", 2, { { "notetitle", "Notebook" } });
    topic("Empty");
    ASSERT_TRUE(tool()->savedb());

    // The book's md5 is given in place of a topic id as well, which asks for the book's own notes.
    EXPECT_FALSE(MindMapThumbnailRender::drawToImageWithSize(QSizeF(200, 100), 0.3, kBook, kBook).isNull());

    // The constructor takes the topic before the book, the reverse of drawToImageWithSize.
    MindMapThumbnailRender empty("Empty", {}, QSizeF(200, 100), 0.3);
    const QVariantMap nothing = runOnQueue(empty, MindMapThumbnailRender::kSaveMindMapThumbnail);
    // A notebook without notes still answers, with nothing but its id, so a waiting receiver hears
    // that there is no picture.
    EXPECT_EQ(nothing.keys(), QStringList { "topicid" });
    EXPECT_EQ(nothing.value("topicid"), "Empty");

    MindMapThumbnailRender book(kBook, kBook, QSizeF(200, 100), 0.3);
    const QVariantMap picture = runOnQueue(book, MindMapThumbnailRender::kSaveMindMapThumbnail);
    EXPECT_EQ(picture.value("image").value<QImage>().size(), QSize(200, 100));
    EXPECT_EQ(picture.value("outputSize").toSizeF(), QSizeF(200, 100));
    // Compared as float, since 0.3 has no exact binary form and may differ in its last digits
    // between float and double.
    EXPECT_FLOAT_EQ(picture.value("zoomScale").toFloat(), 0.3f);
    EXPECT_EQ(picture.value("bookmd5"), kBook);

    int holder = 0;
    const auto mainNote = tool()->getNoteFromId("b");
    // The holder is an opaque pointer handed back with the answer, so the address of any local
    // will do as long as it outlives the run.
    MindMapThumbnailRender noteRender({ mainNote }, mainNote, false, QSizeF(300, 200), 1, &holder);
    const QVariantMap noteAnswer = runOnQueue(noteRender, MindMapThumbnailRender::kSaveNoteImage);
    // Compares the pointers: the answer carries the very note object passed in, not a copy.
    EXPECT_EQ(noteAnswer.value("mainNote").value<std::shared_ptr<CvBookNote>>(), mainNote);
    EXPECT_EQ(noteAnswer.value("image").value<QImage>().size(), QSize(300, 200));
    EXPECT_EQ(noteAnswer.value("holder").value<void *>(), &holder);
}
