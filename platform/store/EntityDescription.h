#pragma once
// An entity described in code: its name, its attributes in a fixed order and the factory of its
// record class. One table per entity in the store; attribute order is the column order of new
// stores and the index order of Record::value(int).
#include "platform/store/AttributeDescription.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace store {

class Record;

class EntityDescription
{
public:
    using RecordFactory = std::function<std::shared_ptr<Record>()>;

    explicit EntityDescription(const QString &name);

    const QString &name() const { return m_name; }

    // Adds an attribute; answers its index. Duplicate or malformed names are refused with -1 (the
    // model reports them when the entity is added).
    int addAttribute(const QString &name, AttributeType type, bool indexed = false);

    const QList<AttributeDescription> &attributes() const { return m_attributes; }
    int attributeCount() const { return int(m_attributes.size()); }
    // -1 when the entity has no attribute of that name.
    int indexOf(const QString &key) const { return m_index.value(key, -1); }
    const AttributeDescription &attribute(int index) const { return m_attributes.at(index); }
    QStringList attributeNames() const;

    // The record class of this entity: the factory makes an empty record (a subclass of Record);
    // the context binds it. Without a factory, plain Record objects are made.
    void setRecordFactory(RecordFactory factory) { m_factory = std::move(factory); }
    template <class T> void setRecordClass()
    {
        m_factory = [] { return std::make_shared<T>(); };
    }
    std::shared_ptr<Record> makeRecord() const;

    // The SQL table of the entity (quoted when used); derived from the name.
    QString tableName() const { return QStringLiteral("e_") + m_name; }

    // Whether name is a valid entity or attribute name ([A-Za-z_][A-Za-z0-9_]*, at most 64).
    static bool isValidName(const QString &name);

private:
    QString m_name;
    QList<AttributeDescription> m_attributes;
    QHash<QString, int> m_index;
    RecordFactory m_factory;
    bool m_hasInvalidAttribute = false;
    friend class StoreModel;
};

} // namespace store
