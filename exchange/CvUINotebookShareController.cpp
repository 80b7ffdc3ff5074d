#include "exchange/CvUINotebookShareController.h"

#include "base/CallTrace.h"

CvUINotebookShareController::CvUINotebookShareController()
{
    CallTrace::record(QStringLiteral("CvUINotebookShareController::init"));
}

void CvUINotebookShareController::shareNotebook()
{
    CallTrace::record(QStringLiteral("CvUINotebookShareController::shareNotebook"),
        { { QStringLiteral("topicid"), m_topicid } });
}
