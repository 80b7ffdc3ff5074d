/*
 * Creation leaves one trace record; everything else is inherited from ui::ViewController.
 */
#include "sync/iCloudManageController.h"

#include "base/CallTrace.h"

iCloudManageController::iCloudManageController()
{
    CallTrace::record(QStringLiteral("iCloudManageController::init"));
}
