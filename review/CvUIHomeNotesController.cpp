#include "review/CvUIHomeNotesController.h"

#include "base/CallTrace.h"

CvUIHomeNotesController::CvUIHomeNotesController()
{
    CallTrace::record(QStringLiteral("CvUIHomeNotesController::init"));
}

void CvUIHomeNotesController::repetition()
{
    CallTrace::record(QStringLiteral("CvUIHomeNotesController::repetition:"));
}
