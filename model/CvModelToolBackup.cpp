// Whole-store copies between two stores of the main model: the backup file, its restore into
// the live store, and the removal of duplicate records.
//
// Copy rules, per entity (copyDataFrom):
//   Replace          Book, BookConfig, BookTag, Activity, Topic: the destination's records with a
//                    key the source holds are replaced by the source's.
//   Newer note wins  BookNote: a destination note whose note_date is earlier than the source's
//                    is replaced; one as new or newer, or without a date, stays.
//   Add missing      Media: only keys the destination lacks are added.
//
// Invariant under failure: the keys are handled in batches, and the deletions and insertions of
// one batch are written by one save (one transaction). A failed save rolls that batch back
// completely, so each record of the destination is either its old or its new version, never
// missing; the copy then stops and reports failure instead of going on.
//
// Source rows are read as dictionaries, so the source context registers nothing and needs no
// reset (the source of a backup is the caller's own live context, which may hold unsaved work).
//
// A backup into a file that holds none of the copied records yet (the usual case: the backup
// operation removes the old file first) from a live context without unsaved work has a shorter
// way with the same outcome: the rows go over in SQL (StoreRowCopy), all in one transaction,
// keeping per key the row the rules above would keep (the newest note, the first media), and
// never pass through records. Into a file that holds records, or with unsaved work that only the
// context knows, the copy goes record by record as above.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/EditCommit.h"
#include "model/ManagedObjectCloner.h"
#include "model/NotebookPackage.h"
#include "model/TransferLookups.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreRowCopy.h"

#include <QHash>
#include <QtDebug>

using store::Context;
using store::FetchRequest;
using store::Predicate;

namespace {

struct EntityCopy
{
    SchemaName entity;
    SchemaName key;
};

// The whole-store copy, in order.
constexpr EntityCopy kEntities[] = {
    { entity::kBook, attr::kMd5long },
    { entity::kBookConfig, attr::kMd5long },
    { entity::kBookNote, attr::kNoteid },
    { entity::kBookTag, attr::kTagid },
    { entity::kActivity, attr::kTime },
    { entity::kMedia, attr::kMd5 },
    { entity::kTopic, attr::kTopicid },
};

int fetchBatchOf(const QString &entity)
{
    return (entity == entity::kBook || entity == entity::kTopic || entity == entity::kMedia) ? 30 : 100;
}

int saveEveryOf(const QString &entity)
{
    return fetchBatchOf(entity) == 30 ? 100 : 300;
}

// A key value as a hash key: dates and strings alike.
QString keyText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return QString::number(value.toDateTime().toMSecsSinceEpoch());
    return value.toString();
}

// The key column, and for notes the date that decides which copy wins.
QStringList keyColumns(const QString &key, bool isNote)
{
    QStringList columns { key };
    if (isNote)
        columns.append(attr::kNoteDate);
    return columns;
}

class Progress
{
public:
    Progress(const CvModelTool::ProgressBlock &block, qint64 total)
        : m_block(block)
        , m_total(total)
    {
    }
    void advance()
    {
        ++m_copied;
        if (!m_block || m_total <= 0)
            return;
        const int percent = int((m_copied * 100) / m_total);
        if (percent > m_last) {
            m_last = percent;
            m_block(percent);
        }
    }

private:
    const CvModelTool::ProgressBlock &m_block;
    qint64 m_total;
    qint64 m_copied = 0;
    int m_last = 0;
};

// One entity's copy from `source` into `destination`, shared by the steps below. `flush` saves
// the destination and resets it (dropping the registered copies); false when the save failed,
// after which the copy stops.
struct EntityCopyJob
{
    store::Context &source;
    store::Context &destination;
    const QString &entity;
    const QString &key;
    int batch; // keys (or rows) per save
    int saveEvery; // copies between turns of the event loop
    bool verifyMedia; // media bytes must match their key
    bool isNote;
    bool isMedia;
    std::function<bool()> flush;
};

// Copies one source row into the destination, turning the event loop now and then.
void cloneRow(const EntityCopyJob &job, const QVariantMap &row, Progress &report, int &copied)
{
    ManagedObjectCloner::cloneValues(job.entity, row, job.destination);
    report.advance();
    if (++copied % job.saveEvery == 0)
        NotebookPackage::turnEventLoop();
}

