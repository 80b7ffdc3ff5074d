#include "sync/WorkerSaveMerge.h"

#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "platform/foundation/MainThread.h"

#include <QPointer>

namespace cloud {

void WorkerSaveMerge::post(QObject *guard, const store::SaveEvent &event, std::function<void()> merged)
{
    fnd::MainThread::runOrPost(
        [guarded = guard != nullptr, guard = QPointer<QObject>(guard), event, merged = std::move(merged)] {
            if (guarded && !guard)
                return;
            // The main context's own pending edits go to disk first; a failure is told to the
            // user through the commit path, never dropped in silence.
            EditCommit::save();
            mergeWhenIdle(event, merged);
        });
}

void WorkerSaveMerge::mergeWhenIdle(const store::SaveEvent &event, std::function<void()> merged)
{
    AppStoreServices *services = AppStoreServices::current();
    if (!services) {
        if (merged)
            merged();
        return;
    }
    const std::shared_ptr<store::Context> main = services->managedObjectContext();
    if (CvUndoManager::sharedInstance()->inRunloop() || (main && main->isUndoRegistrationEnabled())) {
        fnd::MainThread::after(200, [event, merged] { mergeWhenIdle(event, merged); });
        return;
    }
    services->mergeChangesOnMain(event);
    if (merged)
        merged();
}

} // namespace cloud
