/*
 * Turns local store rows into cloud records and cache entries, and writes received records back
 * into rows. Both directions run off the same key tables, which pair a record key with a store
 * attribute and a value form. Going out, a record builder takes its base from the cached entry
 * and, for topics and notes, adds just the keys whose CRC moved since that entry was written; the
 * matching entry builder captures the CRC map that the next comparison will use. Coming in,
 * apply() picks the table by row type and reports the keys it could not set. The functions keep no
 * state between calls, so the caller has to store the entry after a sync for later updates to stay
 * small.
 */
#include "sync/CloudRecordFormat.h"

#include "base/JSONExtended.h"
#include "model/CvActivity.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvBookTag.h"
#include "model/CvTopic.h"
#include "platform/foundation/PngImage.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <span>

namespace cloud {

namespace {

// How a record key's value is formed from its attribute.
enum class Form {
    Text,
    // On the way in a qint64, int, double or bool is accepted and widened to 64 bits, so a Boolean
    // attribute comes back as 0 or 1.
    Integer, // numbers and Booleans travel as integers
    Date,
    JsonDictionary, // bytes: the JSON-compatible text of a dictionary attribute
    JsonArray, // bytes: the same of an array attribute
    PngList, // list of bytes: the PNG data of each picture
};

// One row of a key table. The two names are separate because the record may use another name than
// the store; CRC lookups and row access go by `attribute`, while `CloudRecord::fields` goes by
// `record`.
struct Key
{
    const char16_t *record; // the record's key
    const char16_t *attribute; // the store attribute (the CRC map's key)
    Form form;
};

// An attribute listed here must appear under the same name in the row's CRC map. If the map lacks
// it, a new record still carries the key, but updates skip it because neither side has a CRC to
// compare.
const Key kTopicKeys[] = {
    { u"title", u"title", Form::Text },
    { u"date", u"date", Form::Date },
    { u"localbookmd5", u"localbookmd5", Form::Text },
    { u"evernoteid", u"evernoteid", Form::Text },
    { u"booklist", u"booklist", Form::Text },
    { u"mindlinks", u"mindlinks", Form::Text },
    { u"taglist", u"taglist", Form::Text },
    { u"hashtags", u"hashtags", Form::Text },
    { u"mapStyle", u"privateforum", Form::Integer },
    { u"optionsJson", u"forumowner", Form::Text },
    { u"thumbnails", u"thumbnails", Form::PngList },
};

// The three Json forms here hold structured attributes that travel as bytes, so a reader must
// parse them with the matching form: `highlight_pic` is a dictionary, while `highlights` and
// `notes` are arrays.
const Key kNoteKeys[] = {
    { u"topicid", u"topicid", Form::Text },
    { u"bookmd5", u"bookmd5", Form::Text },
    { u"notetitle", u"notetitle", Form::Text },
    { u"highlight_text", u"highlight_text", Form::Text },
    { u"groupnoteid", u"groupnoteid", Form::Text },
    { u"evernoteid", u"evernoteid", Form::Text },
    { u"highlight_pic", u"highlight_pic", Form::JsonDictionary },
    { u"highlights", u"highlights", Form::JsonArray },
    { u"notes", u"notes", Form::JsonArray },
    { u"startpage", u"startpage", Form::Integer },
    { u"startpos", u"startpos", Form::Text },
    { u"endpage", u"endpage", Form::Integer },
    { u"endpos", u"endpos", Form::Text },
    { u"highlight_date", u"highlight_date", Form::Date },
    { u"note_date", u"note_date", Form::Date },
    { u"mindpos", u"mindpos", Form::Text },
    { u"mindlinks", u"mindlinks", Form::Text },
    { u"mindclose", u"mindclose", Form::Integer },
    { u"highlight_style", u"highlight_style", Form::Text },
    { u"zindex", u"zindex", Form::Integer },
    { u"recognize_text", u"recognize_text", Form::Text },
    { u"recognize_media", u"recognize_media", Form::Text },
};

// These keys and the book tag keys are sent on every save, whatever the CRC map says, so a change
// to either table shows up in the next record sent.
const Key kBookConfigKeys[] = {
    { u"title", u"title", Form::Text },
    { u"taglist", u"taglist", Form::Text },
};

const Key kBookTagKeys[] = {
    { u"tagname", u"tagname", Form::Text },
    { u"taglinks", u"taglinks", Form::Text },
};

// Review rows have no CRC map in their cache entry; their builder sends all of these keys each
// time.
const Key kReviewKeys[] = {
    { u"noteid", u"noteid", Form::Text },
    { u"topicid", u"topicid", Form::Text },
    { u"info", u"info", Form::Text },
    { u"visited", u"visited", Form::Integer },
    { u"time", u"time", Form::Date },
};

// The keys of each kind of store row.
template <class Row> std::span<const Key> keysOf();
// The general template has no body, so a row type works with apply() only once it has a
// specialisation here. The spans point at static tables and stay valid for the whole run.
template <> std::span<const Key> keysOf<CvTopic>()
{
    return kTopicKeys;
}
template <> std::span<const Key> keysOf<CvBookNote>()
{
    return kNoteKeys;
}
template <> std::span<const Key> keysOf<CvBookConfig>()
{
    return kBookConfigKeys;
}
template <> std::span<const Key> keysOf<CvBookTag>()
{
    return kBookTagKeys;
}
template <> std::span<const Key> keysOf<CvActivity>()
{
    return kReviewKeys;
}

// Copies the zero-terminated UTF-16 literal into a QString, so the result does not depend on the
// table's memory.
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The record value of an attribute value; invalid for nil.
QVariant toRecordValue(const QVariant &value, Form form)
{
    // An invalid result is still inserted into the record by setKeys, which is how an emptied
    // attribute clears its key in the cloud.
    if (!value.isValid() || value.isNull())
        return {};
    switch (form) {
    case Form::Text:
        return value.toString();
    case Form::Integer:
        return QVariant(value.toLongLong());
    case Form::Date:
        // Dates leave in UTC, the form the record fields require, whatever time spec the store
        // value has.
        return value.toDateTime().toUTC();
    case Form::JsonDictionary:
        return JSONExtended::jsonData(value.toMap());
    case Form::JsonArray:
        return JSONExtended::jsonData(value.toList());
    case Form::PngList: {
        QVariantList pngs;
        for (const QVariant &image : value.toList()) {
            const QByteArray png = fnd::PngImage::bytesOf(image);
            // A picture that yields no PNG bytes is left out, so the list sent can be shorter than
            // the attribute's list and positions may shift.
            if (!png.isEmpty())
                pngs.append(png);
        }
        return pngs;
    }
    }
    return {};
}

// The attribute value of a record value; nullopt when the value has the wrong form.
std::optional<QVariant> toAttributeValue(const QVariant &value, Form form)
{
    // A cleared key answers a valid optional holding an invalid QVariant, which clears the
    // attribute. That differs from nullopt, which makes applyKeys leave the attribute alone and
    // report the key.
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int type = value.metaType().id();
    switch (form) {
    case Form::Text:
        if (type != QMetaType::QString)
            return std::nullopt;
        return value;
    case Form::Integer:
        if (type != QMetaType::LongLong && type != QMetaType::Int && type != QMetaType::Double
            && type != QMetaType::Bool)
            return std::nullopt;
        return QVariant(value.toLongLong());
    case Form::Date:
        // The type alone is not enough: an invalid QDateTime has the right type but must not
        // overwrite a stored date.
        if (type != QMetaType::QDateTime || !value.toDateTime().isValid())
            return std::nullopt;
        return value;
    case Form::JsonDictionary: {
        if (type != QMetaType::QByteArray)
            return std::nullopt;
        const auto map = JSONExtended::dictionaryFromJSONData(value.toByteArray());
        return map ? QVariant(*map) : QVariant();
    }
    case Form::JsonArray: {
        if (type != QMetaType::QByteArray)
            return std::nullopt;
        const auto list = JSONExtended::arrayFromJSONData(value.toByteArray());
        return list ? QVariant(*list) : QVariant();
    }
    case Form::PngList: {
        if (type != QMetaType::QVariantList)
            return std::nullopt;
        QVariantList images;
        for (const QVariant &png : value.toList()) {
            // One item that is not bytes rejects the whole list, so the row keeps its old pictures
            // instead of receiving part of the new ones.
            if (png.metaType().id() != QMetaType::QByteArray)
                return std::nullopt;
            images.append(QVariant::fromValue(fnd::PngImage(png.toByteArray())));
        }
        return images;
    }
    }
    return std::nullopt;
}

// No entry, no JSON or JSON that does not parse to an object all give an empty map. In setKeys
// every attribute with a current CRC then counts as changed, so the fallback is to send more, not
// less.
QVariantMap cachedCrcMap(const std::optional<CacheEntry> &cached)
{
    if (!cached || cached->jsonData.isEmpty())
        return {};
    return QJsonDocument::fromJson(cached->jsonData).toVariant().toMap();
}

// The cached record to send again (its change tag), or a fresh one in `zone`.
CloudRecord baseRecord(
    const QString &type, const QString &name, const RecordZone &zone, const std::optional<CacheEntry> &cached)
{
    CloudRecord record;
    if (cached && cached->record) {
        // The copy keeps the change tag the service checks on saving. Its old field values are
        // dropped at once, since whatever remains in `fields` would be sent again as if it had
        // changed.
        record = *cached->record;
        record.fields.clear();
    }
    // Type, name and zone are set over the cached values too, so the caller's arguments win. Other
    // members, such as the parent name, stay as cached unless the caller sets them afterwards.
    record.recordType = type;
    record.recordName = name;
    record.zoneName = zone.zoneName;
    record.zoneOwnerName = zone.ownerName;
    return record;
}

// Sets the keys to send: every key of a new record; of a cached one only those whose attribute's
// CRC differs from the cached map's (or all when `always`).
void setKeys(CloudRecord &record, const CvRecord &local, std::span<const Key> keys,
    const QVariantMap &currentCrc, const std::optional<CacheEntry> &cached, bool always)
{
    const QVariantMap cachedCrc = cachedCrcMap(cached);
    // An entry without its record has no change tag to update against, so it is treated as new and
    // gets all keys, even if its CRC map is present.
    const bool sendAll = always || !cached || !cached->record;
    for (const Key &key : keys) {
        const QString attribute = str(key.attribute);
        if (!sendAll) {
            // Example: a cached map of title 5 and date 9 against a current map of title 7 and
            // date 9 sends title and skips date. Comparing as 64-bit integers keeps the numeric
            // type that JSON parsing happens to produce out of the result.
            const QVariant was = cachedCrc.value(attribute);
            const QVariant now = currentCrc.value(attribute);
            if (was.isValid() && now.isValid() && was.toLongLong() == now.toLongLong())
                continue;
            // Absent on both sides means nothing to send. Absent on one side falls through: a new
            // attribute sends its value, and a vanished one sends whatever the row now holds,
            // which clears the key when that is nil.
            if (!was.isValid() && !now.isValid())
                continue;
        }
        record.fields.insert(str(key.record), toRecordValue(local.value(attribute), key.form));
    }
}

// Goes through the table, not the record, so record keys unknown to the table are ignored and not
// reported as skipped.
QStringList applyKeys(const CloudRecord &record, CvRecord &local, std::span<const Key> keys)
{
    QStringList skipped;
    for (const Key &key : keys) {
        const QString name = str(key.record);
        // Updates carry only some keys; a key that is absent means unchanged, so its attribute
        // must be left as it is.
        if (!record.fields.contains(name))
            continue;
        const std::optional<QVariant> value = toAttributeValue(record.fields.value(name), key.form);
        // A key is reported both when its value has the wrong form and when the row refuses the
        // value; the loop goes on with the remaining keys either way.
        if (!value || !local.setValue(str(key.attribute), *value))
            skipped.append(name);
    }
    return skipped;
}

// Leaves `record` unset, which is fine for writing since setRecord takes the record as a separate
// argument. The hash and the map should come from the same state of the row.
CacheEntry crcEntry(const QString &parent, const QString &hash, const QVariantMap &crc, const QDateTime &date)
{
    CacheEntry entry;
    entry.parentId = parent;
    entry.hash = hash;
    entry.jsonData = CloudRecordFormat::dataWithJSONObject(crc);
    entry.date = date;
    return entry;
}

// The name is spelled out because kZoneName is defined further down: globals in one source file
// are constructed in order, so using it here would read a string not yet constructed. Both
// literals must stay equal.
const RecordZone kOwnZone { CloudDatabase::Private, QStringLiteral("notebooks_zone"), QString() };

} // namespace

const QString CloudRecordFormat::kZoneName = QStringLiteral("notebooks_zone");
const QString CloudRecordFormat::kDefaultOwner = QStringLiteral("__defaultOwner__");

QString CloudRecordFormat::mediaRecordName(const QString &noteid, const QString &md5)
{
    return noteid + QLatin1Char('|') + md5;
}

// With several bars the middle is dropped: "a|b|c" gives "a" and "c". A name without a bar is
// returned as both halves, so callers cannot take two non-empty halves as proof of a media name.
std::pair<QString, QString> CloudRecordFormat::splitMediaName(const QString &name)
{
    const qsizetype first = name.indexOf(QLatin1Char('|'));
    if (first < 0)
        return { name, name };
    return { name.left(first), name.mid(name.lastIndexOf(QLatin1Char('|')) + 1) };
}

// Dividing by 1000.0 keeps the milliseconds: 1700000000500 ms becomes 1700000000.5 s. The text
// serves as the record name, so the same time must always format the same way.
QString CloudRecordFormat::reviewTimeKey(const QDateTime &time)
{
    return QString::number(time.toMSecsSinceEpoch() / 1000.0, 'g', QLocale::FloatingPointShortest);
}

QDateTime CloudRecordFormat::reviewTimeFromKey(const QString &key)
{
    bool ok = false;
    const double seconds = key.toDouble(&ok);
    if (!ok)
        return {};
    // Rounding matters: a product such as seconds * 1000.0 may land just below the whole
    // millisecond, and truncation would then give a time one millisecond early that no longer
    // matches its row.
    return QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0), Qt::UTC);
}

