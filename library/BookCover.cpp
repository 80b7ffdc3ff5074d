/*
 * Serves a book's stored thumbnail as an image in memory or as a file. getBookFile goes from
 * identity to file name to path, and reads the thumbnail only when no file is there yet. An
 * existing file is returned without being compared with the thumbnail.
 */
#include "library/BookCover.h"

#include "base/MediaCacheFile.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "platform/foundation/PngImage.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kPrefix = QStringLiteral("bookcover_");
const QString kSuffix = QStringLiteral(".png");

bool isIdentity(const QString &md5real)
{
    static const QRegularExpression kIdentity(QStringLiteral("^(?:[0-9a-fA-F]{32}|[0-9a-fA-F]{64})$"));
    return kIdentity.match(md5real).hasMatch();
}

} // namespace

QImage bookCover(const CvBook *book)
{
    if (!book)
        return {};
    const QByteArray bytes = fnd::PngImage::bytesOf(book->value(attr::kThumbnail));
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

QString BookCover::coverFileName(const QString &md5real)
{
    return isIdentity(md5real) ? kPrefix + md5real + kSuffix : QString();
}

bool BookCover::isCoverFileName(const QString &name)
{
    // The length passed to mid() leaves just the identity: a 46-character name gives 46 - 10 - 4 =
    // 32, while "bookcover_.png" gives an empty one, which fails.
    return name.startsWith(kPrefix) && name.endsWith(kSuffix)
        && isIdentity(name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
}

QByteArray BookCover::thumbnailPng(const CvBook &book)
{
    const QByteArray bytes = fnd::PngImage::bytesOf(book.value(attr::kThumbnail));
    // Stricter than bookCover(), which takes any format QImage can decode: these bytes go
    // unchanged into a .png file.
    return fnd::PngImage::hasPngSignature(bytes) ? bytes : QByteArray();
}

QString BookCover::getBookFile(const std::shared_ptr<CvBook> &book)
{
    if (!book)
        return {};
    const QString name = coverFileName(book->md5real());
    if (name.isEmpty())
        return {};
    const QString path = MediaCacheFile::folder() + QLatin1Char('/') + name;
    if (!QFile::exists(path)) {
        const QByteArray png = thumbnailPng(*book);
        if (!png.isEmpty()) {
            QSaveFile file(path);
            // Without commit(), QSaveFile discards its temporary file, so a short write leaves
            // nothing at the path.
            if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size())
                file.commit();
        }
    }
    return path;
}