// True when a media row of an outside file must not be copied: its bytes do not match its key.
// A matching key is put in its stored, lower-case form.
bool mediaRowRefused(const EntityCopyJob &job, QVariantMap *row)
{
    return job.isMedia && job.verifyMedia && !TransferLookups::verifyMediaRow(row);
}

// No key: the destination's records of the entity all go (media excepted), then every source
// record is copied. Deletions and copies share the first save.
bool replaceAllRows(const EntityCopyJob &job, const CvModelTool::ProgressBlock &progress)
{
    if (!job.isMedia) {
        for (const auto &record : job.destination.fetchObjects(FetchRequest(job.entity)))
            job.destination.deleteObject(record);
    }
    FetchRequest all(job.entity);
    all.setResultType(FetchRequest::ResultType::Dictionaries);
    Progress report(progress, job.source.count(FetchRequest(job.entity)));
    int copied = 0;
    for (int offset = 0;; offset += job.batch) {
        all.setFetchOffset(offset);
        all.setFetchLimit(job.batch);
        const QList<QVariantMap> rows = job.source.fetchDictionaries(all);
        if (rows.isEmpty())
            break;
        for (QVariantMap row : rows) {
            if (!mediaRowRefused(job, &row))
                cloneRow(job, row, report, copied);
        }
        if (!job.flush())
            return false;
    }
    NotebookPackage::turnEventLoop();
    return job.flush();
}

// The keys of the source, each once, in source order.
struct SourceKeys
{
    QHash<QString, QVariant> keyValue; // key text -> key value
    QHash<QString, QDateTime> sourceDate; // BookNote: newest source date per key
    QStringList order; // key texts in source order, each once
    qint64 keyless = 0; // source rows without a key
};

SourceKeys sourceKeysOf(const EntityCopyJob &job)
{
    SourceKeys keys;
    FetchRequest sourceKeys(job.entity);
    sourceKeys.setResultType(FetchRequest::ResultType::Dictionaries);
    sourceKeys.setPropertiesToFetch(keyColumns(job.key, job.isNote));
    for (const QVariantMap &row : job.source.fetchDictionaries(sourceKeys)) {
        const QVariant k = row.value(job.key);
        if (!k.isValid()) {
            ++keys.keyless;
            continue;
        }
        const QString text = keyText(k);
        if (!keys.keyValue.contains(text)) {
            keys.keyValue.insert(text, k);
            keys.order.append(text);
        }
        if (job.isNote) {
            const QDateTime date = row.value(attr::kNoteDate).toDateTime();
            if (!keys.sourceDate.contains(text) || keys.sourceDate.value(text) < date)
                keys.sourceDate.insert(text, date);
        }
    }
    return keys;
}

// The source keys whose copy is taken, in source order: a media key the destination holds
// already is left out, and so is a note whose live copy is as new as the incoming one, newer, or
// undated.
QStringList keysToCopy(const EntityCopyJob &job, const SourceKeys &keys)
{
    QSet<QString> skip;
    if (job.isNote || job.isMedia) {
        FetchRequest destinationKeys(job.entity);
        destinationKeys.setResultType(FetchRequest::ResultType::Dictionaries);
        destinationKeys.setPropertiesToFetch(keyColumns(job.key, job.isNote));
        for (const QVariantMap &row : job.destination.fetchDictionaries(destinationKeys)) {
            const QString text = keyText(row.value(job.key));
            if (!keys.keyValue.contains(text))
                continue;
            if (job.isMedia) {
                skip.insert(text);
                continue;
            }
            const QDateTime date = row.value(attr::kNoteDate).toDateTime();
            if (!date.isValid() || !(date < keys.sourceDate.value(text)))
                skip.insert(text);
        }
    }
    QStringList toCopy;
    toCopy.reserve(keys.order.size());
    for (const QString &text : std::as_const(keys.order)) {
        if (!skip.contains(text))
            toCopy.append(text);
    }
    return toCopy;
}

