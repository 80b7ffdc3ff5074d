/*
 * Exports the notebook to a temporary package file, imports that file and deletes it, in that
 * order within one call. An empty temporary folder or topic id ends it before anything is written.
 */
#include "library/NotebookPackageCopy.h"

#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/StandardFolders.h"

#include <QFile>
#include <QUuid>

std::shared_ptr<CvTopic> copyNotebookThroughPackage(const QString &topicid, const QString &newTitle)
{
    const QString folder = fnd::StandardFolders::temporaryFolder();
    if (folder.isEmpty() || topicid.isEmpty())
        return nullptr;
    const AppStoreServices *services = AppStoreServices::current();
    // A synced notebook's id is outside input: only a new id of our own names the file.
    const QString unique
        = services ? services->GetUUID() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString path = folder + QLatin1Char('/') + unique + QStringLiteral(".vellorances");
    CvModelTool *tool = CvModelTool::sharedInstance();
    const bool written = tool->exportNotebookCloned(topicid, path, newTitle);
    std::shared_ptr<CvTopic> copy = written ? tool->importNotebookFromStorePath(path) : nullptr;
    // Runs after a failed export or import too, so a partly written package does not stay behind.
    QFile::remove(path);
    return copy;
}
