#include "epub/EpubPackage.h"

#include "base/CallTrace.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex &contentsLock()
{
    static QMutex lock;
    return lock;
}

EpubPackage::Contents &contents()
{
    static EpubPackage::Contents hook;
    return hook;
}

} // namespace

void EpubPackage::setStandInContents(Contents hook)
{
    QMutexLocker lock(&contentsLock());
    contents() = std::move(hook);
}

EpubPackage *EpubPackageOpen(const char *folderUtf8)
{
    const QString folder = QString::fromUtf8(folderUtf8 ? folderUtf8 : "");
    CallTrace::record(QStringLiteral("EpubPackageOpen"), { { QStringLiteral("folder"), folder } });
    EpubPackage::Contents hook;
    {
        QMutexLocker lock(&contentsLock());
        hook = contents();
    }
    if (hook) {
        std::optional<EpubPackage> package = hook(folder);
        return package ? new EpubPackage(std::move(*package)) : nullptr;
    }
    if (!QFileInfo(folder + QStringLiteral("/META-INF/container.xml")).isFile())
        return nullptr;
    return new EpubPackage();
}

void EpubPackageClose(EpubPackage *package)
{
    delete package;
}

QByteArray EpubPackageTitle(const EpubPackage *package)
{
    return package ? package->title : QByteArray();
}

QByteArray EpubPackageAuthor(const EpubPackage *package)
{
    return package ? package->author : QByteArray();
}

QString EpubPackageCoverPath(const EpubPackage *package)
{
    return package ? package->coverPath : QString();
}

QString EpubPackagePagePath(const EpubPackage *package, int position)
{
    if (!package || position < 0 || position >= package->pagePaths.size())
        return {};
    return package->pagePaths.at(position);
}
