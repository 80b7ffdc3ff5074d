#pragma once
// One change of a context reported to the undo registrar while undo registration is on. Enough to
// revert it: an update carries the old value, an insert is undone by deleting the record, a delete
// by inserting the same record again (Context::insertObject keeps its id and values).
#include <QString>
#include <QVariant>

#include <memory>

namespace store {

class Record;

struct UndoChange
{
    enum class Kind { Insert, Delete, Update };
    Kind kind = Kind::Update;
    std::shared_ptr<Record> record;
    QString key; // Update only
    QVariant oldValue; // Update only: the value before the change (invalid for nil)
    QVariant newValue; // Update only
};

} // namespace store