// A 40-character name, for example, gives the whole name as the first part and its first 32
// characters as the second.
std::optional<std::pair<QString, QString>> CloudRecordFormat::bookConfigIdentity(const QString &name)
{
    if (name.size() <= 32)
        return std::nullopt;
    return std::make_pair(name, name.left(32));
}

// Examples: "" gives the own zone, "z1:bob" gives shared zone "z1" of owner "bob", and "club"
// gives the shared database with the default zone name and no owner. Parts after a second colon
// are ignored.
RecordZone CloudRecordFormat::zoneOfNotebook(const QString &forumid)
{
    if (forumid.isEmpty())
        return kOwnZone;
    const QStringList parts = forumid.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return { CloudDatabase::Shared, kZoneName, QString() };
    return { CloudDatabase::Shared, parts.at(0), parts.at(1) };
}

QString CloudRecordFormat::authorOf(const CloudRecord &record, const QString &currentUser)
{
    if (record.creatorUserRecordName == kDefaultOwner)
        return currentUser;
    return record.creatorUserRecordName;
}

CloudRecord CloudRecordFormat::topicRecord(const CvTopic &topic, const std::optional<CacheEntry> &cached)
{
    CloudRecord record = baseRecord(
        QStringLiteral("Topic"), topic.topicid(), zoneOfNotebook(topic.string(attr::kForumid)), cached);
    setKeys(record, topic, kTopicKeys, topic.dictionaryOfDataCRC(), cached, false);
    return record;
}

