// The cloned notebook export: a package holding a copy of a notebook under new identities (new
// notebook id, new note ids, links among the notes rewritten to the new ids), used to duplicate a
// notebook by export and import. The package context is saved and reset every 64 notes; the link
// pass looks the copies up again by their new ids, so none is lost to a reset.
//
// Failure: a package that cannot be created, or a save that fails, answers false and removes the
// file this call created.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/ManagedObjectCloner.h"
#include "model/NotebookPackage.h"
#include "model/TransferLookups.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/StoreCoordinator.h"

#include <QtDebug>

using store::FetchRequest;
using store::Predicate;

namespace {

// Rewrites the ids of a child list through the map; answers whether anything changed.
bool mapLinks(QString *links, const QHash<QString, QString> &idMap)
{
    QStringList ids = links->split(QLatin1Char('|'), Qt::SkipEmptyParts);
    bool changed = false;
    for (QString &id : ids) {
        const auto it = idMap.constFind(id);
        if (it != idMap.cend()) {
            id = *it;
            changed = true;
        }
    }
    if (changed)
        *links = ids.join(QLatin1Char('|'));
    return changed;
}

bool hasLinkComment(const CvBookNote &note)
{
    for (const QVariant &item : note.listValue(attr::kNotes)) {
        if (item.toMap().value(QStringLiteral("type")).toString() == QLatin1String("LinkNote"))
            return true;
    }
    return false;
}

// One cloned export: the live context, the package's context, the notebook and its new id, and
// the maps the steps below build (old note id -> new id; book keys copied already).
struct ClonedExport
{
    store::Context &live;
    store::Context &out;
    QString topicId;
    QString newTopicId;
    store::RecordPtr mainBook; // null: the notebook has no book here, and no note's book is copied
    QHash<QString, QString> idMap;
    QSet<QString> bookMap;
};

// The notebook under its new id, as a local notebook (sync and sharing fields cleared).
void copyTopic(const ClonedExport &job, const store::RecordPtr &topic, const QString &newTitle)
{
    const auto topicCopy = ManagedObjectCloner::clone(topic, job.out);
    topicCopy->setValue(attr::kTopicid, job.newTopicId);
    if (!newTitle.isNull())
        topicCopy->setValue(attr::kTitle, newTitle);
    topicCopy->setValue(attr::kSyncmode, 1);
    for (const SchemaName key :
        { attr::kUsn, attr::kSynchash, attr::kEvernoteid, attr::kAuthor, attr::kForumid })
        topicCopy->setValue(key, QVariant());
}

// A book record and its settings, each once per export.
void copyBook(ClonedExport &job, const store::RecordPtr &book)
{
    NotebookPackage::copyBookRecord(book, job.out, job.bookMap);
    NotebookPackage::copyBookRecord(
        TransferLookups::bookRecordFromMd5(job.live, entity::kBookConfig, NotebookPackage::md5real(book)),
        job.out, job.bookMap);
}

// Copies every note under a new id with its book and media, saving and resetting the package
// every 64 notes. `linkIds` receives the new ids of the copies holding links, for the link pass.
// false when a batch save failed.
bool copyNotes(ClonedExport &job, const QList<std::shared_ptr<CvBookNote>> &notes, QStringList &linkIds)
{
    job.idMap.reserve(1543);
    QSet<QString> mediaDone;
    mediaDone.reserve(1543);
    int n = 0;
    for (const auto &note : notes) {
        const auto copy = ManagedObjectCloner::clone(note, job.out);
        const QString newId = fnd::Uuid::createString();
        copy->setValue(attr::kTopicid, job.newTopicId);
        copy->setValue(attr::kNoteid, newId);
        for (const SchemaName key :
            { attr::kUsn, attr::kSynchash, attr::kSyncapphash, attr::kEvernoteid, attr::kAuthor })
            copy->setValue(key, QVariant());
        job.idMap.insert(note->noteid(), newId);
        if (hasLinkComment(*note) || !note->linkNotes().isEmpty())
            linkIds.append(newId);
        const QString bookmd5 = note->string(attr::kBookmd5);
        if (job.mainBook && !job.bookMap.contains(bookmd5)) {
            if (const auto book = TransferLookups::bookRecordFromMd5(job.live, entity::kBook, bookmd5))
                copyBook(job, book);
        }
        NotebookPackage::copyNoteMedia(*note, job.live, job.out, mediaDone, nullptr, false);
        if (n % 64 == 0) {
            NotebookPackage::turnEventLoop();
            if (job.out.hasChanges()) {
                if (!job.out.save())
                    return false;
                job.out.reset();
            }
        }
        ++n;
    }
    return true;
}

// The notebook's review and activity rows, naming the copies (a row of a note not copied names
// none).
void copyActivity(const ClonedExport &job)
{
    for (const auto &row : job.live.fetchObjects(FetchRequest(
             entity::kActivity, Predicate::format(QStringLiteral("topicid = %@"), job.topicId)))) {
        const auto copy = ManagedObjectCloner::clone(row, job.out);
        copy->setValue(attr::kTopicid, job.newTopicId);
        const auto it = job.idMap.constFind(row->value(attr::kNoteid).toString());
        copy->setValue(attr::kNoteid, it == job.idMap.cend() ? QVariant() : QVariant(*it));
    }
}

// Link pass over the copies that hold links: merge links and the first note URL of a text.
void rewriteLinks(const ClonedExport &job, const QStringList &linkIds)
{
    for (const QString &id : linkIds) {
        const auto copy = TransferLookups::first(job.out, entity::kBookNote, attr::kNoteid, id);
        if (!copy)
            continue;
        QVariantList comments = copy->value(attr::kNotes).toList();
        for (QVariant &entry : comments) {
            QVariantMap item = entry.toMap();
            const QString type = item.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("TextNote")) {
                QString text = CvBookNote::itemText(item);
                const QString linked = CvBookNote::linkTarget(text);
                const auto it = job.idMap.constFind(linked);
                if (linked.isNull() || it == job.idMap.cend())
                    continue;
                text.replace(linked, *it);
                item.insert(QStringLiteral("text"), text);
            } else if (type == QLatin1String("LinkNote")) {
                const auto it = job.idMap.constFind(item.value(attr::kNoteid).toString());
                if (it == job.idMap.cend())
                    continue;
                item.insert(attr::kNoteid, *it);
                if (const auto merged
                    = TransferLookups::first(job.out, entity::kBookNote, attr::kNoteid, *it)) {
                    const QVariant group = merged->value(attr::kGroupnoteid);
                    QVariant leader(id);
                    if (group.isValid()) {
                        const auto mapped = job.idMap.constFind(group.toString());
                        leader = mapped == job.idMap.cend() ? QVariant() : QVariant(*mapped);
                    }
                    merged->setValue(attr::kGroupnoteid, leader);
                }
            } else {
                continue;
            }
            entry = item;
        }
        // Stored whole with the derived fields recomputed; not through the merging path, which
        // would release the notes the swapped link items named before.
        if (const auto note = store::recordCast<CvBookNote>(copy)) {
            note->setNotes(comments);
            note->updateMediaList();
        }
    }
}

