/*
 * Carries the note tree over in both directions. Outgoing, childLinks() turns a parent's child ids
 * into service links and insertLinks() rewrites the parent's body on the service; tryAddLinks()
 * does this when no child is missing, and applyDeferred() does it for the parents left over.
 * Incoming, received guids gather in the pass's noteLinkMapEvernote, which store() mirrors into
 * the user defaults, until applyReceived() turns them into local child lists and removes the
 * stored entry. loadStored() has to run before applyReceived() for links kept by an earlier pass
 * to count.
 */
#include "sync/evernote/NoteLinks.h"

#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvModelTool.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "sync/evernote/NoteEnmlDecoder.h"

std::vector<NoteEnmlEncoder::ChildLink> NoteLinks::childLinks(const CvBookNote &note, bool *missing)
{
    std::vector<NoteEnmlEncoder::ChildLink> links;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return links;
    // An id without a local note is skipped and does not count as missing. The flag is only ever
    // set to true here, so the caller must start it at false.
    for (const QString &id : note.mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const auto child = tool->getNoteFromId(id);
        if (!child)
            continue;
        if (child->evernoteid().isEmpty()) {
            if (missing)
                *missing = true;
            continue;
        }
        links.push_back({ child->evernoteid(), child->getNoteTitle() });
    }
    return links;
}

std::optional<edam::Note> NoteLinks::tryAddLinks(
    NotePass &pass, const CvBookNote &note, const edam::Note &sent)
{
    bool missing = false;
    const auto links = childLinks(note, &missing);
    if (missing)
        return std::nullopt;
    return insertLinks(pass, links, sent);
}

std::optional<edam::Note> NoteLinks::insertLinks(
    NotePass &pass, const std::vector<NoteEnmlEncoder::ChildLink> &links, const edam::Note &enote)
{
    try {
        edam::Note current = pass.getEvernoteFromGuid(enote.guid);
        // cleanBody() removes the old links along with the en-note tags, so a repeated call
        // replaces the links instead of piling them up; header() and footer() put the tags back.
        QString body
            = NoteEnmlEncoder::header() + NoteEnmlDecoder::cleanBody(QString::fromStdString(current.content));
        for (const auto &link : links)
            body += NoteEnmlEncoder::linkElement(link, pass.links);
        body += NoteEnmlEncoder::footer();
        current.__set_content(body.toStdString());
        // The hash and length came with the fetched body and no longer fit the new one; unset,
        // they are not sent.
        current.__isset.contentHash = false;
        current.__isset.contentLength = false;
        edam::Note updated = pass.service.updateNote(pass.target, current);
        // The cached note still holds the old body, so it must go once the update is through.
        pass.dropFromCache(enote.guid);
        return updated;
    } catch (const edam::EDAMUserException &e) {
        // Only user errors and a note that was not found end in nullopt; other exceptions pass
        // through to the caller.
        qCWarning(
            lcNoteService, "links of %s not written: user error %d", enote.guid.c_str(), int(e.errorCode));
    } catch (const edam::EDAMNotFoundException &) {
        qCWarning(lcNoteService, "links of %s not written: note not found", enote.guid.c_str());
    }
    return std::nullopt;
}

void NoteLinks::store(NotePass &pass, bool remove)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // The default holds the entries of all notebooks, so the map is read, changed for this topicid
    // alone and written back whole.
    QVariantMap stored
        = fnd::ArchiveCodec::decode(defaults.dataForKey(QString::fromLatin1(kStoredMapKey))).toMap();
    if (remove || pass.noteLinkMapEvernote.isEmpty()) {
        stored.remove(pass.topicid);
    } else {
        QVariantMap links;
        for (auto it = pass.noteLinkMapEvernote.cbegin(); it != pass.noteLinkMapEvernote.cend(); ++it)
            links.insert(it.key(), it.value());
        stored.insert(pass.topicid, links);
    }
    defaults.setObject(fnd::ArchiveCodec::encode(stored), QString::fromLatin1(kStoredMapKey));
    defaults.synchronize();
}

void NoteLinks::loadStored(NotePass &pass)
{
    const QVariantMap stored = fnd::ArchiveCodec::decode(
        fnd::UserDefaults::standardUserDefaults().dataForKey(QString::fromLatin1(kStoredMapKey)))
                                   .toMap();
    const QVariantMap links = stored.value(pass.topicid).toMap();
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        // What the pass already recorded is newer than the stored copy and wins.
        if (!pass.noteLinkMapEvernote.contains(it.key()))
            pass.noteLinkMapEvernote.insert(it.key(), it.value().toStringList());
    }
}

void NoteLinks::recordReceived(NotePass &pass, const QString &parentGuid, const QStringList &links)
{
    // An unchanged list is not written again; an empty one leaves the entry alone, as removal is
    // dropReceived()'s task.
    if (links.isEmpty() || pass.noteLinkMapEvernote.value(parentGuid) == links)
        return;
    pass.noteLinkMapEvernote.insert(parentGuid, links);
    store(pass, false);
}

void NoteLinks::dropReceived(NotePass &pass, const QString &parentGuid)
{
    if (pass.noteLinkMapEvernote.remove(parentGuid) > 0)
        store(pass, false);
}

void NoteLinks::applyReceived(NotePass &pass)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    for (auto it = pass.noteLinkMapEvernote.cbegin(); tool && it != pass.noteLinkMapEvernote.cend(); ++it) {
        const auto parent = pass.getNoteByEvernoteId(it.key());
        if (!parent || it.key().size() < 36)
            continue;
        QStringList children;
        for (const QString &guid : it.value()) {
            if (const auto child = pass.getNoteByEvernoteId(guid); child && guid.size() >= 36)
                children << child->noteid();
        }
        // The last-synced copy tells who changed the children: with a copy of "a|b" and a parent
        // now at "a|b|c", the local list stays. Without a copy the received list is taken.
        const auto copy = tool->getNoteSyncFromId(parent->noteid());
        const bool changedHere = copy && copy->string(attr::kMindlinks) != parent->mindlinks();
        if (!changedHere)
            parent->setMindlinks(children.join(QLatin1Char('|')));
        pass.syncNote(*parent);
    }
    store(pass, true);
}

void NoteLinks::applyDeferred(NotePass &pass)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    for (const auto &[noteid, sent] : pass.noteLinkMapLocal) {
        const auto note = tool ? tool->getNoteFromId(noteid) : nullptr;
        if (!note || note->evernoteid().isEmpty())
            continue;
        // Called without the missing flag: children that still have no service note are left out,
        // and the rest are linked.
        const auto links = childLinks(*note);
        pass.syncNote(*note);
        // The update gave the service note a new sequence number; recording it keeps the local
        // note level with this pass's own write.
        if (const std::optional<edam::Note> updated = insertLinks(pass, links, sent))
            note->setValue(attr::kUsn, updated->updateSequenceNum);
    }
    pass.noteLinkMapLocal.clear();
}
