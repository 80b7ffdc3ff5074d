#pragma once
// The typed JSON form of property-list values used by the user-defaults file.
//
//   string -> JSON string        bool -> true/false       integer -> JSON integer
//   array -> JSON array          null -> null
//   double     -> {"$type": "double", "value": <number> | "nan" | "inf" | "-inf"}
//   data       -> {"$type": "data",   "value": "<standard Base64>"}
//   date       -> {"$type": "date",   "value": "yyyy-MM-ddTHH:mm:ss.zzzZ" (UTC)}
//   dictionary -> JSON object, or {"$type": "dict", "value": {...}} when it has a "$type" key
//
// So a JSON object with a string "$type" is always a tag and plain numbers are always integers.
#include <QJsonValue>
#include <QVariant>

namespace fnd {

class TypedJson
{
public:
    // Answers false (and leaves `out` undefined) when `value` holds anything that is not a
    // property-list value.
    static bool toJson(const QVariant &value, QJsonValue *out);
    // Answers false for an unknown or malformed tag anywhere in `json`.
    static bool fromJson(const QJsonValue &json, QVariant *out);
    // True when `value` and everything nested in it are property-list values.
    static bool isPropertyList(const QVariant &value);
};

} // namespace fnd
