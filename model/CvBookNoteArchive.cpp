// The forms of a note that the sync engines exchange and compare: the archive of its attributes
// with the three-way merge that applies a received one, the content hash, the application data
// of the note service with its hash, and the per-attribute CRC map.
//
// Archives arrive from sync peers: they are decoded by the restricted decoder (known value kinds
// only, size, depth and item limits), must be a dictionary, and may not name another noteid or
// topicid than the note's own. A refused archive changes nothing. A merge that fails half-way
// (a value the attribute cannot take) restores every attribute it had set.
//
// Thread contract: the thread of the note's context.
#include "model/CvBookNote.h"

#include "base/MD5Additions.h"
#include "base/RecordHash.h"
#include "base/SelectionPiece.h"
#include "model/CorvaneSchema.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/ValueText.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/StoreModel.h"

#include <QRectF>
#include <QtDebug>

namespace {

const QStringList kBookkeeping = { attr::kUsn, attr::kSynchash, attr::kSyncapphash };

// An archive of one note is far below these; anything beyond is not a note.
fnd::ArchiveCodec::Limits archiveLimits()
{
    fnd::ArchiveCodec::Limits limits;
    limits.maxBytes = 32 * 1024 * 1024;
    limits.maxDepth = 32;
    limits.maxItems = 1024 * 1024;
    return limits;
}

QStringList trackedAttributes()
{
    const store::EntityDescription *sync = CorvaneSchema::mainModel()->entity(entity::kBookNoteSync);
    return sync ? sync->attributeNames() : QStringList();
}

// The hash text of a text: the digest of its UTF-8 bytes in the text form of data.
QString hashTextOf(const QString &text)
{
    return fnd::ValueText::dataText(stringMD5(text));
}

QString rectText(const QVariant &rect, const QVariant &page)
{
    QRectF r;
    if (rect.typeId() == QMetaType::QRectF || rect.typeId() == QMetaType::QRect)
        r = rect.toRectF();
    // Each number goes through single precision first, so every platform prints the same digits.
    return QString::asprintf("%f,%f,%f,%f,%d", double(float(r.x())), double(float(r.y())),
        double(float(r.width())), double(float(r.height())), page.toInt());
}

QString paintPrefix(const QVariantMap &item)
{
    return item.value(QStringLiteral("paint")).toString().left(8);
}

} // namespace

QByteArray CvBookNote::jsonData() const
{
    QVariantMap values;
    if (!entity())
        return {};
    for (const QString &key : entity()->attributeNames()) {
        const QVariant v = value(key);
        if (v.isValid() && !kBookkeeping.contains(key))
            values.insert(key, v);
    }
    fnd::ArchiveCodec::Status status;
    const QByteArray archive = fnd::ArchiveCodec::encode(values, &status);
    if (status != fnd::ArchiveCodec::Status::Ok)
        qWarning("note %s cannot be archived: %s", qPrintable(noteid()),
            qPrintable(fnd::ArchiveCodec::statusText(status)));
    return archive;
}

QByteArray CvBookNote::setJsonData(
    const QByteArray &archive, const store::Record *lastSync, MergeStatus *status)
{
    const auto refuse = [&](const char *why) {
        qWarning("received note archive refused (%s)", why);
        if (status)
            *status = MergeStatus::Refused;
        return QByteArray();
    };
    if (!entity() || !context())
        return refuse("note has no store");
    fnd::ArchiveCodec::Status decodeStatus;
    const QVariant decoded = fnd::ArchiveCodec::decode(archive, archiveLimits(), &decodeStatus);
    if (decodeStatus != fnd::ArchiveCodec::Status::Ok || decoded.typeId() != QMetaType::QVariantMap)
        return refuse("not a note archive");
    const QVariantMap received = decoded.toMap();
    if (received.isEmpty())
        return refuse("empty archive");
    // Keys never change through a merge: an archive of another note would overwrite this one.
    for (const SchemaName key : { attr::kNoteid, attr::kTopicid }) {
        const QVariant local = value(key);
        if (local.isValid() && received.value(key).toString() != local.toString())
            return refuse("it names another note or notebook");
    }

    const QStringList all = entity()->attributeNames();
    const QStringList tracked = trackedAttributes();
    const QStringList lastKeys
        = lastSync && lastSync->entity() ? lastSync->entity()->attributeNames() : QStringList();
    QVariantMap before; // values replaced so far, to undo a half-applied merge
    bool failed = false;
    const auto take = [&](const QString &key) {
        const QVariant old = value(key);
        if (!setValue(key, received.value(key))) {
            failed = true;
            return;
        }
        if (!before.contains(key))
            before.insert(key, old);
    };

    bool conflict = false;
    for (const QString &key : all) {
        if (kBookkeeping.contains(key) || !tracked.contains(key) || failed)
            continue;
        if (!lastSync) {
            take(key);
            continue;
        }
        const QVariant local = value(key);
        const QVariant synced = lastKeys.contains(key) ? lastSync->value(key) : QVariant();
        if ((!local.isValid() && !synced.isValid()) || (local.isValid() && local == synced))
            take(key);
        else
            conflict = true;
    }
    if (!conflict) {
        for (const QString &key : all) {
            if (!kBookkeeping.contains(key) && !tracked.contains(key) && !failed)
                take(key);
        }
    }
    if (failed) {
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            setValue(it.key(), it.value());
        return refuse("a value does not fit its attribute");
    }
    if (status)
        *status = conflict ? MergeStatus::LocalKept : MergeStatus::Taken;
    return conflict ? jsonData() : QByteArray();
}

