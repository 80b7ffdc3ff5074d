#include "platform/web/CorvanePath.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>

namespace ui {

QString CorvanePath::decodedSegments(const QString &encodedPath)
{
    if (!encodedPath.startsWith(QLatin1Char('/')) || encodedPath.contains(QLatin1Char('\\')))
        return {};
    const QStringList rawSegments = encodedPath.mid(1).split(QLatin1Char('/'));
    QStringList segments;
    for (const QString &raw : rawSegments) {
        const QString lower = raw.toLower();
        if (lower.contains(QLatin1String("%2f")) || lower.contains(QLatin1String("%5c"))
            || lower.contains(QLatin1String("%00")))
            return {};
        // Qt's decoder reads a "%" without two hex digits leniently ("..%rf" gives "../"), so
        // such a segment is refused before it is decoded.
        static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
        if (raw.contains(badEscape))
            return {};
        const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
        // A second layer of encoding is never ours: refuse rather than guess what a later
        // decoder would make of it.
        static const QRegularExpression stillEncoded(QStringLiteral("%[0-9A-Fa-f]{2}"));
        if (decoded != raw && decoded.contains(stillEncoded))
            return {};
        if (decoded == QLatin1String("..") || decoded == QLatin1String(".") || decoded.contains(QChar(0))
            || decoded.contains(QLatin1Char('\\')) || decoded.contains(QLatin1Char('/')))
            return {};
        if (decoded.isEmpty())
            continue; // "//" collapses, as the file system would
        segments.append(decoded);
    }
    if (segments.isEmpty())
        return {};
    return segments.join(QLatin1Char('/'));
}

QString CorvanePath::resolve(const QString &root, const QString &encodedPath)
{
    return resolveDecoded(root, decodedSegments(encodedPath));
}

QString CorvanePath::resolveDecoded(const QString &root, const QString &relative)
{
    if (relative.isEmpty() || root.isEmpty())
        return {};
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realRoot.isEmpty())
        return {};
    const QFileInfo target(QDir(realRoot).filePath(relative));
    const QString real = target.canonicalFilePath(); // empty when missing
    if (real.isEmpty() || !target.isFile())
        return {};
    const QString prefix = realRoot.endsWith(QLatin1Char('/')) ? realRoot : realRoot + QLatin1Char('/');
    if (!real.startsWith(prefix))
        return {}; // a symlink pointing out of the root
    return real;
}

QByteArray CorvanePath::mimeTypeForName(const QString &fileName)
{
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QByteArrayLiteral("application/octet-stream");
    // Pages and scripts declare UTF-8 so a missing meta tag does not change how they read.
    const QByteArray name = type.name().toLatin1();
    if (name == "text/html" || name == "text/css" || name == "application/javascript"
        || name == "text/javascript" || name == "application/xhtml+xml" || name == "image/svg+xml")
        return name + "; charset=utf-8";
    return name;
}

} // namespace ui
