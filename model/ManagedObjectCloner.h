#pragma once
// The record copier: a new record of the same entity in another context with every attribute of
// the source (nil included), matched by attribute name as the destination's model describes it.
// The model has no relationships, so an attribute copy is the whole record. Nothing is saved.
//
// Thread contract: the source record's thread, which must also own the destination context.
#include "platform/store/Context.h"

#include <QVariantMap>

class ManagedObjectCloner
{
public:
    // clone:inContext: - null for a null record or an entity the destination does not know.
    static store::RecordPtr clone(const store::RecordPtr &record, store::Context &context);
    // The same from a row fetched as a dictionary (absent keys read as nil).
    static store::RecordPtr cloneValues(
        const QString &entityName, const QVariantMap &values, store::Context &context);
};
