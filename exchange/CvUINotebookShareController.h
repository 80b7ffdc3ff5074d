#pragma once
// The notebook sharing pane.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvUINotebookShareController : public ui::ViewController
{
public:
    CvUINotebookShareController();
};
