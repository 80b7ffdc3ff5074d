#pragma once
// A record of one entity as a context sees it (the managed object). Record classes of the model
// layer derive from it and add typed accessors over value()/setValue(); the entity's factory
// makes them (EntityDescription::setRecordClass<T>()).
//
// States: a record is made by Context::insertObject / insertNewObject (inserted, temporary id)
// or by a fetch (registered, permanent id). A fault has its id but no values yet; the first read
// loads them. Changes are tracked per attribute against the values last read from the store
// (committed values). After a save the record is clean again; after the context is reset or the
// record is deleted and saved, it no longer belongs to a context: reads answer the last values,
// writes are refused.
//
// Thread contract: a record is used only on the thread of its context. Pass ObjectIds or keys
// between threads, never records. Tests check the contract with RecordThreadGuard.
#include "platform/store/ObjectId.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace store {

class Context;
class EntityDescription;

class Record : public std::enable_shared_from_this<Record>
{
public:
    Record();
    virtual ~Record();
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    const EntityDescription *entity() const { return m_entity; }
    QString entityName() const;
    // Null once the record has left its context (reset, deleted and saved, context gone).
    Context *context() const { return m_context; }
    const ObjectId &objectId() const { return m_id; }

    bool isInserted() const { return m_inserted; } // inserted and not saved yet
    bool isDeleted() const { return m_deleted; } // deleted and not saved yet
    bool isUpdated() const; // registered, with a changed attribute
    bool hasChanges() const { return m_inserted || m_deleted || isUpdated(); }
    bool isFault() const { return !m_loaded; }

    // The value of an attribute: an invalid QVariant for nil and for a key the entity lacks.
    // Types per AttributeType (QString, qint64, double, bool, QDateTime, QByteArray, archive).
    QVariant value(const QString &key) const;
    QVariant value(int index) const;
    bool isNil(const QString &key) const { return !value(key).isValid(); }

    // Sets an attribute. The value is converted to the attribute's type (numbers from strings
    // and the like); a value that does not convert, an out-of-range integer, an unknown key or a
    // record without context is refused: answers false and changes nothing. An invalid or null
    // QVariant sets nil. Setting the current value again does nothing.
    bool setValue(const QString &key, const QVariant &value);
    bool setValue(int index, const QVariant &value);

    // Typed reads for record classes: nil reads as the empty value (empty string, 0, false,
    // invalid date, empty bytes).
    QString stringValue(const QString &key) const { return value(key).toString(); }
    qint64 intValue(const QString &key) const { return value(key).toLongLong(); }
    double doubleValue(const QString &key) const { return value(key).toDouble(); }
    bool boolValue(const QString &key) const { return value(key).toBool(); }
    QDateTime dateValue(const QString &key) const { return value(key).toDateTime(); }
    QByteArray dataValue(const QString &key) const { return value(key).toByteArray(); }
    QVariantList listValue(const QString &key) const { return value(key).toList(); }
    QVariantMap mapValue(const QString &key) const { return value(key).toMap(); }

    // The attributes whose value differs from the committed one, with their new values (nil as
    // an invalid QVariant). For an inserted record: every attribute that is not nil.
    QVariantMap changedValues() const;
    QStringList changedKeys() const;
    // The values last read from or written to the store (all attributes when keys is empty).
    QVariantMap committedValues(const QStringList &keys = {}) const;
    // Current values of the given keys (all when empty), nil values left out.
    QVariantMap dictionaryWithValues(const QStringList &keys = {}) const;

protected:
    // Hooks for record classes: after insertion into a context, after values are loaded from
    // the store. The defaults do nothing.
    virtual void awakeFromInsert() { }
    virtual void awakeFromFetch() { }

private:
    friend class Context;
    friend class RecordAccess;
    const EntityDescription *m_entity = nullptr;
    Context *m_context = nullptr;
    ObjectId m_id;
    std::vector<QVariant> m_values; // current values, attribute order
    // Last store values, attribute order. Empty while inserted (there are none) and while the
    // record is clean (they equal m_values): the copy is made by the first change, so fetched
    // and saved records carry one vector, not two.
    std::vector<QVariant> m_committed;
    qint64 m_version = 0; // store row version of the committed values
    bool m_loaded = false;
    bool m_inserted = false;
    bool m_deleted = false;
};

using RecordPtr = std::shared_ptr<Record>;

// Casts a fetched record to its record class; null when it is of another class.
template <class T> std::shared_ptr<T> recordCast(const RecordPtr &record)
{
    return std::dynamic_pointer_cast<T>(record);
}

} // namespace store
