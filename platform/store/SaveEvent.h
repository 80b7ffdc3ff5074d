#pragma once
// What one successful save wrote, handed to the context's did-save observers on the saving thread
// right after the commit. A plain value: it may be queued to another thread and passed to
// Context::mergeChangesFromContextDidSave there.
#include "platform/store/ObjectId.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QStringList>

namespace store {

struct SaveEvent
{
    QString storeIdentifier;
    QList<ObjectId> inserted; // permanent ids, as the save assigned them
    QList<ObjectId> updated;
    QList<ObjectId> deleted;
    QHash<ObjectId, QStringList> changedKeys; // for updated records: the attributes written

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

} // namespace store

Q_DECLARE_METATYPE(store::SaveEvent)
