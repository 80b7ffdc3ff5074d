/*
 * Looks up and records what one notebook's pass works on. Full service notes are fetched on first
 * request and then answered from the shared cache, service guids are resolved to local notes of
 * the same notebook, and notes brought into step have their hashes stored and their ids listed for
 * the end of the pass.
 */
#include "sync/evernote/NotePass.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/StoreQuery.h"

edam::Note NotePass::getEvernoteFromGuid(const std::string &guid)
{
    const auto found = evernotecache.find(guid);
    if (found != evernotecache.end())
        return found->second;
    // The cached copy is returned until dropFromCache removes the guid, so a note changed on the
    // service during the pass must be dropped before it is read again.
    edam::Note note = service.getNote(target, guid, true, true);
    evernotecache[guid] = note;
    return note;
}

std::shared_ptr<CvBookNote> NotePass::getNoteByEvernoteId(const QString &guid) const
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    if (!context || guid.size() < 8)
        return nullptr; // an empty or tiny id would match every note
    // A 10-character id takes this prefix query, where limit(1) hides further matches; a full
    // 36-character guid goes to the exact query, which logs duplicates.
    if (guid.size() < 36) {
        const auto notes = StoreQuery(context, entity::kBookNote,
            QStringLiteral("evernoteid beginswith[c] %@ and topicid = %@"), { guid, topicid })
                               .limit(1)
                               .as<CvBookNote>();
        return notes.isEmpty() ? nullptr : notes.first();
    }
    const auto notes = StoreQuery(
        context, entity::kBookNote, QStringLiteral("evernoteid = %@ and topicid = %@"), { guid, topicid })
                           .as<CvBookNote>();
    if (notes.size() > 1) {
        QStringList ids;
        for (const auto &note : notes)
            ids << note->noteid();
        qCWarning(lcNoteService, "service note %s is bound to %d notes (%s); the first is used",
            qPrintable(guid), int(notes.size()), qPrintable(ids.join(QLatin1Char(','))));
    }
    return notes.isEmpty() ? nullptr : notes.first();
}

void NotePass::syncNote(CvBookNote &note)
{
    // The hashes are taken at this moment, so call this after the last change to the note.
    note.setSynchash(note.contentHash());
    note.setSyncapphash(note.appHash());
    if (!syncNoteMap.contains(note.noteid()))
        syncNoteMap << note.noteid();
}

QString NotePass::userName()
{
    if (!accountName)
        accountName = service.userName();
    return *accountName;
}
