// The media store's records: storing media once under their key and looking them up. Lookups
// follow the facade's convention: a failed fetch answers nothing.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvMedia.h"
#include "model/StoreQuery.h"

#include <QImage>

namespace {

// Both lookups below share this predicate; they differ only in asking for the record or for its
// id.
StoreQuery mediaQuery(std::shared_ptr<store::Context> context, const QString &key)
{
    return StoreQuery(std::move(context), entity::kMedia, QStringLiteral("md5 = %@"), { key });
}

} // namespace

// The first data stored under a key wins: when a record with that key exists, the call returns
// without touching it.
void CvModelTool::setMedia(const QByteArray &data, const QString &key)
{
    const auto context = managedObjectContext();
    if (key.isEmpty() || !context || hasMedia(key))
        return;
    const auto media = store::recordCast<CvMedia>(context->insertNewObject(entity::kMedia));
    if (!media)
        return;
    media->setMd5(key);
    media->setData(data);
    media->setThumbnail(MakeMediaThumbnail(data));
    media->saveCache();
}

std::shared_ptr<CvMedia> CvModelTool::getMediaObjectFromHash(const QString &key)
{
    // Only a null key is stopped here; an empty one still goes to the query.
    if (key.isNull())
        return nullptr;
    return store::recordCast<CvMedia>(mediaQuery(managedObjectContext(), key).first());
}

// Fetches at most one id. The null id returned for no match is what removeMedias tests before
// deleting.
store::ObjectId CvModelTool::getMediaObjectFromHashAsID(const QString &key)
{
    if (key.isNull())
        return {};
    const auto ids = mediaQuery(managedObjectContext(), key).limit(1).objectIds();
    return ids.isEmpty() ? store::ObjectId() : ids.first();
}

QByteArray CvModelTool::getMediaFromHash(const QString &key)
{
    const auto media = getMediaObjectFromHash(key);
    return media ? media->data() : QByteArray();
}

// A null image covers both cases: no data under the key, and data that Qt cannot decode.
QImage CvModelTool::getImageFromHash(const QString &key)
{
    QImage image;
    const QByteArray data = getMediaFromHash(key);
    if (!data.isEmpty())
        image.loadFromData(data);
    return image;
}
