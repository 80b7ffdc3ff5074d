/*
 * Translates between what lies in the synced folder and what the passes work with: file names to
 * note ids, JSON text to maps, dates to usns. The functions share no state, and only nextUsn
 * depends on the clock. The three readers of JSON files build on parseObject and keep two cases
 * apart: an absent file gives a usable default map, while text that does not parse gives nullopt,
 * so a caller can avoid writing over it.
 */
#include "sync/dropbox/SyncFiles.h"

#include "base/MD5Additions.h"
#include "platform/foundation/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace dropbox {

const QString SyncFiles::kStatusFile = QStringLiteral("vellorance.syncstatus.opf");
const QString SyncFiles::kRecordFile = QStringLiteral("topic.meta.opf");
const QString SyncFiles::kBookTagsFile = QStringLiteral("vellorabooktags.opf");
const QString SyncFiles::kTopicsMetaFile = QStringLiteral("velloratopicsmeta.opf");

// A usn counts whole seconds from kUsnEpoch and is negative for earlier dates.
qint32 SyncFiles::usnFromDate(const QDateTime &date)
{
    // Milliseconds first, then a division that cuts toward zero as the usn clock does.
    const qint64 ms = date.toMSecsSinceEpoch() - kUsnEpoch * 1000;
    // 1500 ms before the epoch gives -1; rounding down would give -2.
    const qint64 seconds = ms / 1000;
    // Clamped before the cast, so a date far out of range ends at the limit instead of wrapping to
    // the other sign.
    return qint32(
        std::clamp<qint64>(seconds, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Undoes usnFromDate to the second; milliseconds are lost.
QDateTime SyncFiles::dateFromUsn(qint64 usn)
{
    return QDateTime::fromSecsSinceEpoch(kUsnEpoch + usn, Qt::UTC);
}

// The result is above oldUsn even if this clock is behind or two changes fall in one second: with
// oldUsn 500, a clock at 480 gives 501 and one at 900 gives 900. Only at the qint32 maximum does
// it stop rising.
qint32 SyncFiles::nextUsn(qint64 oldUsn)
{
    const qint64 now = usnFromDate(fnd::Clock::now());
    return qint32(std::min<qint64>(std::max(now, oldUsn + 1), std::numeric_limits<qint32>::max()));
}

// The digest is written in base64, not hex, so stored hashes compare equal only in that form.
QString SyncFiles::fileHash(const QByteArray &bytes)
{
    return QString::fromLatin1(dataMD5(bytes).toBase64());
}

// Covers which notes are live, not their content: entries a, b (marked deleted) and c hash the
// text "ac", and editing a note leaves the result as it was. The order of the ids matters, as
// another computer must arrive at the same text.
QString SyncFiles::notesHash(const QVariantMap &notesTable)
{
    QStringList ids; // QVariantMap keys are already in code-unit order
    for (auto it = notesTable.cbegin(); it != notesTable.cend(); ++it) {
        if (!it.value().toMap().value(QStringLiteral("deleted")).toBool())
            ids.append(it.key());
    }
    return fileHash(ids.join(QString()).toUtf8());
}

// Refusing a leading dot also rules out "." and "..", and refusing both slashes keeps the id a
// single path component.
bool SyncFiles::isSafeId(const QString &id)
{
    if (id.isEmpty() || id.size() > 200 || id.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// The last extension is cut off unchecked and ".vellorance" must come before it, so
// "A1.vellorance.x" gives A1.
std::optional<QString> SyncFiles::noteIdOfFile(const QString &fileName)
{
    const int last = fileName.lastIndexOf(QLatin1Char('.'));
    if (last <= 0)
        return std::nullopt;
    const QString stem = fileName.left(last);
    static const QString kNoteExtension = QStringLiteral(".vellorance");
    if (!stem.endsWith(kNoteExtension))
        return std::nullopt;
    const QString id = stem.left(stem.size() - kNoteExtension.size());
    // Also refuses a name such as ".vellorance.x", whose id would be empty.
    if (!isSafeId(id))
        return std::nullopt;
    return id;
}

// Keys come in the order recognized media, paint, list, each once; unsafe keys are dropped because
// a key ends up in a file name.
QStringList SyncFiles::mediaKeys(
    const QString &recognizeMedia, const QVariantMap &highlightPic, const QString &mediaList)
{
    QStringList keys;
    const auto add = [&keys](const QString &key) {
        if (isSafeId(key) && !keys.contains(key))
            keys.append(key);
    };
    if (!recognizeMedia.isEmpty())
        add(recognizeMedia);
    const QString paint = highlightPic.value(QStringLiteral("paint")).toString();
    if (!paint.isEmpty())
        add(paint);
    if (!mediaList.isEmpty()) {
        for (const QString &piece : mediaList.split(QLatin1Char('-'))) {
            // The list ends at its first empty piece: "a-b--c" gives a and b.
            if (piece.isEmpty())
                break;
            add(piece);
        }
    }
    return keys;
}

// Keys come out sorted, so equal maps give equal bytes; NotebookPass relies on this when it
// compares the table before and after a pass.
QByteArray SyncFiles::compactJson(const QVariantMap &object)
{
    return QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact);
}

// Valid JSON with an array at the top is refused as well.
std::optional<QVariantMap> SyncFiles::parseObject(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}

std::optional<QVariantMap> SyncFiles::readStatus(
    const std::optional<QByteArray> &bytes, const QString &notebookTitle, const QString &bookTitle)
{
    QVariantMap status;
    // No file yet: the status starts at usn 0 without a table, which reads as an empty one.
    if (!bytes) {
        status.insert(QStringLiteral("usn"), 0);
        if (!notebookTitle.isEmpty()) {
            status.insert(QStringLiteral("notebookTitle"), notebookTitle);
            if (!bookTitle.isEmpty())
                status.insert(QStringLiteral("bookTitle"), bookTitle);
        }
        return status;
    }
    const std::optional<QVariantMap> parsed = parseObject(*bytes);
    if (!parsed)
        return std::nullopt;
    status = *parsed;
    const QString tableKey = QStringLiteral("notesTable");
    if (status.contains(tableKey)) {
        const QVariant tableValue = status.value(tableKey);
        if (tableValue.typeId() != QMetaType::QVariantMap)
            return std::nullopt; // a table we cannot read is not an empty table
        QVariantMap table = tableValue.toMap();
        for (auto it = table.begin(); it != table.end(); ++it) {
            // One unreadable entry rejects the whole status, since dropping it could lose a
            // deletion mark.
            if (it.value().typeId() != QMetaType::QVariantMap)
                return std::nullopt;
            QVariantMap entry = it.value().toMap();
            // The id is filled in from the key. NotebookPass takes its comparison text after this,
            // so the filling alone does not cause a write.
            if (!entry.contains(QStringLiteral("noteid"))) {
                entry.insert(QStringLiteral("noteid"), it.key());
                it.value() = entry;
            }
        }
        status.insert(tableKey, table);
    }
    return status;
}

std::optional<QVariantMap> SyncFiles::readBookTags(const std::optional<QByteArray> &bytes)
{
    QVariantMap info;
    if (bytes) {
        const std::optional<QVariantMap> parsed = parseObject(*bytes);
        if (!parsed)
            return std::nullopt;
        info = *parsed;
    }
    // A list that is missing or of another type becomes an empty one, so both keys hold lists in
    // the result.
    for (const QString &key : { QStringLiteral("VelloraBook"), QStringLiteral("VelloraTag") }) {
        if (info.value(key).typeId() != QMetaType::QVariantList)
            info.insert(key, QVariantList());
    }
    return info;
}

std::optional<QVariantMap> SyncFiles::readTopicsMeta(const std::optional<QByteArray> &bytes)
{
    QVariantMap meta;
    if (bytes) {
        const std::optional<QVariantMap> parsed = parseObject(*bytes);
        if (!parsed)
            return std::nullopt;
        meta = *parsed;
    }
    // Members that are not objects are left as they are; an object without a topicid gets its key
    // as the id.
    for (auto it = meta.begin(); it != meta.end(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap member = it.value().toMap();
        if (!member.contains(QStringLiteral("topicid"))) {
            member.insert(QStringLiteral("topicid"), it.key());
            it.value() = member;
        }
    }
    return meta;
}

} // namespace dropbox
