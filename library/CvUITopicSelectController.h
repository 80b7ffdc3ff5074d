#pragma once
// The shelf's notebook chooser.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class CvUITopicSelectController : public ui::ViewController
{
public:
    CvUITopicSelectController();
    // Reloads the notebook list in its sort order.
    void updateSort();
    // Retitles the chooser's tags button after the library's tag filter.
    void refreshTagButton();
};
