#pragma once
// The input suggestions of the note editors (hashtags and note links while typing).
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvInputSuggestionController : public ui::ViewController
{
public:
    CvInputSuggestionController();
};