CloudRecord CloudRecordFormat::noteRecord(const CvBookNote &note, const std::optional<CacheEntry> &cached)
{
    // The note lives in its notebook's zone; the caller knows the notebook, the zone comes with
    // the cached record or is the own one.
    CloudRecord record = baseRecord(QStringLiteral("BookNote"), note.string(attr::kNoteid),
        cached && cached->record
            ? RecordZone { CloudDatabase::Private, cached->record->zoneName, cached->record->zoneOwnerName }
            : kOwnZone,
        cached);
    // Set on every call, so a note that moved to another notebook replaces the parent name copied
    // from the cached record.
    record.parentName = note.string(attr::kTopicid);
    setKeys(record, note, kNoteKeys, note.dictionaryOfDataCRC(), cached, false);
    return record;
}

CloudRecord CloudRecordFormat::mediaRecord(const QString &noteid, const QString &md5, const QString &topicid,
    const QString &forumid, const std::optional<CacheEntry> &cached)
{
    CloudRecord record
        = baseRecord(QStringLiteral("Media"), mediaRecordName(noteid, md5), zoneOfNotebook(forumid), cached);
    record.parentName = noteid;
    // baseRecord has emptied the fields, so the notebook id is the one key of a media record and
    // is sent every time.
    record.fields.insert(QStringLiteral("topicid"), topicid);
    return record;
}

