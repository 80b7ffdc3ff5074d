#pragma once
// One attribute of an entity: its name (also the column name) and its value type.
#include <QString>

namespace store {

enum class AttributeType {
    String, // QString; stored as TEXT
    Integer16, // qint64 in memory, range-checked to 16 bits on set; INTEGER
    Integer32, // qint64 in memory, range-checked to 32 bits on set; INTEGER
    Integer64, // qint64; INTEGER
    Double, // double; REAL
    Boolean, // bool; INTEGER 0 or 1 (nil stays nil: flags read nil as NO in the callers)
    Date, // QDateTime in UTC; INTEGER milliseconds since 1970-01-01T00:00:00Z
    Binary, // QByteArray; BLOB
    Transformable, // any archivable QVariant (lists, maps, images ...); BLOB written by the model's archiver
};

struct AttributeDescription
{
    QString name; // [A-Za-z_][A-Za-z0-9_]*; checked when the entity is added to a model
    AttributeType type = AttributeType::String;
    bool indexed = false; // keeps an SQLite index on the column (key attributes such as noteid)
};

// The name used in messages and in the stored schema table ("string", "integer64", ...).
QString attributeTypeName(AttributeType type);

} // namespace store
