/*
 * Groups edits on the store's undo manager and replays them. Opening a group also registers a
 * callback with the group's info. Undoing or redoing the step runs that callback, which registers
 * its own counterpart, posts the refresh and leaves the topic id in m_stepTopicId. runUndoOrRedo
 * then uses the id to mark the notebook dirty and save. Without an undo manager, undo and redo do
 * nothing.
 */
#include "model/CvUndoManager.h"

#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/StoreUndoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <QtDebug>

namespace {

const QString kChangeHighlightRange = QStringLiteral("changeHighlightRange");

void logError(const char *what)
{
    qWarning("error:%s", what);
}

} // namespace

CvUndoManager *CvUndoManager::sharedInstance()
{
    static CvUndoManager *const shared = new CvUndoManager; // lives for the whole run
    return shared;
}

StoreUndoManager *CvUndoManager::undoManager() const
{
    AppStoreServices *services = AppStoreServices::current();
    if (!services)
        return nullptr;
    services->managedObjectContext();
    return services->windowWillReturnUndoManager();
}

void CvUndoManager::beginUndoGroup(const QString &action, const QVariantMap &info)
{
    StoreUndoManager *manager = undoManager();
    // The count rises even without a store, so the matching endUndoGroup stays balanced. Only the
    // step from 0 to 1 turns registration on; a nested begin leaves it alone.
    if (m_refCount++ == 0 && manager)
        manager->enableUndoRegistration();
    if (!manager) {
        logError("no store to undo in");
        return;
    }
    manager->beginUndoGrouping();
    QVariantMap undoInfo = info;
    undoInfo.insert(QStringLiteral("action"), action);
    registerCallback(undoInfo, true);
}

void CvUndoManager::endUndoGroup()
{
    StoreUndoManager *manager = undoManager();
    // Read before the count drops. With two nested groups the inner end sees 2 and turns no loop;
    // the outer one sees 1, switches registration off and then turns it.
    const bool outermost = m_refCount == 1;
    if (manager && !manager->endUndoGrouping())
        logError("endUndoGroup without an open group");
    if (m_refCount > 0)
        --m_refCount;
    if (m_refCount == 0 && manager)
        manager->disableUndoRegistration();
    if (outermost)
        turnRunLoop();
    m_undoDisabled = false;
}

void CvUndoManager::turnRunLoop()
{
    m_inRunloop = true;
    fnd::RunLoop::runOnce();
    m_inRunloop = false;
}

bool CvUndoManager::canUndo() const
{
    const StoreUndoManager *manager = undoManager();
    return manager && manager->canUndo() && !m_undoDisabled;
}

bool CvUndoManager::canRedo() const
{
    const StoreUndoManager *manager = undoManager();
    return manager && manager->canRedo();
}

void CvUndoManager::undo()
{
    if (!canUndo())
        return;
    runUndoOrRedo(true);
}

void CvUndoManager::redo()
{
    if (!canRedo())
        return;
    m_undoDisabled = false;
    runUndoOrRedo(false);
}

// Callers check canUndo or canRedo first, so the manager is not null here. Registration must be on
// during the replay because runCallback registers the counterpart step meanwhile. The earlier
// state is put back, so a call inside an open group leaves it on.
void CvUndoManager::runUndoOrRedo(bool undoing)
{
    StoreUndoManager *manager = undoManager();
    const bool wasEnabled = manager->isUndoRegistrationEnabled();
    manager->enableUndoRegistration();
    const bool ok = undoing ? manager->undo() : manager->redo();
    if (!ok) {
        logError(undoing ? "undo could not be applied" : "redo could not be applied");
        if (undoing)
            m_undoDisabled = true;
    }
    if (!wasEnabled)
        manager->disableUndoRegistration();
    turnRunLoop();
    // An undo or redo changes the user's notes like any edit: on disk before it returns, its
    // notebook marked for sync.
    EditCommit edit;
    // Filled by runCallback during the replay. If no callback ran it is empty, which
    // markTopicDirty ignores.
    edit.markTopicDirty(m_stepTopicId);
    m_stepTopicId.clear();
    edit.commit();
}

void CvUndoManager::registerCallback(const QVariantMap &info, bool asUndo)
{
    if (StoreUndoManager *manager = undoManager()) {
        // The info is captured by value because the callback outlives this call.
        manager->registerUndo([this, info, asUndo] {
            runCallback(info, asUndo);
            return true;
        });
    }
}

void CvUndoManager::runCallback(const QVariantMap &info, bool undoing)
{
    // For this action the note's texSelMode is written here: undoing takes the info's oldTexMode,
    // redoing its newTexMode. If the note is not found, the refresh is still posted.
    if (info.value(QStringLiteral("action")).toString() == kChangeHighlightRange) {
        const QString noteId = info.value(QStringLiteral("noteid")).toString();
        if (auto note = CvModelTool::sharedInstance()->getNoteFromId(noteId)) {
            const QString key = undoing ? QStringLiteral("oldTexMode") : QStringLiteral("newTexMode");
            note->setUserData({ { QStringLiteral("texSelMode"), info.value(key) } });
        }
    }
    m_stepTopicId = info.value(QStringLiteral("topicid")).toString();
    registerCallback(info, !undoing); // the counterpart, so the step can be redone (or undone again)
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshAfterUndoRedo, static_cast<const void *>(this), info);
}
