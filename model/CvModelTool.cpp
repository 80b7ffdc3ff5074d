/*
 * Finds records by key, saves or rolls back a context, and keeps the single settings row and the
 * archived view state. Each operation first asks managedObjectContext(), which answers the bound
 * context or, for the shared tool, the one the running services provide. The single-record lookups
 * by id go through fetchFirst() and cast its result to the record class. Edits, including the
 * deletions made by getSetting() and the dirty flag set by setTopicDirty(), stay pending in their
 * context until a save.
 */
#include "model/CvModelTool.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QtDebug>

using store::FetchRequest;
using store::Predicate;

namespace {

const QString kUiStatusKey = QStringLiteral("corvane_uistatus");

} // namespace

// A null context makes the shared kind of tool, which looks its context up anew on every call.
CvModelTool::CvModelTool(std::shared_ptr<store::Context> inner)
    : m_inner(std::move(inner))
    , m_lastSaveDate(fnd::Clock::now())
{
}

CvModelTool::~CvModelTool() = default;

CvModelTool *CvModelTool::sharedInstance()
{
    // Initialisation of a function-local static is thread-safe, so the first calls may come from
    // several threads at once.
    static CvModelTool *const shared = new CvModelTool(nullptr); // lives for the whole run
    return shared;
}

std::unique_ptr<CvModelTool> CvModelTool::sharedInstanceWith(std::shared_ptr<store::Context> context)
{
    return std::unique_ptr<CvModelTool>(new CvModelTool(std::move(context)));
}

std::shared_ptr<CvModelTool> CvModelTool::boundTo(store::Context &context)
{
    CvModelTool *const shared = sharedInstance();
    // Both pointers below own nothing: the shared instance lives for the whole run, and the
    // caller holds the context.
    if (shared->managedObjectContext().get() == &context)
        return std::shared_ptr<CvModelTool>(std::shared_ptr<void>(), shared);
    return sharedInstanceWith(std::shared_ptr<store::Context>(std::shared_ptr<void>(), &context));
}

// Do not keep the answer in the shared tool: it may differ from one calling thread to the next. It
// is null while no services exist, and callers must check for that.
std::shared_ptr<store::Context> CvModelTool::managedObjectContext() const
{
    if (m_inner)
        return m_inner;
    AppStoreServices *services = AppStoreServices::current();
    return services ? services->managedObjectContextAsync() : nullptr;
}

// A missing context counts as nothing to save and answers true. *error is written only on failure,
// so a caller that reuses the variable must clear it first.
bool CvModelTool::savedb(store::StoreError *error)
{
    const auto context = managedObjectContext();
    if (!context || !context->hasChanges())
        return true;
    store::StoreError failure;
    const bool ok = context->save(&failure);
    if (!ok && failure.isBusy()) {
        // Another process held the file for a moment: the changes stay pending and the next
        // save writes them. Rolling back here would lose the user's edit to a passing lock.
        qWarning("Save postponed, the store is busy: %s", qPrintable(failure.message));
        if (error)
            *error = failure;
    } else if (!ok) {
        // The rollback covers the whole context, so unsaved edits made by other code on the same
        // context are lost with the failing one.
        context->rollback();
        qWarning("Unresolved error %s, %s", qPrintable(failure.message),
            qPrintable(QStringLiteral("code %1, SQLite %2").arg(int(failure.code)).arg(failure.sqliteCode)));
        if (error)
            *error = failure;
    }
    // The lock guards only the date, which other threads may read through lastSaveDate(); the save
    // itself runs outside it.
    QMutexLocker lock(&m_dateLock);
    m_lastSaveDate = fnd::Clock::now();
    return ok;
}

QDateTime CvModelTool::lastSaveDate() const
{
    QMutexLocker lock(&m_dateLock);
    return m_lastSaveDate;
}

std::shared_ptr<CvSetting> CvModelTool::getSetting()
{
    const auto context = managedObjectContext();
    if (!context)
        return nullptr;
    // The request has no sort order, so the row that survives is whichever the fetch answers
    // first.
    const QList<store::RecordPtr> rows = context->fetchObjects(FetchRequest(entity::kSetting));
    if (!rows.isEmpty()) {
        for (qsizetype i = 1; i < rows.size(); ++i)
            context->deleteObject(rows[i]);
        return store::recordCast<CvSetting>(rows.first());
    }
    return store::recordCast<CvSetting>(context->insertNewObject(entity::kSetting));
}

// A stored empty map comes back as an empty map, which callers can tell from nullopt, the answer
// for nothing stored or nothing readable.
std::optional<QVariantMap> CvModelTool::getUiStatus() const
{
    const QByteArray archive = fnd::UserDefaults::standardUserDefaults().dataForKey(kUiStatusKey);
    if (archive.isEmpty())
        return std::nullopt;
    fnd::ArchiveCodec::Status status;
    const QVariant value = fnd::ArchiveCodec::decode(archive, &status);
    // A clean decode is not enough, since the archive may hold a value of another type. The
    // warning can then show the status text for Ok.
    if (status != fnd::ArchiveCodec::Status::Ok || value.metaType().id() != QMetaType::QVariantMap) {
        qWarning("corvane_uistatus unreadable: %s", qPrintable(fnd::ArchiveCodec::statusText(status)));
        return std::nullopt;
    }
    return value.toMap();
}

