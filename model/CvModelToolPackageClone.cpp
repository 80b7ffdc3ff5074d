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
    const auto mainBook = TransferLookups::bookRecordFromMd5(
        *live, entity::kBook, topic->value(attr::kLocalbookmd5).toString());
    const auto notes = TransferLookups::notesOfTopic(*live, topicId);
    auto package
        = NotebookPackage::open(storePath, NotebookPackage::Mode::Write, live->coordinator()->sharedModel());
    if (!package)
        return false;
    store::Context &out = *package->context();
    const auto fail = [&](const char *why) {
        qWarning("cloned export of %s failed: %s", qPrintable(topicId), why);
        package->discard();
        return false;
    };

    const QString newTopicId = fnd::Uuid::createString();
    const auto topicCopy = ManagedObjectCloner::clone(topic, out);
    topicCopy->setValue(attr::kTopicid, newTopicId);
    if (!newTitle.isNull())
        topicCopy->setValue(attr::kTitle, newTitle);
    topicCopy->setValue(attr::kSyncmode, 1);
    for (const SchemaName key :
        { attr::kUsn, attr::kSynchash, attr::kEvernoteid, attr::kAuthor, attr::kForumid })
        topicCopy->setValue(key, QVariant());

    QSet<QString> bookMap;
    const auto copyBook = [&](const store::RecordPtr &book) {
        NotebookPackage::copyBookRecord(book, out, bookMap);
        NotebookPackage::copyBookRecord(
            TransferLookups::bookRecordFromMd5(*live, entity::kBookConfig, NotebookPackage::md5real(book)),
            out, bookMap);
    };
    if (mainBook)
        copyBook(mainBook);

    QHash<QString, QString> idMap;
    idMap.reserve(1543);
    QSet<QString> mediaDone;
    mediaDone.reserve(1543);
    QStringList linkIds;
    int n = 0;
    for (const auto &note : notes) {
        const auto copy = ManagedObjectCloner::clone(note, out);
        const QString newId = fnd::Uuid::createString();
        copy->setValue(attr::kTopicid, newTopicId);
        copy->setValue(attr::kNoteid, newId);
        for (const SchemaName key :
            { attr::kUsn, attr::kSynchash, attr::kSyncapphash, attr::kEvernoteid, attr::kAuthor })
            copy->setValue(key, QVariant());
        idMap.insert(note->noteid(), newId);
        if (hasLinkComment(*note) || !note->linkNotes().isEmpty())
            linkIds.append(newId);
        const QString bookmd5 = note->string(attr::kBookmd5);
        if (mainBook && !bookMap.contains(bookmd5)) {
            if (const auto book = TransferLookups::bookRecordFromMd5(*live, entity::kBook, bookmd5))
                copyBook(book);
        }
        NotebookPackage::copyNoteMedia(*note, *live, out, mediaDone, nullptr, false);
        if (n % 64 == 0) {
            NotebookPackage::turnEventLoop();
            if (out.hasChanges()) {
                if (!out.save())
                    return fail("a batch save failed");
                out.reset();
            }
        }
        ++n;
    }

    for (const auto &row : live->fetchObjects(
             FetchRequest(entity::kActivity, Predicate::format(QStringLiteral("topicid = %@"), topicId)))) {
        const auto copy = ManagedObjectCloner::clone(row, out);
        copy->setValue(attr::kTopicid, newTopicId);
        const auto it = idMap.constFind(row->value(attr::kNoteid).toString());
        copy->setValue(attr::kNoteid, it == idMap.cend() ? QVariant() : QVariant(*it));
    }

    // Link pass over the copies that hold links: merge links and the first note URL of a text.
    for (const QString &id : std::as_const(linkIds)) {
        const auto copy = TransferLookups::first(out, entity::kBookNote, attr::kNoteid, id);
        if (!copy)
            continue;
        QVariantList comments = copy->value(attr::kNotes).toList();
        for (QVariant &entry : comments) {
            QVariantMap item = entry.toMap();
            const QString type = item.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("TextNote")) {
                QString text = CvBookNote::itemText(item);
                const QString linked = CvBookNote::linkTarget(text);
                const auto it = idMap.constFind(linked);
                if (linked.isNull() || it == idMap.cend())
                    continue;
                text.replace(linked, *it);
                item.insert(QStringLiteral("text"), text);
            } else if (type == QLatin1String("LinkNote")) {
                const auto it = idMap.constFind(item.value(attr::kNoteid).toString());
                if (it == idMap.cend())
                    continue;
                item.insert(attr::kNoteid, *it);
                if (const auto merged = TransferLookups::first(out, entity::kBookNote, attr::kNoteid, *it)) {
                    const QVariant group = merged->value(attr::kGroupnoteid);
                    QVariant leader(id);
                    if (group.isValid()) {
                        const auto mapped = idMap.constFind(group.toString());
                        leader = mapped == idMap.cend() ? QVariant() : QVariant(*mapped);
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

    // Child lists and the root list name the copies.
    const QDateTime now = fnd::Clock::now();
    for (const auto &copy : out.fetchObjects(
             FetchRequest(entity::kBookNote, Predicate::format(QStringLiteral("mindlinks != nil"))))) {
        QString links = copy->value(attr::kMindlinks).toString();
        if (mapLinks(&links, idMap)) {
            copy->setValue(attr::kMindlinks, links);
            copy->setValue(attr::kNoteDate, now);
        }
    }
    if (const auto copiedTopic = TransferLookups::first(out, entity::kTopic, attr::kTopicid, newTopicId)) {
        QString links = copiedTopic->value(attr::kMindlinks).toString();
        if (mapLinks(&links, idMap))
            copiedTopic->setValue(attr::kMindlinks, links);
    }

    if (out.hasChanges() && !out.save())
        return fail("the final save failed");
    package->close();
    return true;
}
