/*
 * Runs the data update in one pass on the worker thread's context and reports whether the caller
 * must switch the sync mode. start() queues run() on the global pool and posts the callback to the
 * main thread only when run() answers true.
 */
#include "model/Version170Update.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/foundation/MainThread.h"

#include <QThread>
#include <QThreadPool>

bool Version170Update::run(AppStoreServices &services)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool->managedObjectContext();
    if (!context)
        return false;
    // The observer must be in place before the save, as it hands the saved changes on for merging;
    // it is removed before returning because it holds a reference to services.
    const int token = context->addDidSaveObserver(
        [&services](const store::SaveEvent &event) { services.mergeChangesToMain(event); });
    context->reset();
    tool->updateNoteSyncVersion();
    bool switchMode = false;
    if (services.syncMode() == 0) {
        const store::FetchRequest visible(
            entity::kTopic, store::Predicate::fromFormat(QStringLiteral("historydate = nil")));
        for (const auto &topic : context->fetchObjects(visible)) {
            if (topic->value(attr::kSyncmode).toInt() == 0) // nil reads as 0
                topic->setValue(attr::kSyncmode, 2);
        }
        // Set even when no notebook needed a change, since the application-wide mode was still 0.
        switchMode = true;
    }
    if (context->hasChanges())
        EditCommit::save(*tool, EditCommit::Notice::ByCaller);
    context->removeDidSaveObserver(token);
    return switchMode;
}

void Version170Update::start(AppStoreServices &services, std::function<void()> switchModeOnMain)
{
    // services is captured by reference, so it must outlive the queued task.
    QThreadPool::globalInstance()->start([&services, switchModeOnMain = std::move(switchModeOnMain)]() {
        QThread::currentThread()->setPriority(QThread::LowPriority);
        if (run(services) && switchModeOnMain)
            fnd::MainThread::async(switchModeOnMain);
    });
}
