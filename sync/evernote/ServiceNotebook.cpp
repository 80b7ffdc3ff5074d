/*
 * Keeps one local topic and its service notebook in step, with the usn and the content hash stored
 * on the topic deciding the direction. syncTopic() takes one of three paths: a topic without
 * evernoteid gets a new notebook, a hash that differs sends the local data, and otherwise a higher
 * usn on the service is read back. Creating a notebook, or sending changes to one of the account's
 * own, also rewrites the cover through createTopicCover(). Each path stores a fresh hash after its
 * work, so that the next call does not take the result for a local edit.
 */
#include "sync/evernote/ServiceNotebook.h"

#include "base/Localized.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/StoreQuery.h"
#include "platform/foundation/PngImage.h"
#include "sync/evernote/NoteEnmlDecoder.h"
#include "sync/evernote/NoteTransfer.h"

#include <QBuffer>
#include <QImage>

namespace {

int usnOf(const CvTopic &topic)
{
    return topic.value(attr::kUsn).toInt();
}

// The notebook's answer and the cover's answer both pass through here, and the higher one has to
// remain: with 50 stored, 47 is ignored and 52 is kept.
void raiseUsn(CvTopic &topic, int usn)
{
    if (usn > usnOf(topic))
        topic.setValue(attr::kUsn, usn);
}

QByteArray pngOfThumbnail(const QVariant &thumbnail)
{
    if (thumbnail.canConvert<fnd::PngImage>())
        return thumbnail.value<fnd::PngImage>().png();
    if (thumbnail.typeId() == QMetaType::QByteArray)
        return thumbnail.toByteArray();
    const QImage image = thumbnail.value<QImage>();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Runs `attempt` with the names n = 1, 2, ... while the service answers that the name is taken.
template <typename Attempt> auto withFreeName(const QString &title, Attempt attempt)
{
    // The loop is left only by a return or a throw. For the title "Physics" it tries "Physics",
    // "Physics_2" and so on to "Physics_99"; a conflict on the last name goes to the caller, and
    // any other error does so at once.
    for (int n = 1;; ++n) {
        try {
            return attempt(ServiceNotebook::serviceName(title, n).toStdString());
        } catch (const edam::EDAMUserException &e) {
            if (e.errorCode != edam::EDAMErrorCode::DATA_CONFLICT)
                throw;
            if (n >= ServiceNotebook::kLastSuffix) {
                qCWarning(lcNoteService, "every name up to _%d is taken", ServiceNotebook::kLastSuffix);
                throw;
            }
        }
    }
}

} // namespace

QString ServiceNotebook::serviceName(const QString &title, int n)
{
    const QString trimmed = title.trimmed();
    if (n <= 1)
        return trimmed.left(kMaxNameLength);
    // The suffix is measured before the cut: a title of 120 characters with n = 12 keeps 97 of
    // them, and "_12" brings the name to exactly 100.
    const QString suffix = QStringLiteral("_%1").arg(n);
    return trimmed.left(kMaxNameLength - suffix.size()) + suffix;
}

std::optional<edam::Note> ServiceNotebook::findCover(NotePass &pass, const std::string &notebookGuid)
{
    edam::NoteFilter filter;
    filter.__set_notebookGuid(notebookGuid);
    filter.__set_words("contentClass:" + pass.specialPrefix() + "Cov");
    const edam::NoteList found = pass.service.findNotes(pass.target, filter, 0, 10);
    if (found.notes.empty())
        return std::nullopt;
    return found.notes.front();
}

void ServiceNotebook::createTopicCover(NotePass &pass, CvTopic &topic)
{
    try {
        edam::Note cover;
        // An existing cover is updated under its own guid, so rewrites do not pile up covers. This
        // relies on findCover() searching for the same content class that is set below.
        if (std::optional<edam::Note> existing = findCover(pass, pass.notebookGuid))
            cover = pass.getEvernoteFromGuid(existing->guid);
        else
            cover.__set_notebookGuid(pass.notebookGuid);
        cover.__set_active(true);
        cover.attributes.__set_contentClass(pass.specialPrefix() + "Cov");
        // NotebookBindingOperation reads these two keys on another computer; without bookmd5 it
        // leaves the notebook unbound.
        QVariantMap app { { QStringLiteral("topicid"), topic.topicid() } };
        if (!topic.localbookmd5().isEmpty())
            app.insert(QStringLiteral("bookmd5"), topic.localbookmd5());
        edam::LazyMap map;
        map.__set_fullMap({ { pass.consumerKey(), NoteTransfer::appDataJson(app).toStdString() } });
        cover.attributes.__set_applicationData(map);
        // Setting a field inside attributes does not flag attributes itself as set, and Thrift
        // leaves an optional field without its flag out of the request.
        cover.__isset.attributes = true;
        std::vector<edam::Resource> resources;
        QString body = NoteEnmlEncoder::header();
        const QVariantList thumbnails = topic.listValue(attr::kThumbnails);
        const QByteArray picture = thumbnails.isEmpty() ? QByteArray() : pngOfThumbnail(thumbnails.first());
        if (!picture.isEmpty()) {
            body += NoteEnmlEncoder::mediaElement(picture, QStringLiteral("image/png"))
                + QStringLiteral("<br/>");
            resources.push_back(NoteEnmlEncoder::resource(picture, QStringLiteral("image/png")));
        }
        const QByteArray record = topic.jsonData();
        body += NoteEnmlEncoder::mediaElement(record, NoteEnmlEncoder::kNotebookMetadataMime);
        resources.push_back(NoteEnmlEncoder::resource(record, NoteEnmlEncoder::kNotebookMetadataMime));
        body += NoteEnmlEncoder::footer();
        cover.__set_content(body.toStdString());
        // On a rewritten cover the hash and the length still describe the old body, so their flags
        // are cleared and they are not sent along with the new one.
        cover.__isset.contentHash = false;
        cover.__isset.contentLength = false;
        cover.__set_resources(resources);
        cover.__set_title(
            QStringLiteral("%1/%2").arg(topic.title(), localized("BookCover")).left(255).toStdString());
        edam::Note answered;
        if (cover.__isset.guid && !cover.guid.empty()) {
            answered = pass.service.updateNote(pass.target, cover);
            pass.dropFromCache(cover.guid);
        } else {
            answered = pass.service.createNote(pass.target, cover);
        }
        // Counting this write as seen keeps syncTopic() from reading the same cover back as news
        // on a later call.
        raiseUsn(topic, answered.updateSequenceNum);
    } catch (const edam::EDAMUserException &e) {
        qCWarning(lcNoteService, "cover note of %s not written: user error %d", qPrintable(topic.topicid()),
            int(e.errorCode));
    }
}

void ServiceNotebook::syncTopic(NotePass &pass, CvTopic &topic, const std::optional<edam::Notebook> &remote,
    const std::optional<edam::LinkedNotebook> &linkedRecord)
{
    if (topic.string(attr::kEvernoteid).isEmpty()) {
        // The guids, usns and hashes remembered on the topic and its notes belong to an earlier
        // notebook and do not hold for the one about to be made, so they go before the create
        // call.
        for (const SchemaName field : { attr::kUsn, attr::kDelnotes, attr::kSynchash })
            topic.clear(field);
        CvModelTool *tool = CvModelTool::sharedInstance();
        for (const auto &note : StoreQuery(tool->managedObjectContext(), entity::kBookNote,
                 QStringLiteral("topicid = %@"), { topic.topicid() })
                                    .as<CvBookNote>()) {
            for (const SchemaName field :
                { attr::kEvernoteid, attr::kUsn, attr::kSynchash, attr::kSyncapphash })
                note->clear(field);
        }
        edam::Notebook created;
        try {
            created = withFreeName(topic.title(), [&](const std::string &name) {
                edam::Notebook notebook;
                notebook.__set_name(name);
                notebook.__set_stack(localized("AppName").toStdString());
                return pass.service.createNotebook(pass.target, notebook);
            });
        } catch (const edam::EDAMUserException &e) {
            if (e.errorCode == edam::EDAMErrorCode::PERMISSION_DENIED)
                return;
            if (e.errorCode == edam::EDAMErrorCode::BAD_DATA_FORMAT)
                qCWarning(lcNoteService, "notebook name of %s refused (%d bytes)",
                    qPrintable(topic.topicid()), int(serviceName(topic.title()).toUtf8().size()));
            throw;
        }
        // Has to precede createTopicCover(), which both searches for the cover and files it by
        // pass.notebookGuid.
        pass.notebookGuid = created.guid;
        topic.setString(attr::kEvernoteid, QString::fromStdString(created.guid));
        raiseUsn(topic, created.updateSequenceNum);
        createTopicCover(pass, topic);
        topic.setString(attr::kSynchash, topic.contentHash());
        // This is the name NotebookBindingOperation compares with the account's user before it
        // re-binds a local notebook.
        topic.setString(attr::kAuthor, pass.userName());
        topic.setValue(attr::kIschina, pass.service.isChina());
        return;
    }
    if (topic.string(attr::kSynchash) != topic.contentHash()) {
        try {
            int usn = 0;
            if (pass.linked && linkedRecord) {
                usn = withFreeName(topic.title(), [&](const std::string &name) {
                    edam::LinkedNotebook record = *linkedRecord;
                    record.__set_shareName(name);
                    return pass.service.updateLinkedNotebook(record);
                });
            } else if (remote) {
                usn = withFreeName(topic.title(), [&](const std::string &name) {
                    edam::Notebook notebook = *remote;
                    notebook.__set_name(name);
                    return pass.service.updateNotebook(notebook);
                });
                raiseUsn(topic, usn);
                createTopicCover(pass, topic);
            }
            raiseUsn(topic, usn);
        } catch (const edam::EDAMUserException &e) {
            if (e.errorCode != edam::EDAMErrorCode::PERMISSION_DENIED)
                throw;
            // The old hash stays, so the rename is tried again on the next call.
            return;
        }
        topic.setString(attr::kSynchash, topic.contentHash());
        return;
    }
    // A user or not-found error ends the read-back quietly, while system and transport errors go
    // on to the pass.
    try {
        const int remoteUsn = pass.linked ? (linkedRecord ? linkedRecord->updateSequenceNum : 0)
                                          : (remote ? remote->updateSequenceNum : 0);
        // With the topic at usn 40 and the service notebook at 45 named "Optics", the topic takes
        // that title and 45. The new hash keeps the title from being sent back as a local edit. A
        // cover at 47 is then still newer and is read as well.
        if (usnOf(topic) < remoteUsn) {
            const std::string name
                = pass.linked ? (linkedRecord ? linkedRecord->shareName : "") : (remote ? remote->name : "");
            if (!name.empty())
                topic.setTitle(QString::fromStdString(name));
            raiseUsn(topic, remoteUsn);
            topic.setString(attr::kSynchash, topic.contentHash());
        }
        const std::optional<edam::Note> cover = findCover(pass, pass.notebookGuid);
        if (cover && cover->updateSequenceNum > usnOf(topic)) {
            const edam::Note full = pass.getEvernoteFromGuid(cover->guid);
            for (const edam::Resource &resource : full.resources) {
                if (resource.mime != NoteEnmlEncoder::kNotebookMetadataMime.toStdString())
                    continue;
                // Only the tree and the notebook's lists come from the cover: the rest is ours.
                const QVariantMap kept = topic.valuesExcept({});
                // The archived record is applied as a whole, so the local values are saved before
                // it and put back after it. The four lists are then taken from the snapshot made
                // in between; restoring the local values after that step would undo them.
                topic.setJsonData(QByteArray::fromStdString(resource.data.body));
                const QVariantMap received = topic.valuesExcept({});
                for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                    topic.setValue(it.key(), it.value());
                for (const SchemaName field :
                    { attr::kMindlinks, attr::kBooklist, attr::kTaglist, attr::kThumbnails })
                    topic.setValue(field, received.value(field));
            }
            // Moves up even when no resource had the metadata type, so the same cover is not
            // fetched again on the next call.
            topic.setValue(attr::kUsn, cover->updateSequenceNum);
            topic.setString(attr::kSynchash, topic.contentHash());
        }
    } catch (const edam::EDAMUserException &) {
    } catch (const edam::EDAMNotFoundException &) {
    }
}
