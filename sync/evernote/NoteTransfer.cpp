/*
 * Moves single notes between the local store and the service. Two pairs of hashes decide what
 * counts as changed: synchash against contentHash for the body, syncapphash against appHash for
 * the application data. Download creates or updates a record, or merges into one with local edits
 * using its last-synced copy as the base; upload sends whichever half differs. Notes that end up
 * in step are gathered in the pass's syncNoteMap, and clearSyncedNotes turns that list into the
 * copies the next merge starts from. Records are stored in batches, so the caller has to save once
 * more at the end.
 */
#include "sync/evernote/NoteTransfer.h"

#include "base/HotWordScanner.h"
#include "base/MD5Additions.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/foundation/MainThread.h"
#include "platform/store/Context.h"
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteEnmlDecoder.h"
#include "sync/evernote/NoteLinks.h"
#include "sync/evernote/NoteMerge.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSizeF>
#include <QUuid>

namespace {

// JSON has no size type, so a size becomes a two-element list: 12.5 by 8 turns into [12.5, 8].
// Maps and lists are walked recursively because a size may sit at any depth. Reading the text back
// gives the list, not a size.
QVariant jsonable(const QVariant &value)
{
    if (value.typeId() == QMetaType::QSizeF || value.typeId() == QMetaType::QSize) {
        const QSizeF size = value.toSizeF();
        return QVariantList { size.width(), size.height() };
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = jsonable(it.value());
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant &entry : list)
            entry = jsonable(entry);
        return list;
    }
    return value;
}

QString newUuid()
{
    AppStoreServices *services = AppStoreServices::current();
    return services ? services->GetUUID() : QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Either half is enough: a note whose text is untouched but whose application data differs counts
// as changed.
bool hasLocalChanges(const CvBookNote &note)
{
    return note.synchash() != note.contentHash() || note.syncapphash() != note.appHash();
}

// Notes are stored in batches: a pass cut short keeps what it stored, and a note sent but not yet
// stored is known again by the next pass (its application data names it).
constexpr int kNotesPerSave = 100;

// Counts calls, not changed records: 99 calls only raise the counter and the 100th stores. The
// counter lives in the pass, so the separate NoteTransfer objects of one pass share it.
void save(NotePass &pass, bool now = false)
{
    if (!now && ++pass.unsaved < kNotesPerSave)
        return;
    pass.unsaved = 0;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    if (context && context->hasChanges())
        EditCommit::save(*tool, EditCommit::Notice::ByCaller);
}

// Media and merged notes of a body, from the pass's full service note.
class PassHost : public NoteEnmlDecoder::Host
{
public:
    // The pass and the note are held by reference and must outlive the host; the leader is the
    // noteid of the note being decoded.
    PassHost(NotePass &pass, const edam::Note &enote, QString leader)
        : m_pass(pass)
        , m_note(enote)
        , m_leader(std::move(leader))
    {
    }
    void fetchMedia(const QList<NoteEnmlDecoder::MediaRef> &media) override
    {
        CvModelTool *tool = CvModelTool::sharedInstance();
        // Without a tool nothing counts as missing, so the early return below also protects the
        // unchecked use of `tool` in the loop.
        const bool missing = std::any_of(media.begin(), media.end(),
            [tool](const auto &ref) { return tool && !tool->hasMedia(ref.hash); });
        if (!missing)
            return;
        // One missing item is enough to store all media of the note. Each is filed under the MD5
        // of its bytes, so storing one that is already present uses the same key. Metadata
        // resources are left out, as mergedNoteItem reads those.
        for (const edam::Resource &resource : m_note.resources) {
            if (resource.mime == NoteEnmlEncoder::kNoteMetadataMime.toStdString())
                continue;
            const QByteArray body = QByteArray::fromStdString(resource.data.body);
            if (!body.isEmpty())
                tool->setMedia(body, DataMD5Hex(body));
        }
    }
    // Matches on type as well as hash, so an ordinary attachment is never parsed as a merged note.
    // No match gives nullopt and leaves the decision to the decoder.
    std::optional<QVariantMap> mergedNoteItem(const QString &hash) override
    {
        for (const edam::Resource &resource : m_note.resources) {
            const QByteArray body = QByteArray::fromStdString(resource.data.body);
            if (resource.mime == NoteEnmlEncoder::kNoteMetadataMime.toStdString() && DataMD5Hex(body) == hash)
                return NoteMerge::adoptMergedNote(body, m_pass.topicid, m_leader);
        }
        return std::nullopt;
    }

private:
    NotePass &m_pass;
    const edam::Note &m_note;
    QString m_leader;
};

} // namespace

