// The media store: storing once by key, lookups, thumbnails, the cache file and the export picture
// file, and the clean-up that must never delete on an unreadable note list.
#include "QueryFixture.h"

#include "base/InterfaceTheme.h"
#include "base/MD5Additions.h"
#include "model/CvMedia.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <malloc.h>
#include <sqlite3.h>

namespace {

// The buffer writes straight into bytes, so the encoded picture is complete there once save
// returns.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(int width, int height, QColor colour = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Computes the checksum that PNG chunks carry, bit by bit from the low end. The term 0u - (crc &
// 1u) is all ones or zero, so the polynomial is mixed in only when the bit shifted out was 1.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would flip the
        // upper bits of crc as well.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of `width` x `height` grown to exactly `size` bytes by a private ancillary chunk before its
// end chunk, so decoders read the same picture at any size.
QByteArray pngOfSize(int width, int height, qsizetype size)
{
    QByteArray png = encoded(solid(width, height), "PNG");
    // A chunk costs 12 bytes besides its data: 4 for the length, 4 for the type and 4 for the
    // checksum. If the picture leaves no room for that, it is returned as it is, and its size then
    // differs from the one asked for.
    const qsizetype padding = size - png.size() - 12;
    if (padding < 0)
        return png;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(padding), chunk.data());
    // The checksum covers the type and the data but not the length, so these two are joined first.
    // The length field counts the data alone.
    const QByteArray body = QByteArray("vlPd") + QByteArray(padding, 'x');
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    chunk += crc;
    // The end chunk has no data and is therefore exactly 12 bytes long, so this position lies just
    // before it.
    png.insert(png.size() - 12, chunk);
    return png;
}

// Each test starts without a cache folder and with a new export folder, so the tests can count
// directory entries exactly. The theme is removed afterwards because the export names and pixels
// depend on it.
class MediaStore : public modeltest::QueryFixture
{
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        QDir(cacheFolder()).removeRecursively();
        m_export = QString::fromStdString(vltest::makeTempDir("export"));
    }
    void TearDown() override
    {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(InterfaceTheme::kThemeKey);
        QueryFixture::TearDown();
    }

    static QString cacheFolder() { return fnd::StandardFolders::cacheFolder() + "/MediaCacheFiles"; }
    static QString cacheFile(const QString &key) { return cacheFolder() + "/media_" + key + ".xcache"; }
    // A file that cannot be opened reads as a marker text, so a comparison tells a missing file
    // from an empty one.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Hidden entries are included so that leftover temporary files with a leading dot are counted
    // too.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    }
    void setTheme(const QString &name) { InterfaceTheme::setCurrentTheme(name, this); }
    qint64 mediaCount() { return main()->count(store::FetchRequest("Media")); }

    QString m_export;
};

} // namespace

