#include "library/CvUITopicSelectController.h"

#include "base/CallTrace.h"

CvUITopicSelectController::CvUITopicSelectController()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::init"));
}

void CvUITopicSelectController::updateSort()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::updateSort:"));
}

void CvUITopicSelectController::refreshTagButton()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::refreshTagButton"));
}
