#pragma once
// The OmniOutliner 3 export of a notebook (".oo3"): a document folder "<export name>.oo3" in the
// working folder holding "contents.xml" (our template ":/export/omni/outlinertemplate.xml" filled
// with the attachment list and the items of OutlineItemWriter, gzipped) and the attachments; the
// folder is handed over (NotebookExportOperation). A missing template or any failed write or gzip
// ends the export with nothing offered.
// Thread contract: made on the main thread; run on one queue thread.
#include "exchange/NotebookExportOperation.h"

class OutlineExportOperation : public NotebookExportOperation
{
public:
    OutlineExportOperation(const QString &topicid, const QVariantMap &config);

protected:
    Written writeExport(const QString &workFolder, const ExportNoteTable &table) override;
    QString fileType() const override { return QStringLiteral("oo3"); }
};
