/*
 * Runs one notebook export on a queue thread, from loading the notebook to handing over the
 * result. The run looks up the topic, makes a working folder, builds the note table and lets the
 * subclass write its format there; what that returns then decides between offering the file and
 * clearing up. Both outcomes reach the user through calls posted to the main thread. Tree repairs
 * made while the table was built are saved last, and the store context is emptied again on the way
 * out.
 */
#include "exchange/NotebookExportOperation.h"

#include "base/SafeFileName.h"
#include "exchange/ExportHandOver.h"
#include "exchange/ExportNoteTable.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/Context.h"

#include <QDir>
#include <QFile>

NotebookExportOperation::NotebookExportOperation(const QString &topicid, const QVariantMap &config)
    : m_topicid(topicid)
    , m_config(config)
{
    setThreadPriority(QThread::LowestPriority);
}

std::optional<QByteArray> NotebookExportOperation::resource(const QString &name) const
{
    QFile file(m_resourceFolder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString NotebookExportOperation::exportName(const QString &name, const QString &extension)
{
    // The room for the extension is counted in UTF-8 bytes, dot included: ".docx" reserves 5.
    return SafeFileName::fittedExportName(name, int(extension.toUtf8().size()));
}

void NotebookExportOperation::main()
{
    // Only the address travels to the main thread, typed as const void, so the posted calls cannot
    // use the operation's members.
    const void *self = this;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (const std::shared_ptr<store::Context> context = tool->managedObjectContext())
        context->reset();
    const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(m_topicid);
    const QString temporary = fnd::StandardFolders::temporaryFolder();
    const QString work
        = temporary.isEmpty() ? QString() : temporary + QLatin1Char('/') + fnd::Uuid::createString();

    Written written;
    bool repaired = false;
    if (!topic) {
        written.failure = QStringLiteral("no such notebook");
    } else if (work.isEmpty() || !QDir().mkpath(work)) {
        written.failure = QStringLiteral("no working folder");
    } else {
        const ExportNoteTable table = ExportNoteTable::build(m_topicid);
        // Noted outside the table's scope because the save below comes after the table is gone.
        repaired = table.repaired();
        written = writeExport(work, table);
    }

    // The empty path alone marks a failure; the reason is only logged.
    if (written.path.isEmpty()) {
        qWarning("export of notebook %s failed: %s", qPrintable(m_topicid), qPrintable(written.failure));
        if (!work.isEmpty())
            QDir(work).removeRecursively();
        fnd::MainThread::async([self] { ExportHandOver::failed(self); });
    } else {
        // Set before the hand-over is posted. The working folder is not removed on this branch,
        // since the offered file lies inside it and goes along in the offer.
        m_exportFilePath = written.path;
        const ExportHandOver::Offer offer { written.path, fileType(), work, self };
        fnd::MainThread::async([offer] { ExportHandOver::offer(offer); });
    }
    // This does not depend on the export's outcome: a repaired tree is saved even when the format
    // failed.
    if (repaired) {
        // The store merges the save into the main context once the main thread takes it.
        const std::shared_ptr<store::Context> context = tool->managedObjectContext();
        // The observer has to be in place before the save, or the save event would pass without
        // being queued for the main context. Without a context or services the token stays -1, the
        // save still runs and there is nothing to remove.
        AppStoreServices *services = AppStoreServices::current();
        const int token = context && services
            ? context->addDidSaveObserver(
                [services](const store::SaveEvent &event) { services->queueMergeToMain(event); })
            : -1;
        const CommitResult saved = EditCommit::save(*tool, EditCommit::Notice::ByCaller);
        if (!saved.isStored())
            qWarning("tree repair of notebook %s not saved: %s", qPrintable(m_topicid),
                qPrintable(saved.message()));
        if (token >= 0)
            context->removeDidSaveObserver(token);
    }
    // Records stay on this thread: drop them before the thread serves another operation.
    if (const std::shared_ptr<store::Context> context = tool->managedObjectContext()) {
        // A reset discards unsaved changes, so a context that still has some is left alone.
        if (!context->hasChanges())
            context->reset();
    }
}