CloudRecord CloudRecordFormat::bookConfigRecord(
    const CvBookConfig &config, const std::optional<CacheEntry> &cached)
{
    // The cached entry still matters although both keys are always sent: it supplies the change
    // tag for saving over the existing record.
    CloudRecord record = baseRecord(QStringLiteral("BookConfig"), config.md5real(), kOwnZone, cached);
    setKeys(record, config, kBookConfigKeys, config.dictionaryOfDataCRC(), cached, true);
    return record;
}

CloudRecord CloudRecordFormat::bookTagRecord(const CvBookTag &tag, const std::optional<CacheEntry> &cached)
{
    CloudRecord record = baseRecord(QStringLiteral("BookTag"), tag.tagid(), kOwnZone, cached);
    setKeys(record, tag, kBookTagKeys, tag.dictionaryOfDataCRC(), cached, true);
    return record;
}

CloudRecord CloudRecordFormat::reviewRecord(const CvActivity &row, const std::optional<CacheEntry> &cached)
{
    CloudRecord record
        = baseRecord(QStringLiteral("SpacedRepetition"), reviewTimeKey(row.time()), kOwnZone, cached);
    // The row has no CRC map to compare, so an empty map and no entry are passed here; `cached`
    // has already done its work in baseRecord. As the name comes from the row's time, changing the
    // time yields a different record.
    setKeys(record, row, kReviewKeys, {}, std::nullopt, true);
    return record;
}

