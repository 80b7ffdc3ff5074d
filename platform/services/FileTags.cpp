/*
 * Stores tags as one comma-joined extended attribute and splits it again on reading. Failures
 * surface only as false or an empty list.
 */
#include "platform/services/FileTags.h"

#include <QFile>

#include <sys/xattr.h>

namespace services {

namespace {
constexpr const char *kAttribute = "user.xdg.tags";
}

bool FileTags::setTags(const QString &path, const QStringList &tags)
{
    // The tags "a,b", " work " and "," are stored as "ab,work"; the last is empty after cleaning
    // and dropped.
    QStringList names;
    for (const QString &tag : tags) {
        // A comma would split one tag into two.
        const QString name = QString(tag).remove(QLatin1Char(',')).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    if (names.isEmpty())
        return true;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray value = names.join(QLatin1Char(',')).toUtf8();
    return ::setxattr(file.constData(), kAttribute, value.constData(), size_t(value.size()), 0) == 0;
}

QStringList FileTags::tags(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    // The first call only asks for the size. The value can change before the second: a shorter one
    // is truncated to the bytes read, a longer one fails and gives an empty list.
    const ssize_t size = ::getxattr(file.constData(), kAttribute, nullptr, 0);
    if (size <= 0)
        return {};
    QByteArray value(size, '\0');
    const ssize_t read = ::getxattr(file.constData(), kAttribute, value.data(), size_t(value.size()));
    if (read <= 0)
        return {};
    value.truncate(read);
    return QString::fromUtf8(value).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace services
