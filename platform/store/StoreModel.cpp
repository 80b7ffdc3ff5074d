/*
 * Entities live in a vector that owns them and a hash of pointers for lookup by name; addEntity
 * fills both or, on refusal, neither. Transformable values pass through a replaceable pair of
 * functions, preset to CBOR.
 */
#include "platform/store/StoreModel.h"

#include <QCborValue>
#include <QDebug>

namespace store {

StoreModel::StoreModel(const QString &name)
    : m_name(name)
{
    m_encode = [](const QVariant &value) { return QCborValue::fromVariant(value).toCbor(); };
    m_decode = [](const QByteArray &bytes) {
        QCborParserError error;
        const QCborValue value = QCborValue::fromCbor(bytes, &error);
        if (error.error != QCborError::NoError)
            return QVariant();
        return value.toVariant();
    };
}

bool StoreModel::addEntity(EntityDescription entity)
{
    if (!EntityDescription::isValidName(entity.name()) || m_byName.contains(entity.name())) {
        qWarning("store: entity name refused: %s", qPrintable(entity.name()));
        return false;
    }
    if (entity.m_hasInvalidAttribute) {
        qWarning("store: entity %s has an invalid or duplicate attribute name", qPrintable(entity.name()));
        return false;
    }
    // Each entity gets its own heap block, so the pointers in the hash stay valid when the vector
    // grows. The name is read from the new object because the parameter has been moved from.
    auto owned = std::make_unique<EntityDescription>(std::move(entity));
    m_byName.insert(owned->name(), owned.get());
    m_entities.push_back(std::move(owned));
    return true;
}

EntityDescription *StoreModel::mutableEntity(const QString &name)
{
    return m_byName.value(name, nullptr);
}

const EntityDescription *StoreModel::entity(const QString &name) const
{
    return m_byName.value(name, nullptr);
}

// Walks the vector, not the hash, so entities come in the order they were added.
QList<const EntityDescription *> StoreModel::entities() const
{
    QList<const EntityDescription *> list;
    for (const auto &e : m_entities)
        list.append(e.get());
    return list;
}

// An empty function leaves the present one in place, so encoding and decoding always have
// something to call.
void StoreModel::setArchiver(Encoder encode, Decoder decode)
{
    if (encode)
        m_encode = std::move(encode);
    if (decode)
        m_decode = std::move(decode);
}

QByteArray StoreModel::encodeTransformable(const QVariant &value) const
{
    return m_encode(value);
}

QVariant StoreModel::decodeTransformable(const QByteArray &bytes) const
{
    return m_decode(bytes);
}

} // namespace store
