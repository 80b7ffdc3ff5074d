#include "exchange/SampleNotebookImport.h"

#include "base/CallTrace.h"

#include <QString>

void SampleNotebookImport::checkImportSampleNotebooks()
{
    CallTrace::record(QStringLiteral("RovudozevAppDelegate::checkImportSampleNotebooks"));
}

void SampleNotebookImport::importQuickGuide()
{
    // Nothing to import: see the header.
}
