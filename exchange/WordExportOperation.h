#pragma once
// The Word document export of a notebook (".docx"): the document folder is made in the working
// folder from our templates (":/export/word/...") and the three parts WordNoteWriter generates,
// then zipped into "<export name>.docx" beside it and handed over (NotebookExportOperation).
// A missing template or any failed write or zip ends the export with nothing offered.
// Thread contract: made on the main thread; run on one queue thread.
#include "exchange/NotebookExportOperation.h"

class WordExportOperation : public NotebookExportOperation
{
public:
    WordExportOperation(const QString &topicid, const QVariantMap &config);

protected:
    Written writeExport(const QString &workFolder, const ExportNoteTable &table) override;
    QString fileType() const override { return QStringLiteral("docx"); }
};
