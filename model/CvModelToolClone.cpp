// Cloning notes into a notebook of the same store: each note with its subtree of children and
// the notes merged into it, every copy under a new id, links among the copies pointing at the
// copies. Copies are inserted into the receiver's context; nothing is saved here.
//
// A child list or merge link that leads back to a note whose cloning is under way would recurse
// for ever (its clone-map entry is made only after its subtree); such a link is passed over.
// A "LinkNote" comment whose merged note no longer exists is kept as it is instead of pointing
// at a fresh id that names no record.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/ManagedObjectCloner.h"
#include "model/TransferLookups.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"

namespace {

QStringList childIds(const QString &mindlinks)
{
    QStringList out;
    for (const QString &id : mindlinks.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (!out.contains(id))
            out.append(id);
    }
    return out;
}

} // namespace

QStringList CvModelTool::cloneNote(
    const std::shared_ptr<CvBookNote> &note, const QString &topicId, NoteCloneMap &map, NoteList &linkArray)
{
    QSet<QString> inProgress;
    return cloneNoteGuarded(note, topicId, map, linkArray, inProgress);
}

QStringList CvModelTool::cloneNoteGuarded(const std::shared_ptr<CvBookNote> &source, const QString &topicId,
    NoteCloneMap &map, NoteList &linkArray, QSet<QString> &inProgress)
{
    const auto context = managedObjectContext();
    if (!source || !context)
        return {};
    const QString sourceId = source->noteid();
    if (map.contains(sourceId))
        return map.value(sourceId);
    if (!sourceId.isNull() && inProgress.contains(sourceId))
        return {};
    inProgress.insert(sourceId);

    addBook(source->string(attr::kBookmd5), topicId);
    const auto copy = store::recordCast<CvBookNote>(ManagedObjectCloner::clone(source, *context));
    if (!copy)
        return {};

    QStringList childResults;
    QStringList newChildren;
    for (const QString &id : childIds(source->string(attr::kMindlinks))) {
        const auto child = store::recordCast<CvBookNote>(
            TransferLookups::first(*context, entity::kBookNote, attr::kNoteid, id));
        if (!child || child == copy)
            continue;
        const QStringList result = cloneNoteGuarded(child, topicId, map, linkArray, inProgress);
        if (result.isEmpty())
            continue;
        newChildren.append(result.first());
        childResults.append(result);
    }

    const QString newId = fnd::Uuid::createString();
    copy->setString(attr::kMindlinks, newChildren.join(QLatin1Char('|')));
    copy->setNoteid(newId);
    copy->setTopicid(topicId);
    for (const SchemaName key :
        { attr::kEvernoteid, attr::kUsn, attr::kSyncapphash, attr::kSynchash, attr::kAuthor })
        copy->clear(key);
    const QString user
        = fnd::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("corvane_icloudcurrentuser"));
    if (!user.isEmpty())
        copy->setString(attr::kAuthor, user);
    if (!source->linkNotes().isEmpty())
        linkArray.append(copy);

    QStringList mergedResults;
    QVariantList comments = copy->listValue(attr::kNotes);
    bool changed = false;
    for (QVariant &entry : comments) {
        QVariantMap item = entry.toMap();
        if (item.value(QStringLiteral("type")).toString() != QLatin1String("LinkNote"))
            continue;
        const auto merged = store::recordCast<CvBookNote>(TransferLookups::first(
            *context, entity::kBookNote, attr::kNoteid, item.value(attr::kNoteid).toString()));
        if (!merged || merged == copy)
            continue;
        const QStringList result = cloneNoteGuarded(merged, topicId, map, linkArray, inProgress);
        if (result.isEmpty())
            continue;
        for (const QString &id : result) {
            const auto made = TransferLookups::first(*context, entity::kBookNote, attr::kNoteid, id);
            if (made && made->value(attr::kGroupnoteid).toString() == sourceId)
                made->setValue(attr::kGroupnoteid, newId);
        }
        item.insert(attr::kNoteid, result.first());
        entry = item;
        changed = true;
        mergedResults.append(result);
    }
    // Stored raw: only link ids changed, which no derived field shows, and the list-storing
    // operation of the note would release and delete the source's merged notes named before.
    if (changed)
        copy->setValue(attr::kNotes, comments);

    QStringList result { newId };
    result.append(childResults);
    result.append(mergedResults);
    inProgress.remove(sourceId);
    if (!sourceId.isNull())
        map.insert(sourceId, result);
    return result;
}

QStringList CvModelTool::cloneNote(const std::shared_ptr<CvBookNote> &note, const QString &topicId)
{
    NoteCloneMap map;
    NoteList links;
    return cloneNote(note, topicId, map, links);
}

QStringList CvModelTool::cloneNotes(
    const NoteList &notes, const QString &topicId, NoteCloneMap &map, NoteList &linkArray)
{
    QStringList ids;
    QSet<QString> seen;
    for (const auto &note : notes) {
        for (const QString &id : cloneNote(note, topicId, map, linkArray)) {
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
    }
    return ids;
}

QStringList CvModelTool::cloneNotes(const NoteList &notes, const QString &topicId, NoteCloneMap &map)
{
    NoteList links;
    const QStringList ids = cloneNotes(notes, topicId, map, links);
    rewriteTextLinks(links, map);
    return ids;
}

QStringList CvModelTool::cloneNotes(const NoteList &notes, const QString &topicId)
{
    NoteCloneMap map;
    return cloneNotes(notes, topicId, map);
}

void CvModelTool::rewriteTextLinks(const NoteList &copies, const NoteCloneMap &map)
{
    for (const auto &copy : copies) {
        QVariantList comments = copy->listValue(attr::kNotes);
        bool changed = false;
        for (QVariant &entry : comments) {
            QVariantMap item = entry.toMap();
            if (item.value(QStringLiteral("type")).toString() != QLatin1String("TextNote"))
                continue;
            QString text = CvBookNote::itemText(item);
            // Only the first link of a text is followed.
            const QString linked = CvBookNote::linkTarget(text);
            if (linked.isNull() || !map.contains(linked) || map.value(linked).isEmpty())
                continue;
            text.replace(linked, map.value(linked).first());
            item.insert(QStringLiteral("text"), text);
            entry = item;
            changed = true;
        }
        // The whole list goes back through the note, so its derived text names the copies too.
        // Link items are untouched here: no merged note is released.
        if (changed)
            copy->setNotesAndUpdateMediaList(comments);
    }
}
