// The plain notebook export and the import of notebook packages.
//
// Import invariants (packages come from other devices, services and users):
//   - the package store is opened read-only in effect, through the store's checks: a file that
//     is not an intact store of this model is refused before anything is read;
//   - package notes are matched only inside the imported notebook; a package note whose id
//     belongs to a note of another notebook gets a new id, and every reference to it inside the
//     package (child lists, the root list, merge links, note URLs, review rows, last synced
//     copies) follows;
//   - media are taken only when their bytes match their key;
//   - review and activity rows the live store already holds (same time and note) are not copied
//     again;
//   - all or nothing: media are saved in batches first (they only add content-addressed rows);
//     everything else is written by one save. When that save fails, the media this import added
//     are removed again and the answer is null, so the live store is as it was.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvMedia.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ManagedObjectCloner.h"
#include "model/ModelNotifications.h"
#include "model/NotebookPackage.h"
#include "model/TransferLookups.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"

#include <QMutex>
#include <QRegularExpression>
#include <QtDebug>

using store::Context;
using store::FetchRequest;
using store::Predicate;

namespace {

QMutex g_alertLock;
CvModelTool::ReplaceAlert g_replaceAlert;

// Renames note ids inside one copied record: its own id, child list, merge leader, merge links and
// note URLs in texts.
void renameIds(const store::RecordPtr &note, const QHash<QString, QString> &renamed)
{
    if (renamed.isEmpty())
        return;
    const auto mapped = [&](const QString &id) { return renamed.value(id, id); };
    note->setValue(attr::kNoteid, mapped(note->value(attr::kNoteid).toString()));
    const QVariant group = note->value(attr::kGroupnoteid);
    if (group.isValid())
        note->setValue(attr::kGroupnoteid, mapped(group.toString()));
    QStringList children = note->value(attr::kMindlinks).toString().split(QLatin1Char('|'));
    for (QString &id : children)
        id = mapped(id);
    if (note->value(attr::kMindlinks).isValid())
        note->setValue(attr::kMindlinks, children.join(QLatin1Char('|')));
    QVariantList comments = note->value(attr::kNotes).toList();
    bool changed = false;
    for (QVariant &entry : comments) {
        QVariantMap item = entry.toMap();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("LinkNote") && renamed.contains(item.value(attr::kNoteid).toString())) {
            item.insert(attr::kNoteid, mapped(item.value(attr::kNoteid).toString()));
        } else if (type == QLatin1String("TextNote")) {
            QString text = CvBookNote::itemText(item);
            bool touched = false;
            for (auto it = renamed.cbegin(); it != renamed.cend(); ++it) {
                const QString from = QStringLiteral("revuvivudivud://note/") + it.key();
                if (text.contains(from)) {
                    text.replace(from, QStringLiteral("revuvivudivud://note/") + it.value());
                    touched = true;
                }
            }
            if (!touched)
                continue;
            item.insert(QStringLiteral("text"), text);
        } else {
            continue;
        }
        entry = item;
        changed = true;
    }
    if (changed)
        note->setValue(attr::kNotes, comments);
}

// One package import: the facade (whose context `live` is), the package, the notebook and the
// note ids renamed on the way in. The steps below fill `live`; only the caller saves.
struct PackageImport
{
    CvModelTool &tool;
    store::Context &package;
    store::Context &live;
    QString topicId;
    bool merge;
    QHash<QString, QString> renamed; // package note id -> id it takes here
    QString mapped(const QString &id) const { return renamed.value(id, id); }
};

// Ids of package notes that belong to notes of other notebooks here: renamed, never overwritten.
QHash<QString, QString> foreignNoteIds(
    const PackageImport &job, const QList<std::shared_ptr<CvBookNote>> &incoming)
{
    QVariantList incomingIds;
    for (const auto &note : incoming)
        incomingIds.append(note->noteid());
    FetchRequest foreign(entity::kBookNote,
        Predicate::fromFormat(QStringLiteral("noteid in %@ and (topicid != %@ or topicid = nil)"),
            { QVariant(incomingIds), job.topicId }));
    foreign.setResultType(FetchRequest::ResultType::Dictionaries);
    foreign.setPropertiesToFetch({ attr::kNoteid });
    QHash<QString, QString> renamed;
    for (const QVariantMap &row : job.live.fetchDictionaries(foreign))
        renamed.insert(row.value(attr::kNoteid).toString(), fnd::Uuid::createString());
    return renamed;
}

// The media an import has written, so that a failure can take them out again (a failed save has
// rolled back the rest).
struct ImportedMedia
{
    QStringList added; // copied since the last batch save
    QStringList saved; // written by earlier batch saves

