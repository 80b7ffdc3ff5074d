/*
 * Opens each notebook guid it was given, reads the cover note there and leaves a local CvTopic
 * bound to that guid, or nothing when the cover is missing or names no book. main() sets up the
 * thread's store context and walks the guids; bind() handles one of them, first all the service
 * reads, then the store changes. The changes gather in the shared context and are saved once at
 * the end, so an exception that reaches main() drops the work of every guid. Both exits of main()
 * queue syncEvernote() on the main thread.
 */
#include "sync/evernote/NotebookBindingOperation.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/PngImage.h"
#include "platform/store/Context.h"
#include "sync/evernote/Evernote.h"
#include "sync/evernote/NoteTransfer.h"

#include <QDateTime>
#include <QUuid>

NotebookBindingOperation::NotebookBindingOperation(
    QStringList notebooks, QStringList linked, EverNoteEngineReports &engine, NoteServiceAccount account)
    : m_notebooks(std::move(notebooks))
    , m_linked(std::move(linked))
    , m_engine(engine)
    , m_account(std::move(account))
{
    setThreadPriority(QThread::LowestPriority);
}

void NotebookBindingOperation::main()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    // A plain pointer is captured in place of this because the call queued at the end may run
    // after main() has returned.
    EverNoteEngineReports *engine = &m_engine;
    if (!context) {
        fnd::MainThread::async([engine] { engine->syncEvernote(); });
        return;
    }
    // The observer has to be in place before the save below and is removed only after it, since it
    // is what carries the new and re-bound notebooks to the main context.
    const int token = context->addDidSaveObserver([](const store::SaveEvent &event) {
        if (AppStoreServices *services = AppStoreServices::current())
            services->mergeChangesToMain(event);
    });
    // Drops whatever this thread's context still held, so the one save contains only what this run
    // made.
    context->reset();
    QStringList guids;
    for (const QString &guid : m_notebooks + m_linked) {
        if (!guids.contains(guid))
            guids << guid;
    }
    Evernote service(m_account);
    try {
        const QString userName = service.userName();
        // A guid that is in both lists is handled once, as a linked one.
        for (const QString &guid : guids)
            bind(service, guid, m_linked.contains(guid), userName);
        if (context->hasChanges() && !EditCommit::save(*tool, EditCommit::Notice::ByCaller).isStored())
            qCWarning(lcNoteService, "save err: the adopted notebooks were not stored");
    } catch (const edam::EDAMSystemException &e) {
        qCWarning(lcNoteService, "binding: system error %d", int(e.errorCode));
        context->reset();
        if (e.errorCode == edam::EDAMErrorCode::RATE_LIMIT_REACHED) {
            const double seconds = e.__isset.rateLimitDuration ? double(e.rateLimitDuration) : 0.0;
            fnd::MainThread::sync([engine, seconds] { engine->rateLimitReached(seconds); });
        }
    } catch (const std::exception &e) {
        qCWarning(lcNoteService, "binding failed: %s", e.what());
        context->reset();
    }
    context->removeDidSaveObserver(token);
    fnd::MainThread::async([engine] { engine->syncEvernote(); });
}

