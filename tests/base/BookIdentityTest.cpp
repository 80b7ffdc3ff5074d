/*
 * Checks the identity of a book file: 64 lower-case hex characters, an MD5 of the file's head
 * followed by an MD5 that takes in samples from its tail once the file is larger than 64 KiB.
 * Small helpers write reproducible files into fresh folders, and the tests compare the computed
 * identities with fixed values or with each other after single bytes have changed. Input that
 * can't be read or can't seek must give a null string, not the digest of no bytes. The sidecar
 * tests depend on order: the book and its sidecar get explicit modification times before the
 * look-up, because their relative age decides whether the stored text is used. The rest covers
 * comparing short and long forms and the plain MD5 helpers.
 */
#include "base/BookIdentity.h"
#include "base/MD5Additions.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deterministic content; the golden identities below were computed from the definition of the
// identity (not from this code) with Python's hashlib over the same bytes.
QByteArray content(qint64 n)
{
    QByteArray out(n, Qt::Uninitialized);
    // Each byte depends on its index alone, so a shorter content is a prefix of a longer one; that
    // is why files of 61440 and 65536 bytes can share a head digest. The byte is the top one of
    // the low 32 bits: index 0 gives 0x00 and index 1 gives 0x9E. Widening to 64 bits first keeps
    // the product from overflowing.
    for (qint64 i = 0; i < n; ++i)
        out[i] = char(quint32(quint64(i) * 2654435761u) >> 24);
    return out;
}

QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    // An expectation, because ASSERT_TRUE cannot be used in a function that returns a value. The
    // file is closed when `f` goes out of scope, so the bytes are on disk before the caller opens
    // the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QString tempDir()
{
    return QString::fromStdString(vltest::makeTempDir("ident"));
}

} // namespace

TEST(BookIdentity, MatchesIndependentComputationAtEveryBoundary)
{
    struct Case
    {
        qint64 size;
        const char *identity;
        const char *why;
    };
    // The sizes sit around two limits: 61440 is 15 chunks of 4096, and 65536 is 16. Below 65536
    // the whole file is hashed; from there on the head covers 61440 bytes, which is why 65536
    // repeats the identity of 61440. Up to 65536 both halves are equal, and from 65537 the second
    // half has its own value.
    const Case cases[] = {
        { 0, "d41d8cd98f00b204e9800998ecf8427ed41d8cd98f00b204e9800998ecf8427e",
            "empty file: MD5 of no bytes, twice" },
        { 1, "93b885adfe0da089cdf634904fd59f7193b885adfe0da089cdf634904fd59f71",
            "short last chunk is hashed" },
        { 61440, "dfbf0928c1aa64b14332820c4ce63539dfbf0928c1aa64b14332820c4ce63539", "exactly 15 chunks" },
        { 61441, "09f5d69439adf9223a7f3ec274f4187709f5d69439adf9223a7f3ec274f41877",
            "whole file below 64 KiB" },
        { 65535, "8732144f0f9c53c1b349d0dd1ca538858732144f0f9c53c1b349d0dd1ca53885",
            "last byte below limit counts" },
        { 65536, "dfbf0928c1aa64b14332820c4ce63539dfbf0928c1aa64b14332820c4ce63539",
            "16th chunk read, not hashed" },
        { 65537, "dfbf0928c1aa64b14332820c4ce63539af098d01b1670b96ac2817231ebbf72c",
            "first size with tail samples" },
        { 1000003, "dfbf0928c1aa64b14332820c4ce63539059c7c5a080a0ec6ced0afa2cec1c346",
            "odd size, middle sample" },
    };
    const QString dir = tempDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = writeFile(dir, QStringLiteral("f%1").arg(c.size), content(c.size));
        EXPECT_EQ(BookFileMD5(path), QLatin1String(c.identity));
        // The head digest on its own has to equal the first 32 characters of the identity.
        EXPECT_EQ(FileHeadMD5Hex(path, 4096, 65536), QLatin1String(c.identity).left(32));
    }
}

