// The media store's clean-up: media records that no note lists any more are deleted. Keys come
// from note lists that sync and imports write, so only well-formed keys (32 lower-case hex
// characters) are looked up.
#include "model/CvModelTool.h"

#include "base/MediaCacheFile.h"
#include "model/CorvaneSchema.h"
#include "model/EditCommit.h"
#include "model/StoreQuery.h"

#include <QtDebug>

namespace {

// Long removals save after every 51st deletion instead of once at the end.
constexpr int kSaveEvery = 50;

} // namespace

bool CvModelTool::hasMedia(const QString &key)
{
    return StoreQuery(managedObjectContext(), entity::kMedia, QStringLiteral("md5 = %@"), { key }).exists();
}

void CvModelTool::deleteMediaCounted(const store::RecordPtr &record, int &counter)
{
    const auto context = managedObjectContext();
    if (record && context)
        context->deleteObject(record);
    if (counter < kSaveEvery) {
        ++counter;
    } else {
        EditCommit::save(*this, EditCommit::Notice::ByCaller);
        counter = 0;
    }
}

void CvModelTool::removeMedias(const QStringList &keys)
{
    const auto context = managedObjectContext();
    int counter = 0;
    for (const QString &key : keys) {
        if (key.isEmpty())
            break; // an empty entry ends the list
        if (!MediaCacheFile::isMediaKey(key))
            continue;
        // A failed count must keep the record: -1 is not "no note uses it".
        if (StoreQuery(context, entity::kBookNote, QStringLiteral("(media_list contains %@)"), { key })
                .countOrFail()
            != 0)
            continue;
        if (const auto id = getMediaObjectFromHashAsID(key); !id.isNull())
            deleteMediaCounted(context->existingObject(id), counter);
    }
}

void CvModelTool::clearUnusedMedias()
{
    const auto context = managedObjectContext();
    if (!context)
        return;
    store::FetchRequest lists(entity::kBookNote);
    lists.setResultType(store::FetchRequest::ResultType::Dictionaries);
    lists.setPropertiesToFetch({ attr::kMediaList });
    store::StoreError error;
    const auto rows = context->fetchDictionaries(lists, &error);
    // A failed fetch yields no lists; taken as "no note uses any media" it would delete every
    // media record. Stop instead.
    if (error.code != store::StoreError::Code::None) {
        qWarning("Remove medias: note lists unreadable, nothing removed");
        return;
    }
    QStringList used;
    for (const auto &row : rows)
        used.append(row.value(attr::kMediaList).toString().split(QLatin1Char('-'), Qt::SkipEmptyParts));
    const auto ids
        = StoreQuery(context, entity::kMedia, QStringLiteral("not (md5 in %@)"), { used }).objectIds();
    qInfo("Remove medias: %d", int(ids.size()));
    // Resolve every id before the first periodic save: a save gives unsaved records permanent
    // ids, after which their temporary ids name nothing.
    QList<store::RecordPtr> records;
    for (const auto &id : ids)
        records.append(context->existingObject(id));
    int counter = 0;
    for (const auto &record : records)
        deleteMediaCounted(record, counter);
    EditCommit::save(*this, EditCommit::Notice::ByCaller);
}
