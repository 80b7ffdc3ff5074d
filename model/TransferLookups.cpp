/*
 * Finds notes and records in the given context and checks media bytes against their keys. The
 * record lookups bind values as arguments and fetch at most one match. The media checks all rest
 * on verifiedMediaKey(), whose null answer means no match.
 */
#include "model/TransferLookups.h"

#include "base/MD5Additions.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"

using store::FetchRequest;
using store::Predicate;

QList<std::shared_ptr<CvBookNote>> TransferLookups::notesOfTopic(
    store::Context &context, const QString &topicId)
{
    if (topicId.isNull())
        return {};
    return CvModelTool::boundTo(context)->searchNote(QString(), topicId, 0, 0, true);
}

store::RecordPtr TransferLookups::first(
    store::Context &context, const QString &entity, const QString &key, const QString &value)
{
    // Null is refused, but an empty string is looked up like other values.
    if (value.isNull())
        return nullptr;
    FetchRequest request(entity, Predicate::fromFormat(QStringLiteral("%K = %@"), { key, value }));
    request.setFetchLimit(1);
    const auto found = context.fetchObjects(request);
    return found.isEmpty() ? nullptr : found.first();
}

store::RecordPtr TransferLookups::bookRecordFromMd5(
    store::Context &context, const QString &entity, const QString &md5)
{
    if (md5.size() < 32)
        return nullptr;
    FetchRequest request(entity);
    // A 64-character identity also matches on its first 32 characters, which finds records that
    // hold only the short form; lengths from 33 to 63 are compared whole.
    if (md5.size() == 64)
        request.setPredicate(QStringLiteral("md5long = %@ or md5 = %@"), { md5, md5.left(32) });
    else
        request.setPredicate(QStringLiteral("md5 = %@"), { md5 });
    request.setFetchLimit(1);
    const auto found = context.fetchObjects(request);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList TransferLookups::mediaNamesOfNote(const CvBookNote &note)
{
    QStringList names;
    const QString recognized = note.string(attr::kRecognizeMedia);
    if (!recognized.isEmpty())
        names.append(recognized);
    const QVariant paint = note.mapValue(attr::kHighlightPic).value(QStringLiteral("paint"));
    // The type check keeps toString() from turning a number or other value into a media name.
    if (paint.typeId() == QMetaType::QString && !paint.toString().isEmpty())
        names.append(paint.toString());
    // The list keeps a "-" after every name; the scan stops at the first empty entry.
    for (const QString &name : note.string(attr::kMediaList).split(QLatin1Char('-'))) {
        // "a-b-" splits into a, b and an empty end, giving a and b; "a--b" gives only a.
        if (name.isEmpty())
            break;
        names.append(name);
    }
    return names;
}

bool TransferLookups::mediaMatchesKey(const QString &md5, const QByteArray &data)
{
    return !verifiedMediaKey(md5, data).isNull();
}

QString TransferLookups::verifiedMediaKey(const QString &md5, const QByteArray &data)
{
    if (md5.isEmpty())
        return {};
    const QString key = md5.toLower();
    // The digest is compared with the lower-case key, so an upper-case spelling of the right hash
    // passes and comes back in lower case.
    return DataMD5Hex(data) == key ? key : QString();
}

bool TransferLookups::verifyMediaRow(QVariantMap *row)
{
    const QString md5 = row->value(attr::kMd5).toString();
    const QString key = verifiedMediaKey(md5, row->value(attr::kData).toByteArray());
    if (key.isNull())
        return false;
    // The row is written only when the spelling differs; a failed check has already returned and
    // left it untouched.
    if (key != md5)
        row->insert(attr::kMd5, key);
    return true;
}
