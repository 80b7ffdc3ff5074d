#pragma once
// The library tag tree with its editor. A stand-in until the pane is built: it records its
// creation and calls (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvBookTagViewController : public ui::ViewController
{
public:
    CvBookTagViewController();
    // Shows or hides the edit button.
    void setEditBtn(bool shown);
};