CloudRecord CloudRecordFormat::bookLinkRecord(const QString &topicid, const QString &forumid,
    const QString &md5, const QString &fileName, const QString &url, const QDateTime &expiry,
    const std::optional<CacheEntry> &cached)
{
    RecordZone zone = zoneOfNotebook(forumid);
    if (zone.database == CloudDatabase::Shared && zone.ownerName.isEmpty())
        zone = kOwnZone; // book links use the shared database only for a "zone:owner" notebook
    CloudRecord record
        = baseRecord(QStringLiteral("TopicBookLink"), topicid + QLatin1Char('|') + md5, zone, cached);
    record.parentName = topicid;
    // Assigns the whole field map, so each save carries all five keys and no CRC comparison takes
    // place.
    record.fields = { { QStringLiteral("md5"), md5 }, { QStringLiteral("filename"), fileName },
        { QStringLiteral("url"), url }, { QStringLiteral("date"), expiry.toUTC() },
        { QStringLiteral("topicid"), topicid } };
    return record;
}

// The parent key of a notebook's entry is its forum id, so cache lookups by parent can find the
// notebooks of one forum.
CacheEntry CloudRecordFormat::topicEntry(const CvTopic &topic)
{
    return crcEntry(topic.string(attr::kForumid), topic.hashOfDataCRC(), topic.dictionaryOfDataCRC(),
        topic.dateValue(attr::kDate));
}

CacheEntry CloudRecordFormat::noteEntry(const CvBookNote &note)
{
    return crcEntry(note.string(attr::kTopicid), note.hashOfDataCRC(), note.dictionaryOfDataCRC(),
        note.dateValue(attr::kNoteDate));
}

// The media's md5 stands in the hash slot directly, as there is no CRC map; the JSON and date stay
// empty.
CacheEntry CloudRecordFormat::mediaEntry(const QString &noteid, const QString &md5)
{
    CacheEntry entry;
    entry.parentId = noteid;
    entry.hash = md5;
    return entry;
}

CacheEntry CloudRecordFormat::bookConfigEntry(const CvBookConfig &config)
{
    return crcEntry({}, config.hashOfDataCRC(), config.dictionaryOfDataCRC(), {});
}

CacheEntry CloudRecordFormat::bookTagEntry(const CvBookTag &tag)
{
    return crcEntry({}, tag.hashOfDataCRC(), tag.dictionaryOfDataCRC(), {});
}

CacheEntry CloudRecordFormat::reviewEntry(const CvActivity &row)
{
    CacheEntry entry;
    entry.date = row.time();
    return entry;
}

CacheEntry CloudRecordFormat::bookLinkEntry(const QString &topicid, const QDateTime &expiry)
{
    CacheEntry entry;
    entry.parentId = topicid;
    entry.date = expiry;
    return entry;
}

CacheEntry CloudRecordFormat::shareEntry(const CloudRecord &share)
{
    CacheEntry entry;
    entry.date = share.creationDate;
    return entry;
}

// Only a map or a list can form a JSON document; a bare number or string gives a null document and
// so empty bytes, which cachedCrcMap reads as no map.
QByteArray CloudRecordFormat::dataWithJSONObject(const QVariant &object)
{
    const QJsonDocument document = QJsonDocument::fromVariant(object);
    if (document.isNull())
        return {};
    return document.toJson(QJsonDocument::Compact);
}

// The body lives here because keysOf is private to this source file. Supporting another row type
// takes a key table, a keysOf specialisation and an explicit instantiation below; without the
// last, callers elsewhere fail to link.
template <class Row> QStringList CloudRecordFormat::apply(const CloudRecord &record, Row &row)
{
    return applyKeys(record, row, keysOf<Row>());
}

template QStringList CloudRecordFormat::apply(const CloudRecord &, CvTopic &);
template QStringList CloudRecordFormat::apply(const CloudRecord &, CvBookNote &);
template QStringList CloudRecordFormat::apply(const CloudRecord &, CvBookConfig &);
template QStringList CloudRecordFormat::apply(const CloudRecord &, CvBookTag &);
template QStringList CloudRecordFormat::apply(const CloudRecord &, CvActivity &);

} // namespace cloud