QString CvBookNote::contentHash() const
{
    QVariantMap content;
    const QVariant text = value(attr::kHighlightText);
    if (text.isValid())
        content.insert(attr::kHighlightText, text);
    const QVariant pic = value(attr::kHighlightPic);
    if (pic.isValid())
        content.insert(attr::kHighlightPic, fnd::ValueText::text(pic));
    const QVariant items = value(attr::kNotes);
    if (items.isValid()) {
        // A link's target id differs between copies of the same content (clones, packages).
        QVariantList copy = items.toList();
        for (QVariant &item : copy) {
            QVariantMap map = item.toMap();
            if (map.value(QStringLiteral("type")).toString() == QLatin1String("LinkNote")) {
                map.remove(QStringLiteral("noteid"));
                item = map;
            }
        }
        content.insert(attr::kNotes, fnd::ValueText::text(copy));
    }
    for (const SchemaName key : { attr::kNotetitle, attr::kMindlinks }) {
        const QVariant v = value(key);
        if (v.isValid())
            content.insert(key, v);
    }
    content.insert(QStringLiteral("version"), QStringLiteral("1.1"));
    return recordHashText(content);
}

QVariantMap CvBookNote::appData() const
{
    QVariantMap data;
    for (const SchemaName key : { attr::kBookmd5, attr::kNoteid, attr::kGroupnoteid, attr::kStartpage,
             attr::kStartpos, attr::kEndpage, attr::kEndpos, attr::kHighlightStyle, attr::kMindpos }) {
        const QVariant v = value(key);
        if (v.isValid())
            data.insert(key, v);
    }
    for (const SchemaName key : { attr::kHighlightDate, attr::kNoteDate }) {
        const QDateTime date = value(key).toDateTime();
        if (date.isValid())
            data.insert(key, double(date.toMSecsSinceEpoch()) / 1000.0);
    }

    const QVariantList items = listValue(attr::kNotes);
    QVariantList handlist;
    QVariantMap rectmap;
    QVariantMap htmlsizemap;
    for (const QVariant &entry : items) {
        const QVariantMap item = entry.toMap();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("PaintNote")) {
            if (item.contains(QStringLiteral("pdf_rect")))
                rectmap.insert(paintPrefix(item),
                    rectText(item.value(QStringLiteral("pdf_rect")), item.value(QStringLiteral("pdf_page"))));
            else if (item.value(QStringLiteral("hand")).toBool())
                handlist.append(paintPrefix(item));
        } else if (type == QLatin1String("HtmlNote")) {
            const QVariant text = item.value(QStringLiteral("text"));
            if (text.typeId() == QMetaType::QString && item.contains(QStringLiteral("htmlSize")))
                htmlsizemap.insert(hashTextOf(text.toString()), item.value(QStringLiteral("htmlSize")));
        }
    }
    for (const QVariant &entry : listValue(attr::kHighlights)) {
        const QVariantMap item = entry.toMap();
        rectmap.insert(paintPrefix(item),
            rectText(item.value(QStringLiteral("pdf_rect")), item.value(QStringLiteral("pdf_page"))));
    }
    if (!handlist.isEmpty())
        data.insert(QStringLiteral("handlist"), handlist);
    const QVariantMap pic = mapValue(attr::kHighlightPic);
    if (pic.contains(QStringLiteral("selLst"))) {
        QVariantList pieces;
        for (const SelectionPiece &piece :
            SelectionPiece::fromList(pic.value(QStringLiteral("selLst")).toList()))
            pieces.append(rectText(piece.rect, piece.pageNo));
        data.insert(QStringLiteral("highlight_selLst"), pieces);
    }
    if (!rectmap.isEmpty())
        data.insert(QStringLiteral("rectmap"), rectmap);
    if (!htmlsizemap.isEmpty())
        data.insert(QStringLiteral("htmlsizemap"), htmlsizemap);
    data.insert(QStringLiteral("version"), QStringLiteral("1.2"));
    return data;
}

QString CvBookNote::appHash() const
{
    return recordHashText(appData());
}

QVariantMap CvBookNote::dictionaryOfDataCRC(bool includeDates) const
{
    QStringList excluded = kBookkeeping;
    excluded.append(attr::kAuthor);
    if (!includeDates)
        excluded << attr::kNoteDate << attr::kMediaList;
    QVariantMap values;
    if (entity()) {
        for (const QString &key : entity()->attributeNames()) {
            if (!excluded.contains(key))
                values.insert(key, value(key));
        }
    }
    return recordCrcMap(values);
}

QString CvBookNote::hashOfDataCRC() const
{
    return recordHashText(dictionaryOfDataCRC(true));
}

QString CvBookNote::hashOfDataCRCNoDate() const
{
    return recordHashText(dictionaryOfDataCRC(false));
}
