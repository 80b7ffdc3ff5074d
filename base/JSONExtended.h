#pragma once
// JSON-compatible value trees. Data buffers and geometry values cannot travel in JSON, so they are
// written as tagged dictionaries, a format fixed by sync records, the media store and hand-off:
//
//   QByteArray           {"_jsonvalueType": "NSData",  "base64": standard padded Base64}
//   QRectF / QRect       {"_jsonvalueType": "CGRect",  "x", "y", "w", "h"}
//   QSizeF / QSize       {"_jsonvalueType": "CGSize",  "w", "h"}
//   QPointF / QPoint     {"_jsonvalueType": "CGPoint", "x", "y"}
//
// Encoding passes numbers, booleans, strings and null through, recurses into maps (QVariantMap, QVariantHash)
// and lists, and drops other geometry structures (QLine(F), QMargins(F)): the map loses the key, the list the
// element. Restoring turns tagged dictionaries back (names compared case-sensitively; a missing
// coordinate reads as 0) and leaves every other dictionary an ordinary one. A data entry whose
// "base64" is missing or not valid Base64 stays as it is, so nothing is lost.
//
// Callers give only JSON-able values (no dates); QJsonDocument would turn them into strings.
// Thread contract: reentrant, no state.
#include <QByteArray>
#include <QVariant>
#include <optional>

class JSONExtended
{
public:
    static QVariantMap transDictionaryToJSONCompatible(const QVariantMap &dictionary);
    static QVariantList transArrayToJSONCompatible(const QVariantList &array);
    static QVariantMap untransDictionaryFromJSONCompatible(const QVariantMap &dictionary);
    static QVariantList untransArrayFromJSONCompatible(const QVariantList &array);

    // Compact JSON of the encoded tree.
    static QByteArray jsonData(const QVariantMap &dictionary);
    static QByteArray jsonData(const QVariantList &array);

    // The restored tree; nullopt only for null data. Invalid JSON, or JSON of the other top-level
    // kind, gives an empty container.
    static std::optional<QVariantMap> dictionaryFromJSONData(const QByteArray &data);
    static std::optional<QVariantList> arrayFromJSONData(const QByteArray &data);
};