TEST_F(MediaStore, ThumbnailSizes)
{
    // The zero bytes after the picture lift the JPEG above the size limit, so only its format can
    // be the reason for getting no thumbnail.
    const QByteArray jpeg = encoded(solid(1000, 1000), "JPEG") + QByteArray(200000, '\0');
    const QByteArray notPicture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200000, '\0');
    // The expected sizes follow from d = width x height / 150000, raised to 2 if smaller. 1000 x
    // 1000 gives 6.67 and sides of 150; 3000 x 500 gives 10 and 300 x 50; 400 x 450 gives only
    // 1.2, so 2 is used and the result is 200 x 225. An area of exactly 150000, as in 375 x 400,
    // gets no thumbnail.
    const struct
    {
        const char *why;
        QByteArray bytes;
        QSize size; // invalid: no thumbnail
    } kCases[] = {
        { "one byte short of the size limit", pngOfSize(400, 450, 102399), {} },
        { "at the size limit; d is at least 2", pngOfSize(400, 450, 102400), { 200, 225 } },
        { "area exactly at the limit is small", pngOfSize(375, 400, 102400), {} },
        { "area below the limit", pngOfSize(300, 400, 200000), {} },
        { "each side divided by the ratio", pngOfSize(1000, 1000, 102400), { 150, 150 } },
        { "wide", pngOfSize(3000, 500, 102400), { 300, 50 } },
        { "tall", pngOfSize(500, 3000, 102400), { 50, 300 } },
        { "a JPEG of any size", jpeg, {} },
        { "PNG signature but no picture", notPicture, {} },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Confirms that the inputs really are large, so a missing thumbnail cannot come from a
        // short buffer. The first case sits exactly on this floor, one byte below the limit of
        // 102400.
        ASSERT_GE(c.bytes.size(), 102399);
        const QByteArray thumbnail = MakeMediaThumbnail(c.bytes);
        if (!c.size.isValid()) {
            EXPECT_TRUE(thumbnail.isEmpty());
            continue;
        }
        ASSERT_TRUE(thumbnail.startsWith("\x89PNG"));
        EXPECT_EQ(QImage::fromData(thumbnail, "PNG").size(), c.size);
    }

    const QByteArray large = pngOfSize(1000, 1000, 102400);
    const QByteArray small = pngOfSize(300, 400, 102400);
    tool()->setMedia(large, DataMD5Hex(large));
    tool()->setMedia(small, DataMD5Hex(small));
    EXPECT_FALSE(tool()->getMediaObjectFromHash(DataMD5Hex(large))->thumbnail().isEmpty())
        << "stored with the record";
    // The small picture is a PNG at the size limit with an area of only 120000, so setMedia leaves
    // the field unset instead of storing an empty thumbnail.
    EXPECT_TRUE(tool()->getMediaObjectFromHash(DataMD5Hex(small))->isNil("thumbnail"));
}

TEST_F(MediaStore, StoredOnceFirstBytesAndCacheFileStay)
{
    const QString key = DataMD5Hex("first");
    tool()->setMedia("first", key);
    // The record from the line before is not saved yet, so the check for an existing key has to
    // see pending inserts as well as stored rows.
    tool()->setMedia("second", key);
    EXPECT_EQ(mediaCount(), 1) << "one record per key, also before a save";
    EXPECT_EQ(tool()->getMediaFromHash(key), "first");
    EXPECT_EQ(contents(cacheFile(key)), "first");
    // Saving first empties the list of pending changes; without that, hasChanges below would be
    // true whatever the third call did.
    ASSERT_TRUE(tool()->savedb());
    tool()->setMedia("third", key);
    EXPECT_FALSE(main()->hasChanges()) << "an existing key changes nothing";
    EXPECT_EQ(contents(cacheFile(key)), "first");

    // A cache file that is there (written by the image loader, or holding anything else) is kept.
    const auto media = tool()->getMediaObjectFromHash(key);
    ASSERT_TRUE(media);
    const QString other = DataMD5Hex("other");
    {
        // The inner block closes the file, and so writes it out, before setMedia looks for it.
        QFile file(cacheFile(other));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("loader's PNG");
    }
    tool()->setMedia("other", other);
    EXPECT_EQ(contents(cacheFile(other)), "loader's PNG");
    // The record now differs from its cache file. saveCache still answers the file's address but
    // leaves the first bytes in it, because the presence of the file decides and not its content.
    media->setData("changed");
    EXPECT_EQ(media->saveCache(), QUrl::fromLocalFile(cacheFile(key)));
    EXPECT_EQ(contents(cacheFile(key)), "first") << "never rewritten";
    EXPECT_EQ(entries(cacheFolder()).size(), 2) << "no temporary files left behind";
}

