/*
 * Runs one backup or one restore on the queue's thread, with the store context CvModelTool gives
 * that thread. main() picks the direction, resets the context around the work and posts the
 * outcome to the main thread. Both directions hand the tool a callback that posts each percent the
 * same way, ahead of the result.
 */
#include "model/BackupRestoreOperation.h"

#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"

#include <QFile>

const QString BackupRestoreOperation::kBackupingKey = QStringLiteral("corvane_backuping");

BackupRestoreOperation::BackupRestoreOperation(
    const QString &path, bool restore, Progress progress, Result result)
    : m_path(path)
    , m_restore(restore)
    , m_progress(std::move(progress))
    , m_result(std::move(result))
{
}

BackupRestoreOperation::~BackupRestoreOperation() = default;

void BackupRestoreOperation::main()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The queue's thread keeps its context between operations: what it loaded may be stale.
    const std::shared_ptr<store::Context> context = tool ? tool->managedObjectContext() : nullptr;
    if (context)
        context->reset();
    // Without a context neither direction runs and the result is false, so backup() and restore()
    // can use the tool without checking it again.
    const bool ok = context && (m_restore ? restore() : backup());
    if (context && !context->hasChanges())
        context->reset();
    // The closure holds its own copy of the callback, so it does not depend on the operation still
    // existing when the main thread gets to it.
    fnd::MainThread::async([result = m_result, ok] {
        if (result)
            result(ok);
    });
}

bool BackupRestoreOperation::backup()
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // A file left at the path (an older backup, or one a crash cut short) is never merged into.
    if (QFile::exists(m_path) && !QFile::remove(m_path)) {
        qWarning("backup: %s cannot be replaced", qPrintable(m_path));
        return false;
    }
    // Set after the check above, so a backup refused there never touches the flag.
    defaults.setBool(true, kBackupingKey);
    const Progress progress = m_progress;
    const bool ok = CvModelTool::sharedInstance()->backupToNoteDBFile(m_path, [progress](int percent) {
        fnd::MainThread::async([progress, percent] {
            if (progress)
                progress(percent);
        });
    });
    defaults.setBool(false, kBackupingKey);
    return ok;
}

bool BackupRestoreOperation::restore()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<store::Context> context = tool->managedObjectContext();
    AppStoreServices *services = AppStoreServices::current();
    // A token of -1 means no observer was attached, and the restore then runs without queueing
    // merges.
    const int token = services ? context->addDidSaveObserver(
                          [services](const store::SaveEvent &event) { services->queueMergeToMain(event); })
                               : -1;
    const Progress progress = m_progress;
    const bool ok = tool->restoreFromNoteDBFile(m_path, [progress](int percent) {
        fnd::MainThread::async([progress, percent] {
            if (progress)
                progress(percent);
        });
    });
    // The context outlives this operation, so an observer left on it would queue the merge again
    // for saves of later operations.
    if (token >= 0)
        context->removeDidSaveObserver(token);
    return ok;
}
