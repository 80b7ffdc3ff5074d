#include "exchange/ExportPDFViewController.h"

#include "base/CallTrace.h"

ExportPDFViewController::ExportPDFViewController()
{
    CallTrace::record(QStringLiteral("ExportPDFViewController::init"));
}