TEST_F(MediaStore, BadKeysNeverNameFiles)
{
    const char *kBad[] = {
        "../../../escape", // path
        "0123456789ABCDEF0123456789ABCDEF", // upper case
        "0123456789abcdef0123456789abcde", // 31 characters
        "0123456789abcdef0123456789abcdef0", // 33 characters
        "0123456789abcdef0123456789abcde/", // folder separator
        "0123456789abcdef0123456789abcdeg", // not hex
        "0123456789abcdef0123456789abcdef\n", // trailing line break
    };
    // A picture that decodes is used on purpose: under Sepia a tinted file could be made from it,
    // so an empty name can only come from the key.
    const QByteArray picture = encoded(solid(4, 4), "PNG");
    for (const char *bad : kBad) {
        SCOPED_TRACE(bad);
        const QString key = QString::fromLatin1(bad);
        tool()->setMedia(picture, key);
        EXPECT_EQ(tool()->getMediaFromHash(key), picture) << "the record is kept; only files are refused";
        EXPECT_TRUE(tool()->getMediaObjectFromHash(key)->saveCache().isEmpty());
        // Default copies the stored bytes and Sepia writes a tinted picture; both ways have to
        // refuse the key.
        for (const char *theme : { "Default", "Sepia" }) {
            setTheme(theme);
            EXPECT_TRUE(CvMedia::pngFileNameFromHash(key, m_export).isEmpty()) << theme;
        }
        EXPECT_FALSE(QFileInfo::exists(cacheFolder() + "/media_" + key + ".xcache"));
    }
    tool()->setMedia(picture, QString());
    // The seven bad keys each made one record, and the null key added none.
    EXPECT_EQ(mediaCount(), qint64(std::size(kBad))) << "an empty key stores nothing";
    EXPECT_TRUE(entries(cacheFolder()).isEmpty());
    EXPECT_TRUE(entries(m_export).isEmpty());
    // With the first key the path would contain media_../../../escape: the first step up undoes
    // the folder media_.., the second leaves MediaCacheFiles, and the file would land in the cache
    // folder itself. That is why this folder is searched too.
    EXPECT_TRUE(entries(fnd::StandardFolders::cacheFolder()).filter("escape").isEmpty());
}

TEST_F(MediaStore, ExportFileNamePerTheme)
{
    // White times the blend colour is the blend colour itself, so the expected pixel of a tinted
    // file can be read directly from the theme.
    const QByteArray white = encoded(solid(2, 2), "PNG");
    const QString key = DataMD5Hex(white);
    tool()->setMedia(white, key);
    const struct
    {
        const char *why;
        QString theme;
        QString name;
        QColor pixel; // invalid: the stored bytes unchanged
    } kCases[] = {
        { "white blend: plain name, bytes as stored", "Default", "media_" + key + ".png", {} },
        { "White is plain too", "White", "media_" + key + ".png", {} },
        { "unknown name falls back to the Default colours", "../gray", "media_" + key + ".png", {} },
        { "Sepia tints with its blend colour", "Sepia", "media_" + key + "_Sepia.png",
            QColor(255, 245, 230) },
        { "Gray", "Gray", "media_" + key + "_Gray.png", QColor(100, 100, 100) },
        { "Green", "Green", "media_" + key + "_Green.png", QColor(237, 255, 203) },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        setTheme(c.theme);
        ASSERT_EQ(CvMedia::pngFileNameFromHash(key, m_export), c.name);
        const QByteArray written = contents(m_export + "/" + c.name);
        if (!c.pixel.isValid()) {
            EXPECT_EQ(written, white);
            continue;
        }
        // The check allows a difference of 1 per channel, which leaves room for rounding in the
        // tint.
        const QColor got = QImage::fromData(written, "PNG").pixelColor(1, 1);
        EXPECT_NEAR(got.red(), c.pixel.red(), 1);
        EXPECT_NEAR(got.green(), c.pixel.green(), 1);
        EXPECT_NEAR(got.blue(), c.pixel.blue(), 1);
    }

    setTheme("Sepia");
    {
        // The tinted file from the loop is overwritten with a short text, so a second export that
        // wrote again would show.
        QFile file(m_export + "/media_" + key + "_Sepia.png");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("kept");
    }
    EXPECT_EQ(CvMedia::pngFileNameFromHash(key, m_export), "media_" + key + "_Sepia.png");
    EXPECT_EQ(contents(m_export + "/media_" + key + "_Sepia.png"), "kept")
        << "an existing file is not rewritten";

    const QString missing = DataMD5Hex("missing");
    const QString sound = DataMD5Hex("not a picture");
    tool()->setMedia("not a picture", sound);
    EXPECT_TRUE(CvMedia::pngFileNameFromHash(missing, m_export).isEmpty()) << "no media: no file, no name";
    EXPECT_TRUE(CvMedia::pngFileNameFromHash(sound, m_export).isEmpty())
        << "cannot tint what does not decode";
    setTheme("Default");
    EXPECT_EQ(CvMedia::pngFileNameFromHash(sound, m_export), "media_" + sound + ".png")
        << "plain copies any bytes";
    // The five are the plain file, which the first three cases share, the Sepia, Gray and Green
    // files, and the plain copy of the undecodable bytes. The refused exports left nothing behind.
    EXPECT_EQ(entries(m_export).size(), 5);
}

