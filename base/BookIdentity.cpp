#include "base/BookIdentity.h"

#include "base/MD5Additions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kHeadChunk = 4096;
constexpr qint64 kHeadLimit = 65536;
constexpr qint64 kSampleSize = 8192;
constexpr qint64 kTailThreshold = 65537; // smaller files have no tail samples
constexpr int kIdentityLength = 64;

// Reads exactly `size` bytes at `offset`, or fewer at end of file. Null on a failed seek or read.
QByteArray readSample(QIODevice &device, qint64 offset, qint64 size)
{
    if (!device.seek(offset))
        return {};
    QByteArray buffer(size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = device.read(buffer.data() + got, size - got);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        got += n;
    }
    buffer.truncate(got);
    if (buffer.isNull())
        buffer = QByteArray("");
    return buffer;
}

// Opens `path` for reading only when it is a regular file. A FIFO, socket or device is refused at
// once: opening a FIFO for reading blocks until a writer comes, which would hang a library scan.
// The open itself does not block (O_NONBLOCK) and the type is checked on the opened descriptor,
// so a file swapped for a pipe between a check and the open cannot slip through.
bool openRegularFile(const QString &path, QFile *file)
{
    if (path.isNull())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// An identity names cache files, covers and sync records, so a sidecar is trusted only when it
// holds what BookFileMD5 writes: exactly 64 lower-case hex characters. Anything else (a path
// piece, upper case, a line end, a planted name) is recomputed.
bool isIdentityText(const QByteArray &text)
{
    if (text.size() != kIdentityLength)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

QString FileHeadMD5HexFromHandle(QIODevice &device, int chunk, qint64 limit)
{
    if (chunk <= 0)
        chunk = kHeadChunk;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QByteArray buffer(chunk, Qt::Uninitialized);
    // A chunk is hashed only when the running total including it stays below the limit, so a
    // file of 65,536 bytes or more contributes exactly its first 61,440 bytes.
    qint64 last = device.read(buffer.data(), chunk);
    if (last < 0)
        return {};
    qint64 total = last;
    while (total < limit && last > 0) {
        md5.addData(QByteArrayView(buffer.constData(), last));
        last = device.read(buffer.data(), chunk);
        if (last < 0)
            return {};
        total += last;
    }
    return QString::fromLatin1(md5.result().toHex());
}

QString FileHeadMD5Hex(const QString &path, int chunk, qint64 limit)
{
    QFile file;
    if (!openRegularFile(path, &file))
        return {};
    return FileHeadMD5HexFromHandle(file, chunk, limit);
}

QString BookFileMD5FromHandle(QIODevice &device)
{
    if (device.isSequential())
        return {};
    const QString head = FileHeadMD5HexFromHandle(device, kHeadChunk, kHeadLimit);
    if (head.isNull())
        return {};
    const qint64 size = device.size();
    if (size < kTailThreshold)
        return head + head;
    const QByteArray last = readSample(device, size - kSampleSize, kSampleSize);
    const QByteArray middle = readSample(device, size / 2 - 4096, kSampleSize);
    if (last.isNull() || middle.isNull())
        return {};
    return head + DataMD5Hex(last + middle);
}

QString BookFileMD5(const QString &path)
{
    QFile file;
    if (!openRegularFile(path, &file))
        return {};
    return BookFileMD5FromHandle(file);
}

bool isEqualToMd5(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n < 32)
        return false;
    return QStringView(a).left(n) == QStringView(b).left(n);
}

QString identitySidecarPath(const QString &bookPath)
{
    return bookPath + QStringLiteral(".md5");
}

QString BookMD5UsingSidecar(const QString &bookPath, const QDateTime &now)
{
    const QString sidecarPath = identitySidecarPath(bookPath);
    const QFileInfo sidecar(sidecarPath);
    if (sidecar.exists()) {
        const QFileInfo book(bookPath);
        QDateTime bookDate = book.lastModified();
        if (bookDate > now)
            bookDate = book.birthTime(); // invalid where the file system keeps none: untrusted
        if (bookDate.isValid() && bookDate <= sidecar.lastModified()) {
            QFile file(sidecarPath);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray text = file.read(kIdentityLength + 1);
                if (isIdentityText(text))
                    return QString::fromLatin1(text);
            }
        }
    }
    const QString identity = BookFileMD5(bookPath);
    if (identity.isNull())
        return {};
    QSaveFile out(sidecarPath);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(identity.toUtf8());
        out.commit();
    }
    return identity;
}

void removeIdentitySidecar(const QString &bookPath)
{
    QFile::remove(identitySidecarPath(bookPath));
}