bool CvModelTool::setUiStatus(const QVariantMap &status)
{
    fnd::ArchiveCodec::Status result;
    // Encoding comes before any write, so a value that cannot be archived leaves the previously
    // stored state in place.
    const QByteArray archive = fnd::ArchiveCodec::encode(status, &result);
    if (result != fnd::ArchiveCodec::Status::Ok)
        return false;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setObject(archive, kUiStatusKey);
    defaults.synchronize();
    return true;
}

// Only a null id is turned away; an empty one is still looked up and posted.
void CvModelTool::setTopicDirty(const QString &topicId)
{
    if (topicId.isNull())
        return;
    // The lookup goes through the shared tool even when this tool is bound to another store, while
    // the notification names this tool as its sender. An observer that filters by sender must
    // allow for bound tools.
    if (auto topic = sharedInstance()->getTopicFromId(topicId))
        topic->setSyncdirty(true);
    fnd::NotificationCenter::defaultCenter().post(notif::kTopicSetDirty, static_cast<const void *>(this),
        QVariantMap { { QStringLiteral("topicid"), topicId } });
}

store::RecordPtr CvModelTool::getObjectByID(const store::ObjectId &id)
{
    const auto context = managedObjectContext();
    return context ? context->existingObject(id) : nullptr;
}

// A null value finds nothing without a fetch, while an empty one is searched for as given. With
// the limit of one and no sort order, which of several records with the same value is answered is
// not defined.
store::RecordPtr CvModelTool::fetchFirst(const QString &entity, const QString &key, const QString &value)
{
    if (value.isNull())
        return nullptr;
    const auto context = managedObjectContext();
    if (!context)
        return nullptr;
    // Attribute name and value are both bound as arguments, so quotes or operators in a key stay
    // plain data.
    FetchRequest request(entity, Predicate::fromFormat(QStringLiteral("%K = %@"), { key, value }));
    request.setFetchLimit(1);
    const auto found = context->fetchObjects(request);
    return found.isEmpty() ? nullptr : found.first();
}

std::shared_ptr<CvTopic> CvModelTool::getTopicFromId(const QString &topicId)
{
    return store::recordCast<CvTopic>(fetchFirst(entity::kTopic, attr::kTopicid, topicId));
}

std::shared_ptr<CvTopic> CvModelTool::getTopicFromEvernoteId(const QString &evernoteId)
{
    return store::recordCast<CvTopic>(fetchFirst(entity::kTopic, attr::kEvernoteid, evernoteId));
}

std::shared_ptr<CvBookNote> CvModelTool::getNoteFromId(const QString &noteId)
{
    return store::recordCast<CvBookNote>(fetchFirst(entity::kBookNote, attr::kNoteid, noteId));
}

std::shared_ptr<CvBookNoteSync> CvModelTool::getNoteSyncFromId(const QString &noteId)
{
    return store::recordCast<CvBookNoteSync>(fetchFirst(entity::kBookNoteSync, attr::kNoteid, noteId));
}

// Answers plain dictionaries with the requested attributes, so no topic record is handed out and
// changes to the answer do not reach the store.
QVariantMap CvModelTool::getTopicInfoFromId(const QString &topicId, const QStringList &propertiesToFetch)
{
    const auto context = managedObjectContext();
    if (topicId.isNull() || !context)
        return {};
    FetchRequest request(entity::kTopic, Predicate::format(QStringLiteral("topicid = %@"), topicId));
    request.setResultType(FetchRequest::ResultType::Dictionaries);
    request.setPropertiesToFetch(propertiesToFetch);
    request.setFetchLimit(1);
    const auto rows = context->fetchDictionaries(request);
    return rows.isEmpty() ? QVariantMap() : rows.first();
}

// The answer follows the fetch, not noteIds: an id without a note leaves no gap, and an id given
// twice does not repeat its note. For "n1", "n2", "n3" with n2 missing, two notes come back in
// either order, so match them by noteid and not by index.
QList<std::shared_ptr<CvBookNote>> CvModelTool::getNotesFromIds(const QStringList &noteIds)
{
    QList<std::shared_ptr<CvBookNote>> notes;
    const auto context = managedObjectContext();
    if (noteIds.isEmpty() || !context)
        return notes;
    const FetchRequest request(
        entity::kBookNote, Predicate::fromFormat(QStringLiteral("noteid in %@"), { noteIds }));
    for (const auto &record : context->fetchObjects(request)) {
        if (auto note = store::recordCast<CvBookNote>(record))
            notes.append(note);
    }
    return notes;
}

QList<QVariantMap> CvModelTool::getTopicsInfo(const QStringList &propertiesToFetch)
{
    const auto context = managedObjectContext();
    if (!context)
        return {};
    // Hidden notebooks carry a historydate, so asking for nil keeps the visible ones.
    FetchRequest request(entity::kTopic, Predicate::fromFormat(QStringLiteral("historydate = nil")));
    request.setResultType(FetchRequest::ResultType::Dictionaries);
    request.setPropertiesToFetch(propertiesToFetch);
    request.setSortDescriptors({ store::SortDescriptor::desc(attr::kLastvisit) });
    return context->fetchDictionaries(request);
}