// Child lists and the root list name the copies.
void rewriteChildLists(const ClonedExport &job)
{
    const QDateTime now = fnd::Clock::now();
    for (const auto &copy : job.out.fetchObjects(
             FetchRequest(entity::kBookNote, Predicate::format(QStringLiteral("mindlinks != nil"))))) {
        QString links = copy->value(attr::kMindlinks).toString();
        if (mapLinks(&links, job.idMap)) {
            copy->setValue(attr::kMindlinks, links);
            copy->setValue(attr::kNoteDate, now);
        }
    }
    if (const auto copiedTopic
        = TransferLookups::first(job.out, entity::kTopic, attr::kTopicid, job.newTopicId)) {
        QString links = copiedTopic->value(attr::kMindlinks).toString();
        if (mapLinks(&links, job.idMap))
            copiedTopic->setValue(attr::kMindlinks, links);
    }
}

} // namespace

bool CvModelTool::exportNotebookCloned(
    const QString &topicId, const QString &storePath, const QString &newTitle)
{
    const auto live = managedObjectContext();
    if (!live)
        return false;
    const auto topic = TransferLookups::first(*live, entity::kTopic, attr::kTopicid, topicId);
    if (!topic) {
        qWarning("notebook %s not found: nothing exported", qPrintable(topicId));
        return false;
    }
    const auto notes = TransferLookups::notesOfTopic(*live, topicId);
    auto package
        = NotebookPackage::open(storePath, NotebookPackage::Mode::Write, live->coordinator()->sharedModel());
    if (!package)
        return false;
    const auto fail = [&](const char *why) {
        qWarning("cloned export of %s failed: %s", qPrintable(topicId), why);
        package->discard();
        return false;
    };

    ClonedExport job { *live, *package->context(), topicId, fnd::Uuid::createString(),
        TransferLookups::bookRecordFromMd5(
            *live, entity::kBook, topic->value(attr::kLocalbookmd5).toString()),
        {}, {} };
    copyTopic(job, topic, newTitle);
    if (job.mainBook)
        copyBook(job, job.mainBook);
    QStringList linkIds;
    if (!copyNotes(job, notes, linkIds))
        return fail("a batch save failed");
    copyActivity(job);
    rewriteLinks(job, linkIds);
    rewriteChildLists(job);
    if (job.out.hasChanges() && !job.out.save())
        return fail("the final save failed");
    package->close();
    return true;
}
