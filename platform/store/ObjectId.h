#pragma once
// The identity of one record: entity, primary key and the identifier of the store that holds it.
// A value that crosses threads freely (unlike records). Inserted records carry a temporary id
// (negative key, no store) until their first successful save gives them a permanent one.
#include <QHashFunctions>
#include <QMetaType>
#include <QString>

namespace store {

class ObjectId
{
public:
    ObjectId() = default;
    ObjectId(const QString &entityName, qint64 primaryKey, const QString &storeIdentifier);

    bool isNull() const { return m_entityName.isEmpty(); }
    bool isTemporary() const { return m_primaryKey < 0; }
    const QString &entityName() const { return m_entityName; }
    qint64 primaryKey() const { return m_primaryKey; }
    const QString &storeIdentifier() const { return m_storeIdentifier; }

    // "x-vl-store://<store identifier>/<entity>/p<key>"; fromUri() answers a null id for any text
    // that is not exactly of that form (so a URI from outside can never name an entity or key
    // that was not written in it).
    QString toUri() const;
    static ObjectId fromUri(const QString &uri);

    bool operator==(const ObjectId &o) const
    {
        return m_primaryKey == o.m_primaryKey && m_entityName == o.m_entityName
            && m_storeIdentifier == o.m_storeIdentifier;
    }
    bool operator!=(const ObjectId &o) const { return !(*this == o); }

    // A fresh temporary id for a record inserted into a context (process-wide unique).
    static ObjectId makeTemporary(const QString &entityName);

private:
    QString m_entityName;
    qint64 m_primaryKey = 0;
    QString m_storeIdentifier;
};

// Keys alone: they differ within an entity and temporary keys are unique in the process, so the
// few records of different entities sharing a key only meet in one bucket. Hashing the entity
// name as well costs more than those collisions.
inline size_t qHash(const ObjectId &id, size_t seed = 0)
{
    return ::qHash(id.primaryKey(), seed);
}

} // namespace store

Q_DECLARE_TYPEINFO(store::ObjectId, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(store::ObjectId)
