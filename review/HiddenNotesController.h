#pragma once
// The list of a notebook's hidden notes with their restore actions. A stand-in until the list is
// built: it lists nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class HiddenNotesController : public ui::ViewController
{
public:
    HiddenNotesController();
};
