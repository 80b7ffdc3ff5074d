#include "library/CvUITopicSelectController.h"

#include "base/CallTrace.h"

CvUITopicSelectController::CvUITopicSelectController()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::init"));
}
