#pragma once
// A cloud record as a CouchDB document, and back:
//
//   {"_id": name, "_rev": change tag, "type": record type, "values": {key: value, ...},
//    "parent": parent record name, "share": share record name, "creator": creator's name,
//    "created": ms since 1970, "op": upload batch id}
//
// A deletion is {"_id", "_rev", "_deleted": true}.
//
// Values: text, numbers, true/false, null (a cleared key), dates as {"$date": ms}, bytes as
// {"$bytes": base64}, and lists of these. A deleted document ({"_deleted": true}) reads as its
// name only.
//
// Reading is the boundary with the server: anything it sends may be wrong. A document that is not
// a JSON object, is larger than kMaxDocumentBytes, has no text `_id` or `type`, or holds a value of
// another form is refused with a reason; nothing is guessed.
//
// Thread contract: plain functions.
#include "model/CloudRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace cloud {

class CouchDocument
{
public:
    static constexpr qsizetype kMaxDocumentBytes = 16 * 1024 * 1024;

    struct Read
    {
        std::optional<CloudRecord> record; // null when refused
        bool deleted = false; // the record's name only
        QString error; // why it was refused
    };

    // The document of a record; `op` names the upload batch (may be empty). Fails (empty object,
    // *error set) for a value it cannot carry.
    static QJsonObject toDocument(const CloudRecord &record, const QString &op, QString *error = nullptr);
    static Read fromDocument(const QJsonObject &document);
    static Read fromJson(const QByteArray &json);
};

} // namespace cloud
