/*
 * Turns content types into extensions and builds or checks media file names against one shared
 * extension list. Making and checking a name use the same key test and the same list, so a change
 * to either reaches both sides.
 */
#include "model/NoteMediaFileName.h"

#include "base/MediaCacheFile.h"

#include <QRegularExpression>

namespace {

// Pictures and sounds that notes carry. Minor types arrive lower case from the note formats; the
// list is matched exactly.
const QStringList &extensions()
{
    // Built on the first call and then only read, so threads can share it.
    static const QStringList kList = {
        QStringLiteral("png"),
        QStringLiteral("jpg"),
        QStringLiteral("gif"),
        QStringLiteral("bmp"),
        QStringLiteral("tiff"),
        QStringLiteral("webp"),
        QStringLiteral("mpeg"),
        QStringLiteral("mp3"),
        QStringLiteral("mp4"),
        QStringLiteral("m4a"),
        QStringLiteral("x-m4a"),
        QStringLiteral("aac"),
        QStringLiteral("wav"),
        QStringLiteral("x-wav"),
        QStringLiteral("amr"),
        QStringLiteral("ogg"),
        QStringLiteral("caf"),
        QStringLiteral("x-caf"),
    };
    return kList;
}

} // namespace

QString NoteMediaFileName::extensionForType(const QString &contentType)
{
    const qsizetype slash = contentType.indexOf(u'/');
    if (slash < 0)
        return {};
    // Everything after the first slash counts as the minor type, so "image/png; q=1" is not on the
    // list and gives "".
    QString minor = contentType.mid(slash + 1);
    // The list holds "jpg" but not "jpeg"; without this step JPEG pictures would get no extension.
    if (minor == QLatin1String("jpeg"))
        minor = QStringLiteral("jpg");
    return extensions().contains(minor) ? minor : QString();
}

QString NoteMediaFileName::fileName(const QString &prefix, const QString &key, const QString &extension)
{
    if (!MediaCacheFile::isMediaKey(key) || !extensions().contains(extension))
        return {};
    // The prefix is used as given; isMediaFileName accepts the result only for "hnote_" or
    // "hmedia_".
    return prefix + key + u'.' + extension;
}

bool NoteMediaFileName::isMediaFileName(const QString &name)
{
    // A media key holds no dot, so the first dot ends it.
    static const QRegularExpression kName(QStringLiteral("\\A(hnote|hmedia)_([^.]*)\\.([a-z0-9-]+)\\z"));
    // Unlike $, \z does not allow a line break after the extension.
    const auto m = kName.match(name);
    return m.hasMatch() && MediaCacheFile::isMediaKey(m.captured(2)) && extensions().contains(m.captured(3));
}
