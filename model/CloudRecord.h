#pragma once
// A record of the cloud database as the record cache keeps it: its system fields (identity, zone,
// change tag, dates) and its fields. The cache stores most records by their system fields only
// (enough to send a change with the right change tag); shares and "TopicBookLink" records whole.
//
// This is the cache's own form; the iCloud engine converts to and from the service's records.
// Thread contract: a plain value.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

class CloudRecord
{
public:
    QString recordType;
    QString recordName;
    QString zoneName;
    QString zoneOwnerName;
    QString changeTag;
    QDateTime creationDate;
    QDateTime modificationDate;
    // The record name of the user who created it ("__defaultOwner__": the signed-in user).
    QString creatorUserRecordName;
    // The record this one belongs to (a note's notebook, a media item's note); empty for none.
    QString parentName;
    // The share record whose root this record is; empty for none.
    QString shareName;
    QVariantMap fields;
    bool isShare = false;
    // An upload asks the server to delete the record (its change tag is the one known); never
    // archived.
    bool deleted = false;
    // The name of the upload batch that last wrote the record, as the server reports it; never
    // archived.
    QString batch;

    // The archive of the record: system fields always, `fields` only when `whole`. Empty when a
    // field holds a value the archive cannot carry.
    QByteArray archive(bool whole) const;
    // The record back from archive(); nullopt for bytes that are not such an archive.
    static std::optional<CloudRecord> fromArchive(const QByteArray &bytes);

    bool operator==(const CloudRecord &) const = default;
};
