#pragma once
// The cloud and sync settings dialog of a notebook, shared by the root and the reader pane.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvUIEvernoteSettingController : public ui::ViewController
{
public:
    CvUIEvernoteSettingController();
};
