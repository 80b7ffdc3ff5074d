/*
 * Records its own construction through CallTrace and does nothing else.
 */
#include "sync/CvUIEvernoteSettingController.h"

#include "base/CallTrace.h"

CvUIEvernoteSettingController::CvUIEvernoteSettingController()
{
    CallTrace::record(QStringLiteral("CvUIEvernoteSettingController::init"));
}
