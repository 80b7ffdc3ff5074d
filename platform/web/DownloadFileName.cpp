/*
 * Turns suggested download names into usable ones through SafeFileName, and limits target folders
 * to the documents and temporary trees by comparing canonical paths.
 */
#include "platform/web/DownloadFileName.h"

#include "base/SafeFileName.h"
#include "platform/foundation/StandardFolders.h"

#include <QFileInfo>

namespace ui {

namespace {

bool isInside(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // A root that does not exist has an empty canonical path; without this exit the prefix below
    // would be "/" and match every absolute path.
    if (canonicalRoot.isEmpty())
        return false;
    // The added slash keeps siblings out: "/a/docs2" does not start with "/a/docs/".
    return path == canonicalRoot || path.startsWith(canonicalRoot + QLatin1Char('/'));
}

} // namespace

const QString &DownloadFileName::fallbackName()
{
    static const QString kName = QStringLiteral("download");
    return kName;
}

QString DownloadFileName::safeName(const QString &suggested)
{
    return SafeFileName::component(suggested, fallbackName());
}

QString DownloadFileName::uniqueName(const QString &folder, const QString &name)
{
    return SafeFileName::freeName(folder, name);
}

bool DownloadFileName::isAllowedFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    const QString path = info.canonicalFilePath();
    return isInside(path, fnd::StandardFolders::documentsFolder())
        || isInside(path, fnd::StandardFolders::temporaryFolder());
}

} // namespace ui
