#include "model/NoteMediaStore.h"

#include "model/CvModelTool.h"
#include "model/NoteMediaFileName.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"

#include <QFileInfo>
#include <QSaveFile>

QByteArray NoteMediaStore::mediaData(const QString &md5)
{
    // Stands in for CvModelTool::getMediaFromHash until the media store lands in the facade.
    const auto context = CvModelTool::sharedInstance()->managedObjectContext();
    if (md5.isEmpty() || !context)
        return {};
    store::FetchRequest request(QStringLiteral("Media"), store::Predicate::format(QStringLiteral("md5 = %@"), md5));
    request.setFetchLimit(1);
    const auto found = context->fetchObjects(request);
    return found.isEmpty() ? QByteArray() : found.first()->value(QStringLiteral("data")).toByteArray();
}

bool NoteMediaStore::writeInto(const QString &folder, const QString &name, const QByteArray &data, Existing existing)
{
    if (folder.isEmpty() || !NoteMediaFileName::isMediaFileName(name) || data.isEmpty())
        return false;
    const QString path = folder + u'/' + name;
    if (existing == Existing::Keep && QFileInfo::exists(path))
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}