    void remove(const PackageImport &job) const
    {
        job.live.rollback();
        if (saved.isEmpty())
            return;
        for (const auto &media : job.live.fetchObjects(FetchRequest(
                 entity::kMedia, Predicate::fromFormat(QStringLiteral("md5 in %@"), { QVariant(saved) }))))
            job.live.deleteObject(media);
        EditCommit::save(job.tool, EditCommit::Notice::ByCaller);
    }
};

// Copies the media of the incoming notes the live store lacks, saving in batches of about
// NotebookPackage::kMediaBatchBytes. false when a batch save failed; the caller then removes
// what `media` lists.
bool importMedia(
    const PackageImport &job, const QList<std::shared_ptr<CvBookNote>> &incoming, ImportedMedia &media)
{
    QSet<QString> seen;
    qint64 bytes = 0;
    for (const auto &note : incoming) {
        const QSet<QString> before = seen;
        QSet<QString> present; // names the live store has already
        for (const QString &name : TransferLookups::mediaNamesOfNote(*note)) {
            if (!seen.contains(name) && job.tool.hasMedia(name))
                present.insert(name);
        }
        seen += present;
        for (const auto &copy :
            NotebookPackage::copyNoteMedia(*note, job.package, job.live, seen, &bytes, true))
            media.added.append(copy->value(attr::kMd5).toString());
        for (const QString &name : seen - before - present) {
            if (const auto record = TransferLookups::first(job.package, entity::kMedia, attr::kMd5, name))
                job.package.refreshObject(record, false);
        }
        if (bytes > NotebookPackage::kMediaBatchBytes) {
            NotebookPackage::turnEventLoop();
            if (!EditCommit::save(job.tool, EditCommit::Notice::ByCaller).isStored())
                return false;
            media.saved += media.added;
            media.added.clear();
            job.live.reset();
            bytes = 0;
        }
    }
    return true;
}

// The package's notebook replaces the live one of the same id, marked changed now; its root list
// follows renamed notes.
void replaceTopic(const PackageImport &job, const store::RecordPtr &packageTopic)
{
    if (const auto old = TransferLookups::first(job.live, entity::kTopic, attr::kTopicid, job.topicId))
        job.live.deleteObject(old);
    const auto topic = ManagedObjectCloner::clone(packageTopic, job.live);
    topic->setValue(attr::kDate, fnd::Clock::now());
    topic->setValue(attr::kSyncdirty, true);
    qInfo("topic:%s:%s:%s", qPrintable(topic->value(attr::kAuthor).toString()),
        qPrintable(topic->value(attr::kIschina).toString()),
        qPrintable(topic->value(attr::kHistorydate).toString()));
    if (!job.renamed.isEmpty()) {
        QStringList roots = topic->value(attr::kMindlinks).toString().split(QLatin1Char('|'));
        for (QString &id : roots)
            id = job.mapped(id);
        if (topic->value(attr::kMindlinks).isValid())
            topic->setValue(attr::kMindlinks, roots.join(QLatin1Char('|')));
    }
}

// Package notes over the live notes of the notebook: a replace drops the live ones first; a merge
// keeps a live note newer than the package's copy (equal dates go to the package's copy).
void importNotes(const PackageImport &job, const QList<std::shared_ptr<CvBookNote>> &incoming)
{
    QHash<QString, store::RecordPtr> here; // live notes of this notebook, by id
    for (const auto &note : job.live.fetchObjects(
             FetchRequest(entity::kBookNote, Predicate::format(QStringLiteral("topicid = %@"), job.topicId))))
        here.insert(note->value(attr::kNoteid).toString(), note);
    if (!job.merge) {
        for (const auto &note : TransferLookups::notesOfTopic(job.live, job.topicId)) {
            here.remove(note->noteid());
            job.live.deleteObject(note);
        }
    }
    for (const auto &note : incoming) {
        const auto existing = here.value(note->noteid());
        if (existing) {
            if (existing->value(attr::kNoteDate).toDateTime() > note->value(attr::kNoteDate).toDateTime())
                continue;
            job.live.deleteObject(existing);
        }
        renameIds(ManagedObjectCloner::clone(note, job.live), job.renamed);
    }
}

