#pragma once
// The Dropbox account screen (sign in and out, user name), root of the Dropbox home dialog.
// A stand-in until the Dropbox screens are built: titled "Dropbox", it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class DropboxSettingsController : public ui::ViewController
{
public:
    DropboxSettingsController();
};
