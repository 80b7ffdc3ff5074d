#pragma once
// The shelf's notebook switcher.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvUITopicSwitchController : public ui::ViewController
{
public:
    CvUITopicSwitchController();
};