QByteArray NoteTransfer::appDataJson(const QVariantMap &appData)
{
    return QJsonDocument(QJsonObject::fromVariantMap(jsonable(appData).toMap()))
        .toJson(QJsonDocument::Compact);
}

// Text that is not a JSON object gives an empty map, which download treats like a note that names
// no noteid.
QVariantMap NoteTransfer::appDataFromJson(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().toVariantMap();
}

// Answers true only when a local record was created or updated, which is what callers count. Notes
// of a special class, notes without content and edited notes without a last-synced copy answer
// false.
bool NoteTransfer::download(const edam::Note &listed, bool importClone)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    if (!context)
        return false;
    const std::string &contentClass = listed.attributes.contentClass;
    const std::string key = m_pass.consumerKey();
    // Has to come before the general prefix test, which would match this class too and drop the
    // note. Activity notes are only queued here; clearSync works through them at the end of a
    // pass.
    if (contentClass == m_pass.specialPrefix() + "Act") {
        m_pass.actStmLst.push_back(listed);
        return false;
    }
    if (contentClass.rfind(m_pass.specialPrefix(), 0) == 0)
        return false;

    const QString guid = QString::fromStdString(listed.guid);
    std::shared_ptr<CvBookNote> bound = m_pass.getNoteByEvernoteId(guid);
    int usn = listed.updateSequenceNum;
    QVariantMap appData;
    try {
        appData
            = appDataFromJson(m_pass.service.getNoteApplicationDataEntry(m_pass.target, listed.guid, key));
    } catch (const edam::EDAMNotFoundException &e) {
        // The same exception type covers two cases. An identifier starting with "NoteAttributes"
        // means the note exists but has no entry under our key, and the download goes on; anything
        // else means the note itself was not found.
        if (e.identifier != "NoteAttributes.applicationData"
            && e.identifier.rfind("NoteAttributes", 0) != 0) {
            qCInfo(lcNoteService, "Resource not found:%s", listed.guid.c_str());
            return false;
        }
        // A note already known here gets its entry written back. The number returned is kept in
        // `usn`, so our own write is not taken for someone else's change later.
        if (bound) {
            const QByteArray json = appDataJson(bound->appData());
            try {
                usn = m_pass.service.setNoteApplicationDataEntry(
                    m_pass.target, listed.guid, key, json.toStdString());
            } catch (const edam::EDAMUserException &e) {
                // A notebook the user may only read keeps the service note as it is.
                if (e.errorCode != edam::EDAMErrorCode::PERMISSION_DENIED)
                    throw;
            }
            // Goes through JSON so the map holds the same value types as one read from the
            // service, with sizes as lists.
            appData = appDataFromJson(json.toStdString());
        }
    }
    const edam::Note enote = m_pass.getEvernoteFromGuid(listed.guid);
    if (!enote.__isset.content || enote.content.empty())
        return false;

    // A clone import ignores the bound record and makes a new one, even if this guid is already
    // known here.
    std::shared_ptr<CvBookNote> note = importClone ? nullptr : bound;
    const QString appNoteid = appData.value(attr::kNoteid).toString();
    if (!note && !importClone && !appNoteid.isEmpty()) {
        const auto named = tool->getNoteFromId(appNoteid);
        // Finds a note that was sent but whose guid was not stored before the pass was cut short.
        // It is adopted only inside this notebook.
        if (named && named->topicid() == m_pass.topicid) {
            note = named;
            note->setEvernoteid(guid);
        }
    }
    const store::Record *base = nullptr;
    std::shared_ptr<CvBookNoteSync> copy;
    if (!note) {
        // A noteid already used (in another notebook, or by a clone) gets a fresh one: a notebook
        // shared by someone else must never reach the user's other notes.
        const bool used = appNoteid.isEmpty() || tool->getNoteFromId(appNoteid) != nullptr;
        note = store::recordCast<CvBookNote>(context->insertNewObject(entity::kBookNote));
        if (!note)
            return false;
        note->setNoteid(used ? newUuid() : appNoteid);
        note->setTopicid(m_pass.topicid);
        note->setEvernoteid(guid);
    } else if (hasLocalChanges(*note)) {
        // Remembered so that a read-only notebook can bring this version back later. The
        // last-synced copy serves as the base that tells local edits from the service's.
        m_pass.dirtyLst.push_back({ enote, note->noteid() });
        copy = tool->getNoteSyncFromId(note->noteid());
        if (!copy)
            return false; // the local version is sent by the upload step
        base = copy.get();
    }

    QStringList links;
    const QString body = NoteEnmlDecoder::cleanBody(QString::fromStdString(enote.content), &links);
    const QString childrenBefore = base ? base->value(attr::kMindlinks).toString() : note->mindlinks();
    // Without a base this is false and the service's links are taken. With one, differing
    // mindlinks mean the children were edited here: links just recorded are dropped again, and a
    // body without links does not clear the local ones.
    const bool childrenChanged = base && childrenBefore != note->mindlinks();
    if (!links.isEmpty()) {
        NoteLinks::recordReceived(m_pass, guid, links);
        if (childrenChanged)
            NoteLinks::dropReceived(m_pass, guid);
    } else if (!note->mindlinks().isEmpty() && !childrenChanged) {
        note->clear(attr::kMindlinks);
    }

    // Location goes first, because decodeBody below is told whether the note has a valid start
    // page.
    NoteMerge::applyLocation(*note, base, appData, m_pass.mainBook);
    PassHost host(m_pass, enote, note->noteid());
    const NoteEnmlDecoder::Body decoded
        = NoteEnmlDecoder::decodeBody(body, note->startpage().isValid(), appData, host);
    QStringList hashtags;
    try {
        hashtags = NoteEnmlDecoder::hashtags(m_pass.service.getNoteTagNames(m_pass.target, listed.guid));
    } catch (const edam::EDAMUserException &e) {
        // Losing the tags does not stop the download; the note goes on with an empty list.
        qCWarning(lcNoteService, "Download tags error: error code %d", int(e.errorCode));
    }
    NoteMerge::applyContent(*note, base, NoteEnmlDecoder::decodeTitle(QString::fromStdString(enote.title)),
        decoded, appData, hashtags);
    // Without a base the record now matches the service, so it takes the highest number seen (usn
    // 40, note 42 and a resource at 45 give 45) and is marked as in step. A merged note still has
    // edits to send, so both are left to upload.
    if (!base) {
        int effective = qMax(usn, int(enote.updateSequenceNum));
        for (const edam::Resource &resource : enote.resources)
            effective = qMax(effective, int(resource.updateSequenceNum));
        note->setValue(attr::kUsn, effective);
        m_pass.syncNote(*note);
    }
    if (!note->bookmd5().isEmpty())
        tool->addBook(note->bookmd5(), m_pass.topicid);
    save(m_pass);
    return true;
}