// Review and activity rows; a row the live store holds already (same time and note) is not
// copied again.
void importActivity(const PackageImport &job)
{
    if (!job.merge) {
        for (const auto &row : job.live.fetchObjects(FetchRequest(
                 entity::kActivity, Predicate::format(QStringLiteral("topicid = %@"), job.topicId))))
            job.live.deleteObject(row);
    }
    for (const auto &row : job.package.fetchObjects(FetchRequest(
             entity::kActivity, Predicate::format(QStringLiteral("topicid = %@"), job.topicId)))) {
        const QVariant rowNote = row->value(attr::kNoteid);
        const QVariant noteId = rowNote.isValid() ? QVariant(job.mapped(rowNote.toString())) : QVariant();
        job.tool.clearDueOfNote(noteId.toString()); // `live` is this facade's own context
        FetchRequest same(entity::kActivity,
            Predicate::fromFormat(
                QStringLiteral("time = %@ and noteid = %@"), { row->value(attr::kTime), noteId }));
        if (job.live.count(same) > 0)
            continue;
        ManagedObjectCloner::clone(row, job.live)->setValue(attr::kNoteid, noteId);
    }
}

// The last synced copies of the notebook's notes, one per (renamed) note id.
void importSyncCopies(const PackageImport &job)
{
    const auto syncRows = job.package.fetchObjects(
        FetchRequest(entity::kBookNoteSync, Predicate::format(QStringLiteral("topicid = %@"), job.topicId)));
    if (syncRows.isEmpty())
        return;
    if (!job.merge) {
        for (const auto &row : job.live.fetchObjects(FetchRequest(
                 entity::kBookNoteSync, Predicate::format(QStringLiteral("topicid = %@"), job.topicId))))
            job.live.deleteObject(row);
    }
    for (const auto &row : syncRows) {
        const QString noteId = job.mapped(row->value(attr::kNoteid).toString());
        if (const auto old = TransferLookups::first(job.live, entity::kBookNoteSync, attr::kNoteid, noteId))
            job.live.deleteObject(old);
        ManagedObjectCloner::clone(row, job.live)->setValue(attr::kNoteid, noteId);
    }
}

// Book settings the live store lacks.
void importBookConfigs(const PackageImport &job)
{
    for (const auto &config : job.package.fetchObjects(FetchRequest(entity::kBookConfig))) {
        if (!TransferLookups::bookRecordFromMd5(
                job.live, entity::kBookConfig, NotebookPackage::md5real(config)))
            ManagedObjectCloner::clone(config, job.live);
    }
}

} // namespace

bool CvModelTool::exportNotebook(const QString &topicId, const QString &storePath, bool unlink)
{
    const auto live = managedObjectContext();
    if (!live)
        return false;
    const auto topic = TransferLookups::first(*live, entity::kTopic, attr::kTopicid, topicId);
    if (!topic) {
        qWarning("notebook %s not found: nothing exported", qPrintable(topicId));
        return false;
    }
    const auto mainConfig = TransferLookups::bookRecordFromMd5(
        *live, entity::kBookConfig, topic->value(attr::kLocalbookmd5).toString());
    const auto notes = TransferLookups::notesOfTopic(*live, topicId);
    auto package
        = NotebookPackage::open(storePath, NotebookPackage::Mode::Write, live->coordinator()->sharedModel());
    if (!package)
        return false;
    Context &out = *package->context();
    const auto fail = [&](const char *why) {
        qWarning("export of %s failed: %s", qPrintable(topicId), why);
        package->discard();
        return false;
    };

    const auto topicCopy = ManagedObjectCloner::clone(topic, out);
    if (unlink) {
        for (const SchemaName key : { attr::kEvernoteid, attr::kIschina, attr::kIslink, attr::kAuthor })
            topicCopy->setValue(key, QVariant());
    }
    QSet<QString> bookMap;
    NotebookPackage::copyBookRecord(mainConfig, out, bookMap);

    QSet<QString> mediaDone;
    mediaDone.reserve(1543);
    QList<store::RecordPtr> copiedMedia;
    qint64 bytes = 0;
    for (const auto &note : notes) {
        const auto copy = ManagedObjectCloner::clone(note, out);
        if (unlink)
            copy->setValue(attr::kEvernoteid, QVariant());
        const QString bookmd5 = note->string(attr::kBookmd5);
        if (!bookMap.contains(bookmd5))
            NotebookPackage::copyBookRecord(
                TransferLookups::bookRecordFromMd5(*live, entity::kBookConfig, bookmd5), out, bookMap);
        const QSet<QString> before = mediaDone;
        copiedMedia += NotebookPackage::copyNoteMedia(*note, *live, out, mediaDone, &bytes, false);
        // The live media records read for this note go back to faults: their bytes are in the copy.
        for (const QString &name : mediaDone - before) {
            if (const auto media = getMediaObjectFromHash(name); media && !media->hasChanges())
                live->refreshObject(media, false);
        }
        if (bytes >= NotebookPackage::kMediaBatchBytes) {
            NotebookPackage::turnEventLoop();
            if (out.hasChanges()) {
                if (!out.save())
                    return fail("a batch save failed");
                copiedMedia.clear();
                out.reset();
            }
            bytes = 0;
        }
    }

    for (const auto &row : live->fetchObjects(
             FetchRequest(entity::kActivity, Predicate::format(QStringLiteral("topicid = %@"), topicId))))
        ManagedObjectCloner::clone(row, out);
    if (!unlink) {
        for (const auto &row : live->fetchObjects(FetchRequest(
                 entity::kBookNoteSync, Predicate::format(QStringLiteral("topicid = %@"), topicId))))
            ManagedObjectCloner::clone(row, out);
    }
    if (out.hasChanges() && !out.save())
        return fail("the final save failed");
    package->close();
    return true;
}

