#pragma once
// The object model of a store: a named set of entities plus the archiver of transformable values.
// Built once at start (the record schema adds its entities), then shared read-only by every
// coordinator and context on every thread: it must not change after the first store is opened.
#include "platform/store/EntityDescription.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace store {

class StoreModel
{
public:
    // Archiver of transformable attributes. The default writes CBOR through QCborValue (lists,
    // maps, strings, numbers, dates, bytes); the model layer installs the foundation's archive
    // codec when it needs more types. decode answers an invalid QVariant for bytes it cannot read
    // (the attribute then reads nil; nothing is lost until the record is written again).
    using Encoder = std::function<QByteArray(const QVariant &)>;
    using Decoder = std::function<QVariant(const QByteArray &)>;

    explicit StoreModel(const QString &name);

    const QString &name() const { return m_name; }

    // Adds an entity; answers false (and logs) for a duplicate name or one with invalid
    // attribute names. The entity keeps its address for the life of the model.
    bool addEntity(EntityDescription entity);
    // Convenience while building: the entity added under that name, or null.
    EntityDescription *mutableEntity(const QString &name);

    const EntityDescription *entity(const QString &name) const;
    QList<const EntityDescription *> entities() const;

    void setArchiver(Encoder encode, Decoder decode);
    QByteArray encodeTransformable(const QVariant &value) const;
    QVariant decodeTransformable(const QByteArray &bytes) const;

private:
    QString m_name;
    std::vector<std::unique_ptr<EntityDescription>> m_entities;
    QHash<QString, EntityDescription *> m_byName;
    Encoder m_encode;
    Decoder m_decode;
};

} // namespace store
