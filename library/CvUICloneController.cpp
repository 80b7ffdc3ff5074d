#include "library/CvUICloneController.h"

#include "base/CallTrace.h"
#include "library/CvUITopicSelectController.h"

CvUICloneController::CvUICloneController()
{
    CallTrace::record(QStringLiteral("CvUICloneController::init"));
}

void CvUICloneController::setSelectController(std::shared_ptr<CvUITopicSelectController> chooser)
{
    m_selectController = std::move(chooser);
}
