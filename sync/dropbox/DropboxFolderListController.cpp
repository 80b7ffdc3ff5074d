#include "sync/dropbox/DropboxFolderListController.h"

#include "base/CallTrace.h"

const QString DropboxFolderListController::kRootPath = QStringLiteral("/");

DropboxFolderListController::DropboxFolderListController(const QString &path)
    : m_path(path)
{
    const QString name = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    setTitle(name.isEmpty() ? QStringLiteral("Dropbox") : name);
    CallTrace::record(QStringLiteral("DropboxFolderListController::initWithFilesystem:root:"),
        { { QStringLiteral("path"), path } });
}
