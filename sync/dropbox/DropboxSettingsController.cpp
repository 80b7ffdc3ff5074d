#include "sync/dropbox/DropboxSettingsController.h"

#include "base/CallTrace.h"

DropboxSettingsController::DropboxSettingsController()
{
    setTitle(QStringLiteral("Dropbox"));
    CallTrace::record(QStringLiteral("DropboxSettingsController::init"));
}
