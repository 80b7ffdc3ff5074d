#pragma once
// The wire format of the cloud sync, stated once for every writer and reader: how each record type
// is named and parented, which keys it carries in which value form, which fields its cache entry
// holds, whose record it is (the author rule), and which keys an update sends.
//
// Record types: "Topic" (a notebook), "BookNote", "Media" (one media item of one note),
// "BookConfig", "BookTag", "SpacedRepetition" (a review row) and "TopicBookLink". Value forms in
// `CloudRecord::fields`: QString, qint64, double, bool, QDateTime (UTC), QByteArray, and lists of
// bytes; an invalid QVariant sent for a key clears it.
//
// Updates: a record already in the cache is sent as the cached record (its change tag) plus only
// the keys whose attribute's CRC changed since the cached CRC map; a new record gets every key.
// The notebook's map style and options travel as `mapStyle` and `optionsJson`, although the store
// (and so the CRC map) names them `privateforum` and `forumowner`. Book settings and book tags
// always send both of their keys.
//
// Thread contract: plain functions; the records passed belong to the calling thread.
#include "model/CloudRecord.h"
#include "sync/CloudDatabase.h"
#include "sync/CloudRecordCache.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

class CvActivity;
class CvBookConfig;
class CvBookNote;
class CvBookTag;
class CvTopic;

namespace cloud {

struct RecordZone
{
    CloudDatabase database = CloudDatabase::Private;
    QString zoneName;
    QString ownerName;
};

class CloudRecordFormat
{
public:
    static const QString kZoneName; // "notebooks_zone"
    static const QString kDefaultOwner; // "__defaultOwner__": the signed-in user

    // --- Names and zones ------------------------------------------------------------------------
    // "<noteid>|<md5>".
    static QString mediaRecordName(const QString &noteid, const QString &md5);
    // The note id (before the first "|") and the media md5 (after the last "|").
    static std::pair<QString, QString> splitMediaName(const QString &name);
    // A review row's time as seconds since 1970 in the shortest text that reads back the same.
    static QString reviewTimeKey(const QDateTime &time);
    static QDateTime reviewTimeFromKey(const QString &key);
    // A book-settings record name as {md5long, md5}; nullopt for a name of exactly 32 characters
    // (records of an old writer, which readers ignore) and for one shorter than 32.
    static std::optional<std::pair<QString, QString>> bookConfigIdentity(const QString &name);
    // Where a notebook's records live: a notebook with a `forumid` in the shared database, in the
    // zone its "zone:owner" names (the own zone when it does not split in two); else in the own.
    static RecordZone zoneOfNotebook(const QString &forumid);

    // --- Author ---------------------------------------------------------------------------------
    // The creator's record name; the signed-in user's name for "__defaultOwner__".
    static QString authorOf(const CloudRecord &record, const QString &currentUser);

    // --- Records from the store (keys to send) --------------------------------------------------
    // `cached`: the record's cache entry, or nullopt for a record never synced.
    static CloudRecord topicRecord(const CvTopic &topic, const std::optional<CacheEntry> &cached);
    static CloudRecord noteRecord(const CvBookNote &note, const std::optional<CacheEntry> &cached);
    static CloudRecord mediaRecord(const QString &noteid, const QString &md5, const QString &topicid,
        const QString &forumid, const std::optional<CacheEntry> &cached);
    static CloudRecord bookConfigRecord(const CvBookConfig &config, const std::optional<CacheEntry> &cached);
    static CloudRecord bookTagRecord(const CvBookTag &tag, const std::optional<CacheEntry> &cached);
    static CloudRecord reviewRecord(const CvActivity &row, const std::optional<CacheEntry> &cached);
    static CloudRecord bookLinkRecord(const QString &topicid, const QString &forumid, const QString &md5,
        const QString &fileName, const QString &url, const QDateTime &expiry,
        const std::optional<CacheEntry> &cached);

    // --- Cache entries ----------------------------------------------------------------------------
    static CacheEntry topicEntry(const CvTopic &topic);
    static CacheEntry noteEntry(const CvBookNote &note);
    static CacheEntry mediaEntry(const QString &noteid, const QString &md5);
    static CacheEntry bookConfigEntry(const CvBookConfig &config);
    static CacheEntry bookTagEntry(const CvBookTag &tag);
    static CacheEntry reviewEntry(const CvActivity &row);
    static CacheEntry bookLinkEntry(const QString &topicid, const QDateTime &expiry);
    static CacheEntry shareEntry(const CloudRecord &share);
    // Compact JSON of a CRC map (or any JSON-able tree); empty when it cannot be written.
    static QByteArray dataWithJSONObject(const QVariant &object);

    // --- Records into the store -------------------------------------------------------------------
    // Sets the attributes of the keys the record carries (a cleared key clears its attribute).
    // Values of the wrong form are skipped; answers the keys skipped. Row: CvTopic, CvBookNote,
    // CvBookConfig, CvBookTag or CvActivity, each read with its own keys.
    template <class Row> static QStringList apply(const CloudRecord &record, Row &row);
};

} // namespace cloud
