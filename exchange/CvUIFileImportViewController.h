#pragma once
// The import menu the root shows in a popover (note service, Dropbox folders, files).
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvUIFileImportViewController : public ui::ViewController
{
public:
    CvUIFileImportViewController();
};
