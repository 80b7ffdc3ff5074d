/*
 * Turns a record into bytes and back by way of a string-keyed map that fnd::ArchiveCodec encodes.
 * archive() and fromArchive() have to agree on the spelling of each key, since a key missing from
 * the map reads as an empty value and raises no error. The "kind" entry marks the map as a cloud
 * record, which lets other archives be refused.
 */
#include "model/CloudRecord.h"

#include "platform/foundation/ArchiveCodec.h"

namespace {

const QString kKind = QStringLiteral("cloudrecord");

} // namespace

QByteArray CloudRecord::archive(bool whole) const
{
    QVariantMap m { { QStringLiteral("kind"), kKind }, { QStringLiteral("recordType"), recordType },
        { QStringLiteral("recordName"), recordName }, { QStringLiteral("zoneName"), zoneName },
        { QStringLiteral("zoneOwnerName"), zoneOwnerName }, { QStringLiteral("changeTag"), changeTag },
        { QStringLiteral("share"), isShare } };
    // Unset dates and empty names are left out. Reading a missing key gives an invalid QVariant,
    // which converts back to an invalid date or an empty string, so the record still compares
    // equal.
    if (creationDate.isValid())
        m.insert(QStringLiteral("creationDate"), creationDate);
    if (modificationDate.isValid())
        m.insert(QStringLiteral("modificationDate"), modificationDate);
    if (!creatorUserRecordName.isEmpty())
        m.insert(QStringLiteral("creator"), creatorUserRecordName);
    if (!parentName.isEmpty())
        m.insert(QStringLiteral("parent"), parentName);
    if (!shareName.isEmpty())
        m.insert(QStringLiteral("shareName"), shareName);
    // Without this entry the record comes back with empty fields, just like a whole record that
    // has none.
    if (whole)
        m.insert(QStringLiteral("fields"), fields);
    fnd::ArchiveCodec::Status status;
    const QByteArray bytes = fnd::ArchiveCodec::encode(m, &status);
    return status == fnd::ArchiveCodec::Status::Ok ? bytes : QByteArray();
}

std::optional<CloudRecord> CloudRecord::fromArchive(const QByteArray &bytes)
{
    fnd::ArchiveCodec::Status status;
    const QVariant v = fnd::ArchiveCodec::decode(bytes, &status);
    // A readable archive of another type, such as a list, stops here; a map with a different or
    // missing kind stops at the next check.
    if (status != fnd::ArchiveCodec::Status::Ok || v.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = v.toMap();
    if (m.value(QStringLiteral("kind")).toString() != kKind)
        return std::nullopt;
    CloudRecord r;
    r.recordType = m.value(QStringLiteral("recordType")).toString();
    r.recordName = m.value(QStringLiteral("recordName")).toString();
    r.zoneName = m.value(QStringLiteral("zoneName")).toString();
    r.zoneOwnerName = m.value(QStringLiteral("zoneOwnerName")).toString();
    r.changeTag = m.value(QStringLiteral("changeTag")).toString();
    r.creationDate = m.value(QStringLiteral("creationDate")).toDateTime();
    r.modificationDate = m.value(QStringLiteral("modificationDate")).toDateTime();
    r.creatorUserRecordName = m.value(QStringLiteral("creator")).toString();
    r.parentName = m.value(QStringLiteral("parent")).toString();
    r.shareName = m.value(QStringLiteral("shareName")).toString();
    r.fields = m.value(QStringLiteral("fields")).toMap();
    r.isShare = m.value(QStringLiteral("share")).toBool();
    // deleted and batch were not in the map, so they keep their defaults, false and empty.
    return r;
}