// Body and application data are checked separately, so a note can send both, one or neither. The
// answer tells whether anything went out.
bool NoteTransfer::upload(CvBookNote &note)
{
    bool sent = false;
    bool deferred = false;
    const std::string key = m_pass.consumerKey();
    if (note.synchash() != note.contentHash()) {
        edam::Note enote;
        bool reuse = false;
        if (!note.evernoteid().isEmpty()) {
            try {
                enote = m_pass.getEvernoteFromGuid(note.evernoteid().toStdString());
                // A service note is updated only if it is active and in this notebook. One that is
                // trashed, moved or gone is replaced by a new note, and the fields cleared below
                // cut the tie to the old guid.
                reuse = enote.active
                    && QString::fromStdString(enote.notebookGuid)
                            .compare(QString::fromStdString(m_pass.notebookGuid), Qt::CaseInsensitive)
                        == 0;
            } catch (const edam::EDAMNotFoundException &) {
                reuse = false;
            }
        }
        if (!reuse) {
            enote = edam::Note();
            enote.__set_notebookGuid(m_pass.notebookGuid);
            for (const SchemaName field :
                { attr::kUsn, attr::kSynchash, attr::kSyncapphash, attr::kEvernoteid })
                note.clear(field);
        }
        enote.__set_active(true);
        enote.__set_updated(QDateTime::currentMSecsSinceEpoch());
        // Both values came with the old body and would not describe the newly encoded one.
        enote.__isset.contentHash = false;
        enote.__isset.contentLength = false;
        // A note without a guid is encoded without child links; they are added after it has been
        // created, by tryAddLinks.
        NoteEnmlEncoder::encode(note, enote,
            note.evernoteid().isEmpty() ? std::vector<NoteEnmlEncoder::ChildLink>()
                                        : NoteLinks::childLinks(note),
            m_pass.links);
        std::vector<std::string> tags;
        // Drops the leading character, so "#physics" is sent as "physics".
        for (const QString &tag : HotWordScanner::hashtags(note.notes_text()))
            tags.push_back(tag.mid(1).toStdString());
        enote.__set_tagNames(tags);
        const QByteArray appJson = appDataJson(note.appData());
        edam::Note answered;
        try {
            if (!reuse) {
                // The application data goes with the new note, so a note created just before the
                // pass is interrupted is still known as ours (and adopted) by the next pass.
                edam::LazyMap map;
                map.__set_fullMap({ { key, appJson.toStdString() } });
                enote.attributes.__set_applicationData(map);
                enote.__isset.attributes = true;
                answered = m_pass.service.createNote(m_pass.target, enote);
                note.setEvernoteid(QString::fromStdString(answered.guid));
                // The application data travelled with the new note, so recording its hash here
                // spares the separate call further down.
                note.setSyncapphash(note.appHash());
                qCInfo(lcNoteService, "created %s for note %s", answered.guid.c_str(),
                    qPrintable(note.noteid()));
            } else {
                answered = m_pass.service.updateNote(m_pass.target, enote);
                // The cached note is now one version behind; a later read in this pass has to
                // fetch it again.
                m_pass.dropFromCache(enote.guid);
            }
        } catch (const edam::EDAMUserException &e) {
            // Invalid content costs only this note: synchash stays different, so the next pass
            // tries again, and the engine is told at once. Any other user error is passed on and
            // ends the upload loop.
            if (e.errorCode != edam::EDAMErrorCode::ENML_VALIDATION)
                throw;
            qCWarning(lcNoteService, "note %s refused as invalid ENML (%d bytes); kept for the next pass",
                qPrintable(note.noteid()), int(enote.content.size()));
            const QVariantMap error { { QStringLiteral("topicid"), m_pass.topicid },
                { QStringLiteral("noteid"), note.noteid() }, { QStringLiteral("code"), int(e.errorCode) } };
            EverNoteEngineReports *engine = &m_pass.engine;
            fnd::MainThread::sync([engine, error] { engine->syncError(error); });
            save(m_pass);
            return false;
        }
        if (!note.mindlinks().isEmpty()) {
            if (const std::optional<edam::Note> linked = NoteLinks::tryAddLinks(m_pass, note, answered)) {
                note.setSynchash(note.contentHash());
                note.setValue(attr::kUsn, linked->updateSequenceNum);
            } else {
                // The links could not be added yet, so the answer is kept for the deferred step.
                // synchash is left alone and the note stays out of syncNoteMap, so an interruption
                // before then leaves it marked as changed.
                m_pass.noteLinkMapLocal[note.noteid()] = answered;
                deferred = true;
            }
        } else {
            note.setSynchash(note.contentHash());
            note.setValue(attr::kUsn, answered.updateSequenceNum);
        }
        sent = true;
    }
    if (!note.evernoteid().isEmpty()) {
        if (note.syncapphash() != note.appHash()) {
            const int usn = m_pass.service.setNoteApplicationDataEntry(m_pass.target,
                note.evernoteid().toStdString(), key, appDataJson(note.appData()).toStdString());
            // This call follows the body's and so returns the later number, which replaces the one
            // stored above.
            note.setValue(attr::kUsn, usn);
            sent = true;
        }
        note.setSyncapphash(note.appHash());
    }
    // Unchanged notes are listed too, so their copies are refreshed as well. The test keeps each
    // noteid in the list once.
    if (!deferred && !m_pass.syncNoteMap.contains(note.noteid()))
        m_pass.syncNoteMap << note.noteid();
    save(m_pass);
    return sent;
}

