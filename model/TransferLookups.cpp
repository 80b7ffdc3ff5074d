#include "model/TransferLookups.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"

using store::FetchRequest;
using store::Predicate;

namespace {

const QString kNoteEntity = QStringLiteral("BookNote");

} // namespace

QString TransferLookups::textOfItem(const QVariantMap &item)
{
    const QVariant text = item.value(QStringLiteral("text"));
    return text.typeId() == QMetaType::QString ? text.toString() : QString(QLatin1String(""));
}

QList<std::shared_ptr<CvBookNote>> TransferLookups::notesOfTopic(store::Context &context, const QString &topicId)
{
    if (topicId.isNull())
        return {};
    // A facade bound to the caller's context for this one call: the pointer does not own the
    // context (the caller does, and outlives the call).
    const std::shared_ptr<store::Context> borrowed(std::shared_ptr<void>(), &context);
    return CvModelTool::sharedInstanceWith(borrowed)->searchNote(QString(), topicId, 0, 0, true);
}

store::RecordPtr TransferLookups::first(store::Context &context, const QString &entity, const QString &key,
                                        const QString &value)
{
    if (value.isNull())
        return nullptr;
    FetchRequest request(entity, Predicate::fromFormat(QStringLiteral("%K = %@"), {key, value}));
    request.setFetchLimit(1);
    const auto found = context.fetchObjects(request);
    return found.isEmpty() ? nullptr : found.first();
}

store::RecordPtr TransferLookups::bookRecordFromMd5(store::Context &context, const QString &entity, const QString &md5)
{
    if (md5.size() < 32)
        return nullptr;
    FetchRequest request(entity);
    if (md5.size() == 64)
        request.setPredicate(QStringLiteral("md5long = %@ or md5 = %@"), {md5, md5.left(32)});
    else
        request.setPredicate(QStringLiteral("md5 = %@"), {md5});
    request.setFetchLimit(1);
    const auto found = context.fetchObjects(request);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList TransferLookups::mediaNamesOfNote(const CvBookNote &note)
{
    QStringList names;
    const QString recognized = note.string(QStringLiteral("recognize_media"));
    if (!recognized.isEmpty())
        names.append(recognized);
    const QVariant paint = note.mapValue(QStringLiteral("highlight_pic")).value(QStringLiteral("paint"));
    if (paint.typeId() == QMetaType::QString && !paint.toString().isEmpty())
        names.append(paint.toString());
    // The list keeps a "-" after every name; the scan stops at the first empty entry.
    for (const QString &name : note.string(QStringLiteral("media_list")).split(QLatin1Char('-'))) {
        if (name.isEmpty())
            break;
        names.append(name);
    }
    return names;
}

QString TransferLookups::firstLinkedNoteId(const QString &text)
{
    return CvBookNote::linkTarget(text);
}

bool TransferLookups::hasNoteLinks(const CvBookNote &note)
{
    return !note.linkNotes().isEmpty();
}

void TransferLookups::replaceAllMindLinkers(store::Context &context, const QString &oldId, const QString &newId)
{
    if (oldId.isEmpty() || newId.isEmpty())
        return;
    const auto rewrite = [&](const QString &links, bool *changed) {
        QStringList ids = links.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (QString &id : ids) {
            if (id == oldId) {
                id = newId;
                *changed = true;
            }
        }
        return ids.join(QLatin1Char('|'));
    };
    const FetchRequest request(kNoteEntity, Predicate::format(QStringLiteral("mindlinks contains %@"), oldId));
    for (const auto &note : context.fetchObjects(request)) {
        bool changed = false;
        const QString links = rewrite(note->value(QStringLiteral("mindlinks")).toString(), &changed);
        if (changed) {
            note->setValue(QStringLiteral("mindlinks"), links);
            note->setValue(QStringLiteral("note_date"), fnd::Clock::now());
        }
    }
    const auto copy = first(context, kNoteEntity, QStringLiteral("noteid"), newId);
    const auto topic = copy ? first(context, QStringLiteral("Topic"), QStringLiteral("topicid"),
                                    copy->value(QStringLiteral("topicid")).toString())
                            : nullptr;
    if (topic) {
        bool changed = false;
        const QString links = rewrite(topic->value(QStringLiteral("mindlinks")).toString(), &changed);
        if (changed)
            topic->setValue(QStringLiteral("mindlinks"), links);
    }
}

void TransferLookups::clearDueOfNote(store::Context &context, const QString &noteId)
{
    if (noteId.isNull())
        return;
    const FetchRequest request(QStringLiteral("Activity"),
                               Predicate::format(QStringLiteral("action = %@ and noteid = %@ and (visited = nil or visited = NO)"),
                                                 QStringLiteral("SpacedRepetition"), noteId));
    for (const auto &row : context.fetchObjects(request))
        context.deleteObject(row);
}

bool TransferLookups::mediaMatchesKey(const QString &md5, const QByteArray &data)
{
    return !md5.isEmpty() && DataMD5Hex(data) == md5.toLower();
}