void NotebookBindingOperation::bind(
    Evernote &service, const QString &guid, bool linked, const QString &userName)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::string key = service.consumerKey().toStdString();
    NoteStoreTarget target;
    std::string searchGuid;
    QString title;
    try {
        if (linked) {
            const std::optional<edam::LinkedNotebook> record = service.getLinkedNotebook(guid.toStdString());
            const std::optional<LinkedNoteStore> store
                = record ? service.setLinkedNotestore(guid.toStdString()) : std::nullopt;
            if (!store)
                return;
            title = QString::fromStdString(record->shareName);
            target = store->target;
            // For a linked notebook two guids are in play: guid names the link record and is what
            // the topic gets bound to, while searchGuid names the notebook inside the other store
            // and serves only to find the cover.
            searchGuid = store->notebookGuid;
        } else {
            title = QString::fromStdString(service.getNotebook(guid.toStdString()).name);
            target = service.ownTarget();
            searchGuid = guid.toStdString();
        }
    } catch (const edam::EDAMNotFoundException &) {
        qCInfo(lcNoteService, "notebook %s is gone from the service", qPrintable(guid));
        QString topicid;
        // The id is copied out as a string, so no record of this thread's context travels to the
        // main thread.
        if (const auto topic = tool->getTopicFromEvernoteId(guid))
            topicid = topic->topicid();
        if (!topicid.isEmpty()) {
            EverNoteEngineReports *engine = &m_engine;
            fnd::MainThread::sync([engine, topicid] { engine->deleteTopic(topicid); });
        }
        return;
    } catch (const edam::EDAMUserException &e) {
        qCWarning(lcNoteService, "Binding topic error: error code %d", int(e.errorCode));
        return;
    }

    QString bookmd5;
    QString coverTopicid;
    QByteArray picture;
    try {
        edam::NoteFilter filter;
        filter.__set_notebookGuid(searchGuid);
        filter.__set_words("contentClass:" + key + ".Corvane.Cov");
        const edam::NoteList found = service.findNotes(target, filter, 0, 10);
        if (found.notes.empty())
            return; // made by another program: stays unbound
        const edam::Note cover = service.getNote(target, found.notes.front().guid, true, false);
        // createTopicCover() puts the picture first when it has one, and otherwise the archived
        // record is the first resource. These bytes may therefore not be an image, which is why
        // they are tested for a PNG signature before they become the thumbnail.
        if (!cover.resources.empty())
            picture = QByteArray::fromStdString(cover.resources.front().data.body);
        const QVariantMap app
            = NoteTransfer::appDataFromJson(service.getNoteApplicationDataEntry(target, cover.guid, key));
        bookmd5 = app.value(QStringLiteral("bookmd5")).toString();
        coverTopicid = app.value(QStringLiteral("topicid")).toString();
    } catch (const edam::EDAMNotFoundException &) {
        qCInfo(lcNoteService, "Resource not found:%s", qPrintable(guid));
        return;
    } catch (const edam::EDAMUserException &e) {
        qCWarning(lcNoteService, "Binding topic error: error code %d", int(e.errorCode));
        return;
    }
    if (bookmd5.isEmpty())
        return;

    const auto book = tool->getBookFromMd5(bookmd5);
    std::shared_ptr<CvTopic> topic = tool->getTopicFromEvernoteId(guid);
    // With a cover key T1 and a local T1 whose author is empty or equals userName, T1 takes this
    // guid. If T1 has another author or is a link it is left alone, and a fresh id is made further
    // down because T1 is taken.
    if (!topic && !coverTopicid.isEmpty() && !linked) {
        const auto named = tool->getTopicFromId(coverTopicid);
        const QString author = named ? named->string(attr::kAuthor) : QString();
        if (named && !named->boolValue(attr::kIslink) && (author.isEmpty() || author == userName)) {
            named->setString(attr::kEvernoteid, guid);
            topic = named;
        }
    }
    if (topic)
        return;
    QString topicid = coverTopicid;
    if (topicid.isEmpty() || tool->getTopicFromId(topicid)) {
        AppStoreServices *services = AppStoreServices::current();
        topicid = services ? services->GetUUID() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    auto created = store::recordCast<CvTopic>(tool->managedObjectContext()->insertNewObject(entity::kTopic));
    if (!created)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    created->setTopicid(topicid);
    created->setValue(attr::kDate, now);
    created->setLocalbookmd5(bookmd5);
    created->setTitle(title);
    created->setString(attr::kEvernoteid, guid);
    created->setSyncdirty(true);
    created->setValue(attr::kLastvisit, now);
    created->setValue(attr::kSyncmode, 2);
    if (linked)
        created->setValue(attr::kIslink, true);
    const fnd::PngImage png(picture);
    const QVariant bookThumbnail = book ? book->value(attr::kThumbnail) : QVariant();
    if (png.hasPngSignature())
        created->setValue(attr::kThumbnails, QVariantList { QVariant::fromValue(png) });
    else if (bookThumbnail.isValid())
        created->setValue(attr::kThumbnails, QVariantList { bookThumbnail });
    // Taken last, after the title and the other fields are set, so that syncTopic() finds the hash
    // equal and reads the service's data back instead of sending a rename.
    created->setString(attr::kSynchash, created->contentHash());
}