// Depends on the local record being there already, and answers false when no note carries this
// guid. The recognition XML is stored as media under its MD5, and the note keeps only that key and
// the plain text.
bool NoteTransfer::recognize(const edam::Note &full)
{
    if (full.attributes.contentClass.rfind(m_pass.specialPrefix(), 0) == 0)
        return false;
    const auto note = m_pass.getNoteByEvernoteId(QString::fromStdString(full.guid));
    if (!note)
        return false;
    const std::optional<NoteEnmlDecoder::Recognition> found = NoteEnmlDecoder::recognition(full.resources);
    if (!found)
        return false;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString key = DataMD5Hex(found->xml);
    tool->setMedia(found->xml, key);
    note->setRecognize_media(key);
    note->setRecognize_text(found->text);
    // The number is only ever raised: 45 with recognition at 50 becomes 50, while recognition at
    // 40 leaves 45.
    if (found->largestUsn > note->value(attr::kUsn).toInt())
        note->setValue(attr::kUsn, found->largestUsn);
    note->updateMediaList();
    save(m_pass);
    return true;
}

// Writes the state that download later reads as its merge base, so it must run after the last
// change to the listed fields. It does not save; the caller does.
void NoteTransfer::clearSyncedNotes()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    if (!context)
        return;
    static const QList<SchemaName> kFields
        = { attr::kNotetitle, attr::kMindlinks, attr::kMindpos, attr::kHighlightStyle, attr::kNotes,
              attr::kHighlightText, attr::kHighlightPic, attr::kStartpos, attr::kStartpage, attr::kEndpos,
              attr::kEndpage, attr::kHighlights, attr::kGroupnoteid, attr::kTopicid, attr::kEvernoteid };
    for (const QString &noteid : std::as_const(m_pass.syncNoteMap)) {
        const auto note = tool->getNoteFromId(noteid);
        // A note deleted since it was listed gets no copy.
        if (!note)
            continue;
        auto copy = tool->getNoteSyncFromId(noteid);
        if (!copy) {
            copy = store::recordCast<CvBookNoteSync>(context->insertNewObject(entity::kBookNoteSync));
            if (!copy)
                continue;
            copy->setNoteid(noteid);
        }
        for (const SchemaName field : kFields)
            copy->setValue(field, note->value(field));
    }
    // Emptied so that a second call in the same pass has nothing left to copy.
    m_pass.syncNoteMap.clear();
}
