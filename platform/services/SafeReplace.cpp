/*
 * Builds the new item under a hidden name in the target's own folder, so the last step is a rename
 * within one folder and not a copy. replace() drives the helpers: copyPath() recurses and copies
 * each file through copyOne(), which asks the shared test fault first, and removePath() clears
 * what a failed attempt left. Helpers answer false on failure and leave partial results for
 * replace() to remove.
 */
#include "platform/services/SafeReplace.h"

#include "platform/services/FileTags.h"

#include "platform/foundation/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

std::function<bool(const QString &)> &copyFault()
{
    static std::function<bool(const QString &)> fault;
    return fault;
}

// The C call replaces an existing file in one step, where QFile::rename() refuses a target that
// exists.
bool renamePath(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool removePath(const QString &path)
{
    const QFileInfo info(path);
    // isDir() follows links, so without the second test a link to a folder would have that
    // folder's contents deleted; the link itself is removed below.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    // exists() is false for a dangling link, hence the extra test. Finding nothing to remove
    // counts as success.
    return !info.exists() && !info.isSymLink() ? true : QFile::remove(path);
}

bool copyOne(const QString &from, const QString &to)
{
    if (copyFault() && copyFault()(from))
        return false;
    return QFile::copy(from, to);
}

// Copies a file, or a folder with everything below it (symbolic links are not followed).
bool copyPath(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (info.isSymLink())
        return false;
    // The file manager's tags go with the copy (skipped where the file system has none).
    const QStringList tags = services::FileTags::tags(from);
    if (!info.isDir()) {
        if (!copyOne(from, to))
            return false;
        services::FileTags::setTags(to, tags);
        return true;
    }
    if (!QDir().mkdir(to))
        return false;
    services::FileTags::setTags(to, tags);
    const QDir dir(from);
    // Links inside the folder are skipped without failing, unlike a link passed as `from`. Hidden
    // entries must be asked for or dot files would be lost.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (!copyPath(entry.filePath(), to + QLatin1Char('/') + entry.fileName()))
            return false;
    }
    return true;
}

} // namespace

namespace services {

void SafeReplace::setCopyFaultForTesting(std::function<bool(const QString &path)> fails)
{
    copyFault() = std::move(fails);
}

bool SafeReplace::replace(const QString &source, const QString &target)
{
    const QFileInfo from(source);
    if (!from.exists() || source.isEmpty() || target.isEmpty())
        return false;
    const QString folder = QFileInfo(target).absolutePath();
    const QString id = fnd::Uuid::createString();
    const QString part = folder + QStringLiteral("/.vellorance-") + id + QStringLiteral(".part");
    if (!copyPath(source, part)) {
        removePath(part);
        return false;
    }
    const QFileInfo old(target);
    // A dangling link at the target still occupies the name, though exists() denies it.
    const bool exists = old.exists() || old.isSymLink();
    // A folder cannot be renamed over a file, nor a file over a folder, nor a folder over one with
    // contents; those cases need the old target moved aside first.
    if (!exists || (!from.isDir() && !old.isDir())) {
        if (renamePath(part, target))
            return true;
        removePath(part);
        return false;
    }
    const QString aside = folder + QStringLiteral("/.vellorance-") + id + QStringLiteral(".old");
    if (!renamePath(target, aside)) {
        removePath(part);
        return false;
    }
    if (!renamePath(part, target)) {
        renamePath(aside, target);
        removePath(part);
        return false;
    }
    removePath(aside);
    return true;
}

} // namespace services
