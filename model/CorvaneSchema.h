#pragma once
// The record schema: the entities of the main model `Corvane` (the main store, notebook packages
// and backups) and of the model `CloudCache` (the iCloud engine's record cache, its own file).
//
// Records point at each other by string keys only (noteid, topicid, book md5, media md5, tagid);
// there are no relationships. Entities no live code uses (BookMark, BookComment, User) stay so
// that existing stores keep opening. Adding an attribute is safe (older stores gain the column,
// reading nil); removing one or changing its type is not.
//
// Transformable attributes are archived with fnd::ArchiveCodec; bytes it cannot read (a blob
// written by something else) read as nil instead of failing the fetch.
//
// Thread contract: the models are built once, on first use (thread-safe), and are read-only.
#include "platform/store/StoreModel.h"

#include <memory>

class CorvaneSchema
{
public:
    static const QString kModelName; // "Corvane"
    static const QString kCloudModelName; // "CloudCache"
    static const QString kStoreFileName; // "Vellorances.sqlite"
    static const QString kCloudStoreFileName; // "VLCloudCache.sqlite"

    static std::shared_ptr<const store::StoreModel> mainModel();
    static std::shared_ptr<const store::StoreModel> cloudCacheModel();
};
