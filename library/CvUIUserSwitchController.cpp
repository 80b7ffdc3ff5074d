#include "library/CvUIUserSwitchController.h"

#include "base/CallTrace.h"

CvUIUserSwitchController::CvUIUserSwitchController()
{
    CallTrace::record(QStringLiteral("CvUIUserSwitchController::init"));
}