TEST(BookIdentity, HugeSparseFileUses64BitOffsets)
{
    // 5368709123 bytes, past the 4294967296 that 32 bits can count; an offset cut to 32 bits would
    // land near 1 GiB and read other bytes.
    const qint64 size = 5LL * 1024 * 1024 * 1024 + 3;
    const QString path = tempDir() + QStringLiteral("/huge.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Growing the file leaves a hole that reads as zeros, so the test needs neither the disk space
    // nor the time for 5 GiB.
    if (!f.resize(size))
        GTEST_SKIP() << "file system refuses a sparse 5 GiB file";
    f.seek(size - 1);
    f.write("\xAB", 1);
    // A mark 4096 bytes before the middle, at offset 2684350465, which is already beyond a signed
    // 32-bit value. Together with the mark in the last byte it makes the digest depend on reaching
    // the right places.
    f.seek(size / 2 - 4096);
    f.write("\xCD", 1);
    // Closed before hashing, so buffered bytes are in the file when it is opened again by path.
    f.close();
    EXPECT_EQ(
        BookFileMD5(path), QLatin1String("84c48b8da7e9b9d3c5667ad9819debd99722288f63048966cb542172a2eaaf21"));
    QFile::remove(path);
}

TEST(BookIdentity, BytesOutsideTheSamplesDoNotChangeIt)
{
    const QString dir = tempDir();
    QByteArray bytes = content(1000003);
    const QString base = BookFileMD5(writeFile(dir, "a", bytes));
    QByteArray ignored = bytes;
    // 61440 is the first byte after the hashed head and 65535 the last one of the chunk that is
    // read but not hashed. Flipping one bit guarantees a changed byte, so an equal identity means
    // neither counts.
    ignored[61440] = char(ignored[61440] ^ 1);
    ignored[65535] = char(ignored[65535] ^ 1);
    EXPECT_EQ(BookFileMD5(writeFile(dir, "b", ignored)), base);
    QByteArray headChanged = bytes;
    // The last byte of the hashed head: the first 32 characters must change and the last 32 must
    // not.
    headChanged[61439] = char(headChanged[61439] ^ 1);
    const QString h = BookFileMD5(writeFile(dir, "c", headChanged));
    EXPECT_NE(h.left(32), base.left(32));
    EXPECT_EQ(h.mid(32), base.mid(32));
    QByteArray tailChanged = bytes;
    // The last byte of the file belongs to the tail samples, so here only the second half changes.
    tailChanged[bytes.size() - 1] = char(tailChanged[bytes.size() - 1] ^ 1);
    const QString t = BookFileMD5(writeFile(dir, "d", tailChanged));
    EXPECT_EQ(t.left(32), base.left(32));
    EXPECT_NE(t.mid(32), base.mid(32));
}

TEST(BookIdentity, UnreadableFileHasNoIdentity)
{
    const QString dir = tempDir();
    struct Case
    {
        QString path;
        const char *why;
    };
    const Case cases[] = {
        { QString(), "null path" },
        { dir + "/missing.pdf", "no such file: must not become the MD5 of no bytes" },
        { dir, "a folder cannot be read as a book" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(BookFileMD5(c.path).isNull());
        EXPECT_TRUE(FileHeadMD5Hex(c.path, 0, 65536).isNull());
        if (!c.path.isNull()) {
            EXPECT_TRUE(BookMD5UsingSidecar(c.path, QDateTime::currentDateTime()).isNull());
        }
    }
    EXPECT_FALSE(QFile::exists(dir + "/missing.pdf.md5")) << "no sidecar for an unreadable book";
}

TEST(BookIdentity, PipeInTheDocumentsFolderHasNoIdentityAndDoesNotBlock)
{
    const QString fifo = tempDir() + "/book.pdf";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A blocking open of a pipe waits for a writer, and this one has none. Both calls therefore
    // run on threads of their own, where a wait with a time limit can notice that they are stuck.
    auto identity = std::async(std::launch::async, [&] { return BookFileMD5(fifo); });
    auto head = std::async(std::launch::async, [&] { return FileHeadMD5Hex(fifo, 0, 65536); });
    for (auto *answer : { &identity, &head }) {
        if (answer->wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            // Blocked in open(): a writer releases it so that the test can end.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            ADD_FAILURE() << "reading a pipe's identity blocked";
        }
        EXPECT_TRUE(answer->get().isNull());
    }
}

TEST(BookIdentity, SequentialDeviceHasNoIdentity)
{
    // A QProcess-like device cannot seek to its tail samples.
    class Pipe : public QBuffer
    {
    public:
        // The data itself is seekable, so the answer to this one question is what has to stop the
        // hashing. 70000 bytes is above 65536, where tail samples are needed.
        bool isSequential() const override { return true; }
    } pipe;
    pipe.setData(content(70000));
    pipe.open(QIODevice::ReadOnly);
    EXPECT_TRUE(BookFileMD5FromHandle(pipe).isNull());
}

TEST(BookIdentity, HandleHashesFromCurrentPosition)
{
    QBuffer buffer;
    buffer.setData(content(1000));
    buffer.open(QIODevice::ReadOnly);
    // Ten of the 1000 bytes are skipped, so the digest covers the remaining 990; the function does
    // not rewind the device.
    buffer.seek(10);
    EXPECT_EQ(FileHeadMD5HexFromHandle(buffer, 0, 65536), DataMD5Hex(content(1000).mid(10)));
}

TEST(BookIdentity, ComparisonRule)
{
    const QString longForm
        = QStringLiteral("dfbf0928c1aa64b14332820c4ce63539af098d01b1670b96ac2817231ebbf72c");
    QString lastDiffers = longForm;
    // Changes the final `c` to `d`, leaving the first 32 characters alike, to show that two long
    // forms are not compared by their heads only.
    lastDiffers[63] = QLatin1Char('d');
    struct Case
    {
        QString a, b;
        bool equal;
        const char *why;
    };
    const Case cases[] = {
        { longForm.left(32), longForm, true, "short form matches its long form" },
        { longForm, longForm.left(32), true, "symmetric" },
        { longForm, longForm, true, "same long form" },
        { longForm.left(31), longForm.left(31), false, "below 32 characters never matches" },
        { longForm, QString(), false, "null never matches" },
        { longForm, lastDiffers, false, "long forms must agree in full" },
        { longForm.left(32).toUpper(), longForm, false, "case-sensitive" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(isEqualToMd5(c.a, c.b), c.equal);
    }
}

TEST(BookIdentity, SidecarTrustRule)
{
    const QString dir = tempDir();
    const QString book = writeFile(dir, "book.pdf", content(70000));
    const QString sidecar = identitySidecarPath(book);
    EXPECT_EQ(sidecar, book + ".md5");
    const QString real = BookFileMD5(book);
    // The time is passed to the look-up, not read by it. Ten seconds ahead of the real clock, it
    // is still later than a sidecar the look-up writes during the test.
    const QDateTime now = QDateTime::currentDateTime().addSecs(10);

    auto writeSidecar = [&](const QByteArray &text, const QDateTime &mtime) {
        QFile f(sidecar);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.flush();
        // The time is set after the flush, since writing the text later would move the
        // modification time to the present again.
        f.setFileTime(mtime, QFileDevice::FileModificationTime);
    };
    auto readSidecar = [&] {
        QFile f(sidecar);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };
    QFile bookFile(book);
    // Opened for reading and writing because that keeps the contents, where write-only would
    // truncate them. The book is dated one hour back, so sidecars dated 60 s back are newer than
    // it and those dated 7200 s back are older.
    bookFile.open(QIODevice::ReadWrite);
    bookFile.setFileTime(now.addSecs(-3600), QFileDevice::FileModificationTime);
    bookFile.close();

    // No sidecar: computed and written, exactly 64 characters and no line end.
    EXPECT_EQ(BookMD5UsingSidecar(book, now), real);
    EXPECT_EQ(readSidecar(), real);

    // Well-formed but different from the real identity, so the returned value shows whether it
    // came from the sidecar or from hashing the book.
    const QByteArray planted(64, 'a');
    writeSidecar(planted, now.addSecs(-60));
    EXPECT_EQ(BookMD5UsingSidecar(book, now), QString::fromLatin1(planted)) << "newer sidecar is trusted";

    writeSidecar(real.left(32).toUtf8(), now.addSecs(-60));
    EXPECT_EQ(BookMD5UsingSidecar(book, now), real) << "32-character sidecar is replaced";
    EXPECT_EQ(readSidecar(), real);

    writeSidecar(planted, now.addSecs(-7200));
    EXPECT_EQ(BookMD5UsingSidecar(book, now), real) << "sidecar older than the book is replaced";

    removeIdentitySidecar(book);
    EXPECT_FALSE(QFile::exists(sidecar));
}

TEST(BookIdentity, SidecarTrustedOnlyAsLowerCaseHex)
{
    const QString dir = tempDir();
    const QString book = writeFile(dir, "book.pdf", content(70000));
    const QString real = BookFileMD5(book);
    const QDateTime now = QDateTime::currentDateTime().addSecs(10);
    QFile bookFile(book);
    bookFile.open(QIODevice::ReadWrite);
    // The book is again older than the sidecars written below, so age never rules them out and
    // only their text can.
    bookFile.setFileTime(now.addSecs(-3600), QFileDevice::FileModificationTime);
    bookFile.close();
    struct Case
    {
        QByteArray text;
        const char *why;
    };
    // All but the 65-byte entry are exactly 64 bytes long, for example 6 + 58 for the path and 32
    // two-byte characters for the last, so a check of length alone would let them through.
    const Case cases[] = {
        { QByteArray(64, 'A'), "upper-case hex is not what the identity writes" },
        { QByteArray("../../") + QByteArray(58, 'a'), "a path piece would name files outside caches" },
        { QByteArray(63, 'a') + '\n', "a line end makes 64 characters without being an identity" },
        { QByteArray(63, 'a') + 'g', "one non-hex character" },
        { QByteArray(64, 'a') + '\n', "65 bytes: longer than an identity" },
        { QString(QStringLiteral("\u00e9")).repeated(32).toUtf8(), "64 bytes of non-ASCII text" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString sidecar = identitySidecarPath(book);
        {
            QFile f(sidecar);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.text);
            f.flush();
            f.setFileTime(now.addSecs(-60), QFileDevice::FileModificationTime);
        }
        EXPECT_EQ(BookMD5UsingSidecar(book, now), real);
        QFile f(sidecar);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), real.toLatin1()) << "the untrusted sidecar is rewritten";
    }
}

TEST(MD5Additions, RawAndHexAndDescription)
{
    // The accented letter takes two bytes in UTF-8, so six bytes are hashed; a Latin-1 encoding
    // would hash five and give another digest.
    const QByteArray raw = stringMD5(QStringLiteral("héllo"));
    ASSERT_EQ(raw.size(), 16) << "raw digest, not hex";
    EXPECT_EQ(QString::fromLatin1(raw.toHex()), "be50e8478cf24ff3595bc7307fb91b50") << "UTF-8 encoded";
    EXPECT_EQ(DataMD5Hex(QStringLiteral("héllo").toUtf8()), "be50e8478cf24ff3595bc7307fb91b50");
    EXPECT_EQ(DataMD5Hex(QByteArray()), "d41d8cd98f00b204e9800998ecf8427e") << "null buffer is no bytes";
}
