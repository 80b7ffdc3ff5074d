#include "reader/CvUIBookStyleController.h"

#include "base/CallTrace.h"

CvUIBookStyleController::CvUIBookStyleController()
{
    CallTrace::record(QStringLiteral("CvUIBookStyleController::init"));
}
