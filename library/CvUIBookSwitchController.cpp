#include "library/CvUIBookSwitchController.h"

#include "base/CallTrace.h"

CvUIBookSwitchController::CvUIBookSwitchController()
{
    CallTrace::record(QStringLiteral("CvUIBookSwitchController::init"));
}