TEST_F(MediaStore, Lookups)
{
    const QByteArray jpeg = encoded(solid(3, 2, Qt::red), "JPEG");
    const QString key = DataMD5Hex(jpeg);
    const QString unknown = DataMD5Hex("unknown");
    tool()->setMedia(jpeg, key);
    tool()->setMedia("bytes", DataMD5Hex("bytes"));
    ASSERT_TRUE(tool()->savedb());

    const store::ObjectId id = tool()->getMediaObjectFromHashAsID(key);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(main()->existingObject(id), tool()->getMediaObjectFromHash(key));
    EXPECT_EQ(tool()->getImageFromHash(key).size(), QSize(3, 2)) << "any picture format decodes";
    EXPECT_TRUE(tool()->getImageFromHash(DataMD5Hex("bytes")).isNull()) << "bytes that are no picture";

    // Qt tells a null string from an empty one, so both are tried beside a well-formed key that
    // has no record. The bytes answered have to be null, not merely empty.
    for (const QString &none : { unknown, QString(), QString("") }) {
        SCOPED_TRACE(none.isNull() ? "null" : qPrintable(none));
        EXPECT_FALSE(tool()->getMediaObjectFromHash(none));
        EXPECT_TRUE(tool()->getMediaObjectFromHashAsID(none).isNull());
        EXPECT_TRUE(tool()->getMediaFromHash(none).isNull());
        EXPECT_TRUE(tool()->getImageFromHash(none).isNull());
    }
}

TEST_F(MediaStore, ClearUnusedMediasDeletesNothingWhenNoteListsCannotBeRead)
{
    note("user", "T1", { { "media_list", DataMD5Hex("used") + "-" } });
    tool()->setMedia("used", DataMD5Hex("used"));
    tool()->setMedia("unused", DataMD5Hex("unused"));
    // The table is renamed in the database file, so both records have to be in that file first;
    // media only pending in the context would not test the deletion of stored rows.
    ASSERT_TRUE(tool()->savedb());

    // A second connection renames the table of the notes, so reading their media lists fails while
    // the media table stays readable. If that failure counted as an empty list, both records would
    // look unused and be deleted.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(m_services->storePath().toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql = "ALTER TABLE \"e_BookNote\" RENAME TO \"e_BookNoteGone\"";
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    tool()->clearUnusedMedias();
    EXPECT_EQ(mediaCount(), 2) << "an unreadable note list is not an empty one";
}

namespace {
// A Qt message handler is a plain function pointer and cannot capture anything, so the collected
// lines live outside the test.
QStringList g_log;
void collectLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_log.append(text);
}
} // namespace

