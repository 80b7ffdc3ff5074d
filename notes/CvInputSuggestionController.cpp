#include "notes/CvInputSuggestionController.h"

#include "base/CallTrace.h"

CvInputSuggestionController::CvInputSuggestionController()
{
    CallTrace::record(QStringLiteral("CvInputSuggestionController::init"));
}
