#pragma once
// The notes list pane of the shelf (due and queued cards).
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvUIHomeNotesController : public ui::ViewController
{
public:
    CvUIHomeNotesController();

    // Starts a spaced-repetition review of the due cards of all notebooks (recorded).
    void repetition();
};
