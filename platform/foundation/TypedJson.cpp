#include "platform/foundation/TypedJson.h"

namespace fnd {

bool TypedJson::toJson(const QVariant &value, QJsonValue *out)
{
    return false;
}

bool TypedJson::fromJson(const QJsonValue &json, QVariant *out)
{
    return false;
}

bool TypedJson::isPropertyList(const QVariant &value)
{
    return false;
}

} // namespace fnd
