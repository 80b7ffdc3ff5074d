/*
 * Maps an attribute type to its lower-case name through a switch with no default, so a compiler
 * can warn when a new enumerator is left without one.
 */
#include "platform/store/AttributeDescription.h"

namespace store {

QString attributeTypeName(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return QStringLiteral("string");
    case AttributeType::Integer16:
        return QStringLiteral("integer16");
    case AttributeType::Integer32:
        return QStringLiteral("integer32");
    case AttributeType::Integer64:
        return QStringLiteral("integer64");
    case AttributeType::Double:
        return QStringLiteral("double");
    case AttributeType::Boolean:
        return QStringLiteral("boolean");
    case AttributeType::Date:
        return QStringLiteral("date");
    case AttributeType::Binary:
        return QStringLiteral("binary");
    case AttributeType::Transformable:
        return QStringLiteral("transformable");
    }
    // Reached only for a value outside the enumeration, such as a bad cast; the null string then
    // means no name.
    return QString();
}

} // namespace store
