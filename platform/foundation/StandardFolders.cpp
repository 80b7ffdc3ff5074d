/*
 * Builds each folder path from QStandardPaths plus a fixed suffix and creates it on the way out.
 * The ordinary folders go through ensured(), which creates missing parents and returns the path
 * even on failure. temporaryFolder() goes through privateFolder() instead, which makes one level
 * and checks type, owner and mode.
 */
#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtDebug>
#include <sys/stat.h>
#include <unistd.h>

namespace fnd {

namespace {

QString ensured(const QString &path)
{
    if (!QDir().mkpath(path))
        qWarning("StandardFolders: cannot create %s", qPrintable(path));
    return path;
}

QString base(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

} // namespace

QString StandardFolders::dataFolder()
{
    return ensured(base(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tessaly.VelloranceMac"));
}

QString StandardFolders::cacheFolder()
{
    return ensured(base(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Vellorance"));
}

QString StandardFolders::documentsFolder()
{
    return ensured(base(QStandardPaths::DocumentsLocation) + QStringLiteral("/Vellorance"));
}

QString StandardFolders::configFolder()
{
    return ensured(base(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Vellorance"));
}

QString StandardFolders::temporaryFolder()
{
    // cacheFolder() runs first and creates the parent, which mkdir() below would not.
    return privateFolder(cacheFolder() + QStringLiteral("/tmp"));
}

QString StandardFolders::privateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no error yet; the lstat() check decides whether it is acceptable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("StandardFolders: cannot create %s", native.constData());
        return {};
    }
    // lstat: a symlink planted here must not redirect our private files.
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        qWarning("StandardFolders: %s is not a private folder of this user", native.constData());
        return {};
    }
    // The mask covers the setuid, setgid and sticky bits too, so 0755 and 01700 are both reset to
    // 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        qWarning("StandardFolders: cannot make %s private", native.constData());
        return {};
    }
    return path;
}

} // namespace fnd
