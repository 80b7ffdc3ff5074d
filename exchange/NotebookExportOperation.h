#pragma once
// What the Word, OmniOutliner and MindManager exports share: a background run that writes one
// notebook into a file in a working folder of its own, then the hand-over of that file to the
// user (ExportHandOver).
//
// The run, on the queue's thread at the lowest priority, with that thread's own store context:
//   1. drop what the context has loaded, so it reads what the main context saved;
//   2. make the working folder (the temporary folder, a new UUID);
//   3. build the note table (ExportNoteTable) and run the format's writeExport(), which answers
//      the finished file or folder inside the working folder;
//   4. hand it over on the main thread; save the context when the table repaired the tree (the
//      store merges that save into the main context).
// A format that fails (a missing template, a write, copy, gzip or zip that fails) answers an
// empty path with a reason: the reason is logged, the working folder removed, and the main thread
// only stops the wait display; nothing is offered.
//
// Thread contract: made and configured on the main thread; run once on one queue thread;
// exportFilePath() once the operation has finished.
#include "platform/foundation/Operation.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

class ExportNoteTable;

class NotebookExportOperation : public fnd::Operation
{
public:
    NotebookExportOperation(const QString &topicid, const QVariantMap &config);

    const QString &topicid() const { return m_topicid; }
    // The finished file (or ".oo3" folder) in the working folder; empty until then or on failure.
    const QString &exportFilePath() const { return m_exportFilePath; }

    // Where the format's templates are read; the bundled ones (":/export") unless a test points
    // it at a folder of its own.
    void setResourceFolder(const QString &folder) { m_resourceFolder = folder; }

protected:
    void main() final;

    struct Written
    {
        QString path; // the file or folder to offer; empty on failure
        QString failure; // why, for the log
    };
    // Writes the notebook in `workFolder` and answers what to offer.
    virtual Written writeExport(const QString &workFolder, const ExportNoteTable &table) = 0;
    // The extension the save panel allows ("docx").
    virtual QString fileType() const = 0;

    // The bytes of the template `name` (a file name in the resource folder); nullopt when missing.
    std::optional<QByteArray> resource(const QString &name) const;
    // The notebook's export name fitted to a file name with `extension` (".docx").
    static QString exportName(const QString &title, const QString &extension);

private:
    QString m_topicid;
    QVariantMap m_config; // every caller passes none; kept for the callers' form
    QString m_exportFilePath;
    QString m_resourceFolder = QStringLiteral(":/export");
};
