#pragma once
// The PDF export pane (a book with its notes).
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class ExportPDFViewController : public ui::ViewController
{
public:
    ExportPDFViewController();
};
