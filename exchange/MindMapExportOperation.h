#pragma once
// The MindManager map export of a notebook (".mmap"): a map folder in the working folder holding
// "Document.xml" (the map: the central topic and its tree by MindMapTopicWriter, the relationships
// between linked notes, then our template ":/export/mindmanager/mmaptemplate.xml") and the "bin"
// folder of pictures, zipped into "<export name>.mmap" and handed over (NotebookExportOperation).
// The MindManager schema files are not ours to ship, so the map has no "xsd" folder, which map
// readers do not need. Any failed write or zip ends the export with nothing offered.
// Thread contract: made on the main thread (it reads its link texts there); run on one queue thread.
#include "exchange/NotebookExportOperation.h"

class MindMapExportOperation : public NotebookExportOperation
{
public:
    MindMapExportOperation(const QString &topicid, const QVariantMap &config);

    // Whether every topic links back into the application (on unless set).
    bool exportLinks() const { return m_exportLinks; }
    void setExportLinks(bool exportLinks) { m_exportLinks = exportLinks; }

protected:
    Written writeExport(const QString &workFolder, const ExportNoteTable &table) override;
    QString fileType() const override { return QStringLiteral("mmap"); }

private:
    bool m_exportLinks = true;
    QString m_openNotebook;
    QString m_openNote;
};
