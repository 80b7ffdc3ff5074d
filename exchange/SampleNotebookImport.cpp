#include "exchange/SampleNotebookImport.h"

#include "base/CallTrace.h"

#include <QString>

void SampleNotebookImport::checkImportSampleNotebooks()
{
    CallTrace::record(QStringLiteral("RovudozevAppDelegate::checkImportSampleNotebooks"));
}

void SampleNotebookImport::importQuickGuide()
{
    CallTrace::record(QStringLiteral("RovudozevAppDelegate::importQuickGuide"));
}
