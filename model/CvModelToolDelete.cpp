// Deleting notes: one place, so every link to a deleted note is cleaned up the same way (parents'
// child lists, its merge leader's link, merged members, unused media, pending review rows).
// Nothing is saved here except by the hashtag recount (which saves first) and the media
// clean-up's periodic saves.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvUndoManager.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"

namespace {

} // namespace

void CvModelTool::deleteBookNote(const QString &noteId)
{
    deleteBookNote(noteId, false, true);
}

void CvModelTool::deleteBookNote(const QString &noteId, bool clearTopicHashtags)
{
    deleteBookNote(noteId, clearTopicHashtags, true);
}

void CvModelTool::deleteBookNote(const QString &noteId, bool clearTopicHashtags, bool undo)
{
    const auto note = getNoteFromId(noteId);
    const auto context = managedObjectContext();
    if (!note || !context)
        return;
    const QString topicId = note->topicid();
    setTopicDirty(topicId);
    if (undo)
        CvUndoManager::sharedInstance()->beginUndoGroup(QStringLiteral("deleteNote"),
            { { QStringLiteral("noteid"), noteId }, { QStringLiteral("topicid"), topicId } });

    const QString leaderId = note->string(attr::kGroupnoteid);
    if (!leaderId.isEmpty()) {
        if (const auto leader = getNoteFromId(leaderId))
            leader->removeNoteLink(noteId);
    }
    for (const auto &member : getNotesInGroup(noteId))
        context->deleteObject(member);

    const QString mediaList = note->string(attr::kMediaList);
    removeAllMindLinkers(noteId);
    const bool hadHashtag = note->string(attr::kNotesText).contains(QLatin1Char('#'));
    context->deleteObject(note);
    // A deleted note leaves review too: its pending rows would otherwise keep counting as due
    // and fire reminders for a note that no longer exists. History rows stay.
    clearDueOfNote(noteId);
    if (clearTopicHashtags && hadHashtag)
        clearHashtagsOfTopic(topicId);
    removeMedias(mediaList.split(QLatin1Char('-')));

    if (undo)
        CvUndoManager::sharedInstance()->endUndoGroup();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getNotesInGroup(const QString &noteId)
{
    return StoreQuery(
        managedObjectContext(), entity::kBookNote, QStringLiteral("groupnoteid = %@"), { noteId })
        .as<CvBookNote>();
}

void CvModelTool::deleteBookNoteTree(const QString &noteId, const QString &author)
{
    QSet<QString> visited;
    deleteBookNoteTree(noteId, author, visited);
}

void CvModelTool::deleteBookNoteTree(const QString &noteId, const QString &author, QSet<QString> &visited)
{
    // visited makes each note count once per call: a child list leading back to an ancestor
    // (from sync or an import) cannot recurse without end.
    if (visited.contains(noteId))
        return;
    visited.insert(noteId);
    const auto note = getNoteFromId(noteId);
    if (note) {
        for (const QString &child : mindlinksToArray(note->string(attr::kMindlinks))) {
            if (!child.isEmpty())
                deleteBookNoteTree(child, author, visited);
        }
        const QString writer = note->string(attr::kAuthor);
        if (!author.isNull() && !writer.isNull() && writer != author)
            return;
    }
    deleteBookNote(noteId);
}

void CvModelTool::deleteBookNoteKeepingChildren(const std::shared_ptr<CvBookNote> &note)
{
    const QString noteid = note->noteid();
    const QString children = note->mindlinks();
    if (const auto parent = getParentNote(noteid); parent && !children.isEmpty()) {
        QStringList ids = mindlinksToArray(parent->mindlinks());
        const qsizetype at = ids.indexOf(noteid);
        if (at >= 0) {
            ids.removeAt(at);
            const QStringList moved = mindlinksToArray(children);
            for (qsizetype k = 0; k < moved.size(); ++k)
                ids.insert(at + k, moved[k]);
            parent->setMindlinks(arrayToMindlinks(ids));
            parent->setNote_date(fnd::Clock::now());
        }
        note->setMindlinks(QString());
    }
    deleteBookNote(noteid);
}
