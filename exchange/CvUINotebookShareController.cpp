#include "exchange/CvUINotebookShareController.h"

#include "base/CallTrace.h"

CvUINotebookShareController::CvUINotebookShareController()
{
    CallTrace::record(QStringLiteral("CvUINotebookShareController::init"));
}
