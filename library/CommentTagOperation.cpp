/*
 * Recomputes the derived fields of notes holding a paint or audio item, then saves once. The save
 * event travels from the worker's context to the main thread for merging. The result notification
 * is queued after that save, whatever the loop found.
 */
#include "library/CommentTagOperation.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/SaveEvent.h"

void CommentTagOperation::mergeChangesToMain(const store::SaveEvent &event)
{
    // The event is captured by value, since the caller's reference may be gone when the main
    // thread runs this.
    fnd::MainThread::async([event] { mergeChangesOnMain(event); });
}

void CommentTagOperation::mergeChangesOnMain(const store::SaveEvent &event)
{
    if (AppStoreServices *services = AppStoreServices::current())
        services->mergeChangesOnMain(event);
}

void CommentTagOperation::result()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, nullptr);
}

void CommentTagOperation::main()
{
    m_updated = 0;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool->managedObjectContext();
    if (context) {
        // Registered before the save, or its event would be missed; the token takes the observer
        // off again at the end.
        const int token
            = context->addDidSaveObserver([](const store::SaveEvent &event) { mergeChangesToMain(event); });
        context->reset();
        // A failed fetch finds no notes: nothing is saved.
        const auto notes
            = StoreQuery(context, entity::kBookNote, QStringLiteral("notes != nil")).as<CvBookNote>();
        for (const auto &note : notes) {
            for (const QVariant &item : note->notes()) {
                const QString type = item.toMap().value(QStringLiteral("type")).toString();
                if (type == CvBookNote::kPaintNote || type == CvBookNote::kAudioNote) {
                    note->updateMediaList();
                    ++m_updated;
                    // One matching item is enough: a note with two drawings and a recording is
                    // recomputed once and counts as 1.
                    break;
                }
            }
        }
        if (m_updated > 0)
            EditCommit::save(*tool, EditCommit::Notice::ByCaller);
        context->removeDidSaveObserver(token);
    }
    fnd::MainThread::async([] { result(); });
}
