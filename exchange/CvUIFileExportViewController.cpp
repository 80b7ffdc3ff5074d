#include "exchange/CvUIFileExportViewController.h"

#include "base/CallTrace.h"

CvUIFileExportViewController::CvUIFileExportViewController()
{
    CallTrace::record(QStringLiteral("CvUIFileExportViewController::init"));
}
