#pragma once
// The iCloud storage management dialog. A stand-in until the iCloud engine is built: it records
// its creation (CallTrace) and shows an empty view.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class iCloudManageController : public ui::ViewController
{
public:
    iCloudManageController();
};
