// Media pictures at display size and their file cache.
#include "MediaTestSupport.h"

#include "base/MD5Additions.h"
#include "base/MediaCacheFile.h"
#include "base/media/MediaImages.h"
#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

class MediaImagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cache files outlive a test, so a leftover one would hide the store read that the next
        // test counts.
        QDir(MediaCacheFile::folder()).removeRecursively();
        m_png = pngOf(twoBands(40, 20, Qt::red, Qt::blue));
        // The key is the MD5 of the PNG bytes themselves; the fake store and the cache file name
        // both go by it.
        m_md5 = DataMD5Hex(m_png);
        m_src.media.insert(m_md5, m_png);
    }
    QString cacheFile() const { return MediaCacheFile::path(m_md5); }

    // GoogleTest builds a new fixture for each test, so the read counters start at 0 every time.
    FakeSources m_src;
    QByteArray m_png;
    QString m_md5;
};

TEST_F(MediaImagesTest, FirstLoadWritesTheCacheAndTheSecondDoesNotReadTheStore)
{
    const QImage first = LoadMediaImage(m_md5, 20, 10);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(20, 10));
    EXPECT_EQ(m_src.mediaReads, 1);
    QImage cached;
    ASSERT_TRUE(cached.load(cacheFile(), "PNG"));
    EXPECT_EQ(cached.size(), QSize(40, 20)) << "the cache keeps the picture at its own size";

    // The second size is twice the original. The picture is scaled up from the cached 40 x 20 one,
    // so the read count stays at 1. At 80 x 40 the bands meet at row 20, which puts row 5 in the
    // red and row 35 in the blue.
    const QImage second = LoadMediaImage(m_md5, 80, 40);
    EXPECT_EQ(m_src.mediaReads, 1);
    EXPECT_EQ(second.size(), QSize(80, 40));
    EXPECT_EQ(second.pixelColor(40, 5).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(second.pixelColor(40, 35).rgb(), QColor(Qt::blue).rgb());
}

// The decoded pictures kept in memory stand for their cache file only while it stays as it was.
TEST_F(MediaImagesTest, ACacheFileReplacedOrRemovedIsReadAgain)
{
    ASSERT_EQ(LoadMediaImage(m_md5, 40, 20).pixelColor(20, 5).rgb(), QColor(Qt::red).rgb());
    ASSERT_EQ(LoadMediaImage(m_md5, 40, 20).pixelColor(20, 5).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(m_src.mediaReads, 1);

    // The file is replaced under the same key, although its bytes no longer match that MD5. Green
    // can come only from the file, since the store still holds red, so green with an unchanged
    // read count shows that the picture in memory was dropped.
    ASSERT_TRUE(WriteImagePNG(twoBands(40, 20, Qt::green, Qt::blue), cacheFile()));
    EXPECT_EQ(LoadMediaImage(m_md5, 40, 20).pixelColor(20, 5).rgb(), QColor(Qt::green).rgb())
        << "a replaced file is read again";
    EXPECT_EQ(m_src.mediaReads, 1);

    ASSERT_TRUE(QFile::remove(cacheFile()));
    EXPECT_EQ(LoadMediaImage(m_md5, 40, 20).pixelColor(20, 5).rgb(), QColor(Qt::red).rgb())
        << "a removed file is made again from the store";
    EXPECT_EQ(m_src.mediaReads, 2);
    EXPECT_TRUE(QFileInfo::exists(cacheFile()));
}

TEST_F(MediaImagesTest, SkipFlagAlwaysReadsTheStoreAndWritesNoCache)
{
    // Both calls pass the skip flag, so each one costs a store read: two calls, two reads.
    ASSERT_FALSE(LoadMediaImageEx(m_md5, true, 10, 10).isNull());
    ASSERT_FALSE(LoadMediaImageEx(m_md5, true, 10, 10).isNull());
    EXPECT_EQ(m_src.mediaReads, 2);
    EXPECT_FALSE(QFileInfo::exists(cacheFile()));
}

TEST_F(MediaImagesTest, CorruptCacheFileIsIgnoredAndRewritten)
{
    // Three ways to be broken: empty, no PNG at all, and a real PNG cut short. The signature and
    // header chunk of a PNG take 33 bytes, so 30 bytes begin correctly but end inside the header.
    const QList<QByteArray> corrupt = { QByteArray(), QByteArray("not a png"), m_png.left(30) };
    for (const QByteArray &bytes : corrupt) {
        SCOPED_TRACE(bytes.size());
        QFile f(cacheFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The count is taken anew in each round, because every bad file costs one more store read
        // and the loop shares one counter.
        const int reads = m_src.mediaReads;
        EXPECT_EQ(LoadMediaImage(m_md5, 40, 20).size(), QSize(40, 20));
        EXPECT_EQ(m_src.mediaReads, reads + 1);
        QImage rewritten;
        EXPECT_TRUE(rewritten.load(cacheFile(), "PNG"));
    }
}

TEST_F(MediaImagesTest, SizesRoundAndMissingOrBadPicturesGiveNull)
{
    // This data begins with the true PNG signature, so a check of the first bytes alone would let
    // it through; the decoding itself has to fail.
    m_src.media.insert(QString(32, u'a'), "\x89PNG\r\n\x1a\n then garbage");
    struct Case
    {
        QString md5;
        double w, h;
        QSize size;
        const char *why;
    };
    // Sizes round by cutting size + 0.5: 10.4 gives 10.9 and so 10, 10.5 gives 11.0 and so 11, 0.4
    // gives 0.9 and so 0. An invalid QSize() marks the rows that expect a null image.
    const Case cases[] = {
        { m_md5, 10.4, 10.5, QSize(10, 11), "integer part of size + 0.5" },
        { m_md5, 0.4, 10, QSize(), "a size that rounds to zero makes no bitmap" },
        { QString(32, u'b'), 10, 10, QSize(), "no media record" },
        { QString(32, u'a'), 10, 10, QSize(), "data that is not a PNG" },
        { QString(), 10, 10, QSize(), "no key" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QImage image = LoadMediaImage(c.md5, c.w, c.h);
        EXPECT_EQ(image.isNull(), !c.size.isValid());
        if (c.size.isValid()) {
            EXPECT_EQ(image.size(), c.size);
        }
    }
}

TEST_F(MediaImagesTest, StrangeKeyLoadsFromTheStoreButNamesNoCacheFile)
{
    // Joined to the cache folder, this key would point one level up. The picture still loads, but
    // no file may appear either in the cache folder or at the place the key points to.
    const QString odd = QStringLiteral("../escape");
    m_src.media.insert(odd, m_png);
    EXPECT_FALSE(LoadMediaImage(odd, 4, 4).isNull());
    EXPECT_TRUE(QDir(MediaCacheFile::folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(fnd::StandardFolders::cacheFolder() + QStringLiteral("/escape.xcache")));
}

TEST_F(MediaImagesTest, WriteImagePngReportsAFolderThatCannotBeWritten)
{
    // The parent folder does not exist and the writer does not create it, so the call must answer
    // false and leave nothing behind.
    const QString path = MediaCacheFile::folder() + QStringLiteral("/missing-folder/x.png");
    EXPECT_FALSE(WriteImagePNG(twoBands(2, 2, Qt::red, Qt::red), path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