TEST_F(MediaStore, LongRemovalsSaveEvery51Deletions)
{
    QStringList keys;
    for (int i = 0; i < 120; ++i) {
        const QByteArray bytes = QByteArray::number(i);
        keys.append(DataMD5Hex(bytes));
        tool()->setMedia(bytes, keys.last());
    }
    ASSERT_TRUE(tool()->savedb());
    QList<int> deletedPerSave;
    const int token = main()->addDidSaveObserver(
        [&](const store::SaveEvent &event) { deletedPerSave.append(int(event.deleted.size())); });

    // Of the 60 deletions, the 51st triggers a save and 9 stay pending, which is why the context
    // still has changes until the caller saves.
    tool()->removeMedias(keys.mid(0, 60));
    EXPECT_EQ(deletedPerSave, QList<int> { 51 }) << "removeMedias leaves the rest to the caller's save";
    EXPECT_TRUE(main()->hasChanges());
    ASSERT_TRUE(tool()->savedb());

    deletedPerSave.clear();
    // 60 media are left from the first part, and these 60 with other contents bring the total to
    // 120. No note exists, so all of them are unused.
    for (int i = 0; i < 60; ++i)
        tool()->setMedia(QByteArray::number(1000 + i), DataMD5Hex(QByteArray::number(1000 + i)));
    ASSERT_TRUE(tool()->savedb());
    // The save just made reached the observer too, with no deletions, and that entry must not show
    // up in the list checked below.
    deletedPerSave.clear();
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectLog);
    tool()->clearUnusedMedias();
    qInstallMessageHandler(previous);
    // The observer holds a reference to the local list, so it has to be removed before the test
    // returns.
    main()->removeDidSaveObserver(token);
    EXPECT_EQ(g_log.value(0), "Remove medias: 120");
    EXPECT_EQ(deletedPerSave, (QList<int> { 51, 51, 18 })) << "after the 51st, the 102nd, and at the end";
    EXPECT_EQ(mediaCount(), 0);
}

// The main context lives for the whole run: media read one at a time and dropped must not stay in
// it. Measured with the allocator's own count of bytes in use (large blocks are mapped, so both
// the heap and the mapped blocks count).
TEST_F(MediaStore, ReadingManyMediaOneByOneKeepsMemoryFlat)
{
    constexpr int kCount = 200;
    constexpr qsizetype kSize = 1024 * 1024;
    QStringList keys;
    for (int i = 0; i < kCount; ++i) {
        // Four bytes are replaced by a four-digit number, so the size stays at exactly 1 MiB.
        QByteArray bytes(kSize, char(i));
        bytes.replace(0, 4, QByteArray::number(i).rightJustified(4, '0'));
        keys.append(DataMD5Hex(bytes));
        insert("Media", { { "md5", keys.last() }, { "data", bytes } });
        // Saving and resetting after every 20 records keeps at most about 20 MiB pending. The last
        // reset falls on i = 199, so no inserted record is still pending when the measuring
        // starts.
        if (i % 20 == 19) {
            ASSERT_TRUE(tool()->savedb());
            main()->reset();
        }
    }
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    EXPECT_EQ(tool()->getMediaFromHash(keys.first()).size(), kSize); // warms caches up
    const qint64 before = inUse();
    for (const QString &key : std::as_const(keys))
        ASSERT_EQ(tool()->getMediaFromHash(key).size(), kSize);
    const qint64 growth = inUse() - before;
    // If the context kept what it read, 200 reads of 1 MiB would add about 200 MiB, far above this
    // limit of 8 MiB.
    EXPECT_LT(growth, 8 * 1024 * 1024) << "grew by " << growth / 1024 << " KB";

    // Identity holds while a record is held.
    const auto held = tool()->getMediaObjectFromHash(keys.at(7));
    ASSERT_TRUE(held);
    // The loop also reads key 7 itself. Dropping media after reading must not replace a record
    // that someone still holds, so the same instance is expected afterwards.
    for (int i = 0; i < 10; ++i)
        tool()->getMediaFromHash(keys.at(i));
    EXPECT_EQ(tool()->getMediaObjectFromHash(keys.at(7)), held);
}
