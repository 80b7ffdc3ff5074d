/*
 * Copies a record by inserting a blank one in the destination context and filling it attribute by
 * attribute; the two entry points differ only in where the values come from.
 */
#include "model/ManagedObjectCloner.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/StoreCoordinator.h"

store::RecordPtr ManagedObjectCloner::clone(const store::RecordPtr &record, store::Context &context)
{
    if (!record)
        return nullptr;
    auto copy = context.insertNewObject(record->entityName());
    if (!copy)
        return nullptr;
    for (const QString &key : copy->entity()->attributeNames())
        copy->setValue(key, record->value(key));
    return copy;
}

store::RecordPtr ManagedObjectCloner::cloneValues(
    const QString &entityName, const QVariantMap &values, store::Context &context)
{
    auto copy = context.insertNewObject(entityName);
    if (!copy)
        return nullptr;
    // The new record's entity drives the loop, so extra keys in the row are ignored.
    for (const QString &key : copy->entity()->attributeNames())
        copy->setValue(key, values.value(key));
    return copy;
}
