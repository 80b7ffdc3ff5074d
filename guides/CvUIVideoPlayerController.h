#pragma once
// The player of one video guide, the detail column beside the video guide list. A stand-in until
// the guides are built: it records its creation (CallTrace) and shows an empty view.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvUIVideoPlayerController : public ui::ViewController
{
public:
    CvUIVideoPlayerController();
};
