#pragma once
// The list of video guides, shown in a navigation controller (beside the player on wide windows).
// A stand-in until the guides are built: it records its creation (CallTrace) and shows an empty
// view.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvUIVideoGuideController : public ui::ViewController
{
public:
    CvUIVideoGuideController();
};