void CvModelTool::setReplaceAlert(ReplaceAlert alert)
{
    QMutexLocker lock(&g_alertLock);
    g_replaceAlert = std::move(alert);
}

std::shared_ptr<CvTopic> CvModelTool::importNotebookFromStorePath(
    const QString &storePath, bool merge, TopicBlock topicBlock)
{
    const auto live = managedObjectContext();
    if (!live)
        return nullptr;
    std::shared_ptr<NotebookPackage> package
        = NotebookPackage::open(storePath, NotebookPackage::Mode::Read, live->coordinator()->sharedModel());
    if (!package)
        return nullptr;
    const auto topics = package->context()->fetchObjects(FetchRequest(entity::kTopic));
    if (topics.isEmpty() || topics.first()->value(attr::kTopicid).toString().isEmpty()) {
        qWarning("package %s holds no notebook", qPrintable(storePath));
        return nullptr;
    }
    const store::RecordPtr packageTopic = topics.first();
    const QString topicId = packageTopic->value(attr::kTopicid).toString();
    const bool hasLiveNotes = !TransferLookups::notesOfTopic(*live, topicId).isEmpty();
    if (!packageTopic->value(attr::kForumid).toString().isEmpty() && hasLiveNotes) {
        qWarning("package of shared notebook %s refused: the notebook is here already", qPrintable(topicId));
        return nullptr;
    }
    if (!topicBlock)
        return importPackage(*package->context(), packageTopic, merge);
    if (!hasLiveNotes) {
        topicBlock(importPackage(*package->context(), packageTopic, merge));
        return nullptr;
    }
    ReplaceAlert alert;
    {
        QMutexLocker lock(&g_alertLock);
        alert = g_replaceAlert;
    }
    if (!alert) {
        qWarning(
            "no one to ask whether to replace or merge notebook %s: nothing imported", qPrintable(topicId));
        topicBlock(nullptr);
        return nullptr;
    }
    // The package stays open until the question is answered.
    alert(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "ReplaceWarningTitle")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "ReplaceWarning")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "ReplaceButton")),
        { QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Merge")),
            QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "CancelButton")) },
        [this, package, packageTopic, topicBlock](int index) {
            std::shared_ptr<CvTopic> result;
            if (index == 0 || index == 1)
                result = importPackage(*package->context(), packageTopic, index == 1);
            topicBlock(result);
        });
    return nullptr;
}

std::shared_ptr<CvTopic> CvModelTool::importPackage(
    store::Context &package, const store::RecordPtr &packageTopic, bool merge)
{
    const auto live = managedObjectContext();
    if (!live)
        return nullptr;
    PackageImport job { *this, package, *live, packageTopic->value(attr::kTopicid).toString(), merge, {} };
    const auto incoming = TransferLookups::notesOfTopic(package, job.topicId);
    job.renamed = foreignNoteIds(job, incoming);

    ImportedMedia media;
    if (!importMedia(job, incoming, media)) {
        media.remove(job);
        return nullptr;
    }

    // Everything else, written by one save.
    replaceTopic(job, packageTopic);
    importNotes(job, incoming);
    importActivity(job);
    importSyncCopies(job);
    importBookConfigs(job);
    if (!EditCommit::save(*this, EditCommit::Notice::ByCaller).isStored()) {
        qWarning("import of notebook %s failed: nothing kept", qPrintable(job.topicId));
        media.saved += media.added; // not written, but harmless to look for
        media.remove(job);
        return nullptr;
    }
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, static_cast<const void *>(this));
    return getTopicFromId(job.topicId);
}
