#include "exchange/CvUIFileImportViewController.h"

#include "base/CallTrace.h"

CvUIFileImportViewController::CvUIFileImportViewController()
{
    CallTrace::record(QStringLiteral("CvUIFileImportViewController::init"));
}
