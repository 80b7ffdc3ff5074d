#include "library/CvUITopicSwitchController.h"

#include "base/CallTrace.h"

CvUITopicSwitchController::CvUITopicSwitchController()
{
    CallTrace::record(QStringLiteral("CvUITopicSwitchController::init"));
}