// Replaces the destination's records of one batch of keys by the source's, in one save. Notes
// take the newest of the source's duplicates per id, media the first whose bytes pass.
bool copyKeyedBatches(
    const EntityCopyJob &job, const SourceKeys &keys, const QStringList &toCopy, Progress &report)
{
    QSet<QString> mediaTaken; // one copy per media key
    int copied = 0;
    for (qsizetype start = 0; start < toCopy.size(); start += job.batch) {
        QVariantList batchKeys;
        for (qsizetype i = start; i < qMin<qsizetype>(start + job.batch, toCopy.size()); ++i)
            batchKeys.append(keys.keyValue.value(toCopy.at(i)));
        const Predicate inBatch
            = Predicate::fromFormat(QStringLiteral("%K in %@"), { job.key, QVariant(batchKeys) });
        if (!job.isMedia) {
            for (const auto &old : job.destination.fetchObjects(FetchRequest(job.entity, inBatch))) {
                if (!old->isDeleted())
                    job.destination.deleteObject(old);
            }
        }
        FetchRequest rowsRequest(job.entity, inBatch);
        rowsRequest.setResultType(FetchRequest::ResultType::Dictionaries);
        QHash<QString, QVariantMap> newestNote;
        for (QVariantMap row : job.source.fetchDictionaries(rowsRequest)) {
            if (job.isMedia) {
                if (mediaRowRefused(job, &row)) {
                    qWarning("media %s refused: its bytes do not match its key",
                        qPrintable(row.value(job.key).toString()));
                    continue;
                }
                // Media are content-addressed: source duplicates of a key are one picture.
                const QString md5 = row.value(job.key).toString();
                if (mediaTaken.contains(md5))
                    continue;
                mediaTaken.insert(md5);
            }
            if (job.isNote) {
                const QString text = keyText(row.value(job.key));
                const auto it = newestNote.find(text);
                if (it == newestNote.end()
                    || it->value(attr::kNoteDate).toDateTime() < row.value(attr::kNoteDate).toDateTime())
                    newestNote.insert(text, row);
                continue;
            }
            cloneRow(job, row, report, copied);
        }
        for (const QVariantMap &row : std::as_const(newestNote))
            cloneRow(job, row, report, copied);
        if (!job.flush())
            return false;
    }
    return true;
}

// Records without a key match nothing in the destination: copied as they are (media without a
// key name no content and are left out by the caller).
bool copyKeylessRows(const EntityCopyJob &job, Progress &report)
{
    FetchRequest rows(job.entity, Predicate::fromFormat(QStringLiteral("%K = nil"), { job.key }));
    rows.setResultType(FetchRequest::ResultType::Dictionaries);
    for (int offset = 0;; offset += job.batch) {
        rows.setFetchOffset(offset);
        rows.setFetchLimit(job.batch);
        const QList<QVariantMap> found = job.source.fetchDictionaries(rows);
        if (found.isEmpty())
            break;
        for (const QVariantMap &row : found) {
            ManagedObjectCloner::cloneValues(job.entity, row, job.destination);
            report.advance();
        }
        if (!job.flush())
            return false;
    }
    return true;
}

} // namespace

bool CvModelTool::copyDataFrom(
    store::Context &source, const QString &entity, const QString &key, const ProgressBlock &progress)
{
    return copyEntity(source, entity, key, progress, MediaCheck::Trust);
}

bool CvModelTool::copyEntity(store::Context &source, const QString &entity, const QString &key,
    const ProgressBlock &progress, MediaCheck mediaCheck)
{
    const auto destination = managedObjectContext();
    if (!destination)
        return false;
    EntityCopyJob job { source, *destination, entity, key, fetchBatchOf(entity), saveEveryOf(entity),
        mediaCheck == MediaCheck::Verify, entity == entity::kBookNote, entity == entity::kMedia,
        [this, &destination]() {
            if (!EditCommit::save(*this, EditCommit::Notice::ByCaller).isStored())
                return false;
            destination->reset();
            return true;
        } };
    if (key.isEmpty())
        return replaceAllRows(job, progress);

    const SourceKeys keys = sourceKeysOf(job);
    const QStringList toCopy = keysToCopy(job, keys);
    Progress report(progress, toCopy.size() + (job.isMedia ? 0 : keys.keyless));
    if (!copyKeyedBatches(job, keys, toCopy, report))
        return false;
    if (keys.keyless > 0 && !job.isMedia && !copyKeylessRows(job, report))
        return false;
    NotebookPackage::turnEventLoop();
    return job.flush();
}

bool CvModelTool::copyDataFrom(store::Context &source, const ProgressBlock &progress)
{
    return copyAll(source, progress, MediaCheck::Trust);
}

bool CvModelTool::copyAll(store::Context &source, const ProgressBlock &progress, MediaCheck mediaCheck)
{
    for (const EntityCopy &e : kEntities) {
        if (!copyEntity(source, e.entity, e.key, progress, mediaCheck)) {
            qWarning("copy of %s stopped: a save failed", qUtf8Printable(QString(e.entity)));
            return false;
        }
    }
    return true;
}

