/*
 * Maps a decoded request path to a regular file under one canonical folder. The constructor fixes
 * the root, and resolve checks the path first as text, then as resolved on disk.
 */
#include "platform/services/HttpDocumentRoot.h"

#include <QFileInfo>

namespace services {

HttpDocumentRoot::HttpDocumentRoot(const QString &folder)
    : m_root(QFileInfo(folder).canonicalFilePath())
{
    // A missing folder or a plain file leaves the root empty, which makes resolve refuse.
    if (!QFileInfo(m_root).isDir())
        m_root.clear();
}

std::optional<QString> HttpDocumentRoot::resolve(const QString &decodedPath) const
{
    if (m_root.isEmpty() || !decodedPath.startsWith(u'/') || decodedPath.contains(u'\\')
        || decodedPath.contains(QChar(0)))
        return std::nullopt;
    QString joined = m_root;
    for (const QStringView part : QStringView(decodedPath).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"." || part == u"..")
            return std::nullopt;
        joined += u'/';
        joined += part;
    }
    const QFileInfo info(joined);
    const QString real = info.canonicalFilePath();
    // The added slash matters: with root /srv/www, the file /srv/www2/a shares the bare prefix but
    // lies outside.
    if (real.isEmpty() || !real.startsWith(m_root + u'/') || !QFileInfo(real).isFile())
        return std::nullopt;
    return real;
}

} // namespace services