namespace {

// True when the destination holds none of the records a whole-store copy writes.
bool holdsNoCopiedRecords(store::Context &destination)
{
    for (const EntityCopy &e : kEntities) {
        if (destination.count(FetchRequest(e.entity)) != 0)
            return false;
    }
    return true;
}

// The whole-store copy in SQL into a destination that holds none of its records: per entity the
// rows the record copy would leave there, all in one transaction (a failure or a crash leaves
// none). Progress as the record copy's: a rising run of percents per entity; the event loop turns
// with each rise.
bool copyAllRows(
    store::Context &destination, const QString &sourcePath, const CvModelTool::ProgressBlock &progress)
{
    store::StoreError error;
    store::StoreRowCopy rows(*destination.coordinator(), sourcePath, &error);
    bool ok = rows.isOpen() && rows.begin(&error);
    for (const EntityCopy &e : kEntities) {
        if (!ok)
            break;
        const QString name = e.entity;
        store::StoreRowCopy::Selection selection;
        if (name == entity::kBookNote)
            selection = { e.key, attr::kNoteDate, true }; // the newest note of an id
        else if (name == entity::kMedia)
            selection = { e.key, {}, false }; // one picture per key; none without a key
        int last = 0;
        ok = rows.copyEntity(
            name, selection,
            [&](qint64 done, qint64 total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (percent <= last)
                    return;
                last = percent;
                if (progress)
                    progress(percent);
                NotebookPackage::turnEventLoop();
            },
            &error);
    }
    ok = ok && rows.commit(&error);
    if (!ok)
        qWarning("backup stopped: %s", qPrintable(error.message));
    return ok;
}

} // namespace

bool CvModelTool::backupToNoteDBFile(const QString &path, const ProgressBlock &progress)
{
    const auto live = managedObjectContext();
    if (!live)
        return false;
    auto file = NotebookPackage::open(path, NotebookPackage::Mode::Write, live->coordinator()->sharedModel());
    if (!file)
        return false;
    bool ok = false;
    if (!live->hasChanges() && holdsNoCopiedRecords(*file->context())) {
        ok = copyAllRows(*file->context(), live->coordinator()->path(), progress);
    } else {
        auto backup = sharedInstanceWith(file->context());
        ok = backup->copyAll(*live, progress, MediaCheck::Trust);
    }
    if (!ok) {
        // A partial backup must not pass for a good one later.
        file->discard();
        return false;
    }
    file->close();
    return true;
}

bool CvModelTool::restoreFromNoteDBFile(const QString &path, const ProgressBlock &progress)
{
    const auto live = managedObjectContext();
    if (!live)
        return false;
    auto file = NotebookPackage::open(path, NotebookPackage::Mode::Read, live->coordinator()->sharedModel());
    if (!file)
        return false;
    // A backup file comes from outside (a cloud copy): media are taken only with matching bytes.
    return copyAll(*file->context(), progress, MediaCheck::Verify);
}

void CvModelTool::checkDuplicateOfEntity(
    const QString &entity, const QString &keyName, const QString &timeStampName)
{
    const auto context = managedObjectContext();
    if (!context)
        return;
    FetchRequest groups(entity);
    groups.setResultType(FetchRequest::ResultType::Dictionaries);
    groups.setPropertiesToFetch({ keyName });
    groups.setPropertiesToGroupBy({ keyName });
    groups.setGroupCountKey(QStringLiteral("count"));
    QVariantList repeated;
    for (const QVariantMap &row : context->fetchDictionaries(groups)) {
        if (row.value(QStringLiteral("count")).toLongLong() > 1 && row.value(keyName).isValid())
            repeated.append(row.value(keyName));
    }
    if (repeated.isEmpty())
        return;
    FetchRequest request(
        entity, Predicate::fromFormat(QStringLiteral("%K in %@"), { keyName, QVariant(repeated) }));
    request.setIncludesPendingChanges(false);
    request.setSortDescriptors({ store::SortDescriptor::desc(keyName) });
    store::RecordPtr kept;
    for (const auto &record : context->fetchObjects(request)) {
        if (!kept || kept->value(keyName).toString() != record->value(keyName).toString()) {
            kept = record;
            continue;
        }
        if (!timeStampName.isEmpty()
            && record->value(timeStampName).toDateTime() < kept->value(timeStampName).toDateTime()) {
            context->deleteObject(record);
        } else {
            context->deleteObject(kept);
            kept = record;
        }
    }
}
