#pragma once
// The book shelf: the library lists, the notebook switcher and chooser, the notes list and the
// tag tree. A stand-in until the shelf is built: it holds the panes the launch gives it, records
// its creation (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvBookTagViewController;
class CvUIHomeNotesController;
class CvUITopicSelectController;
class CvUITopicSwitchController;

class CvUIBookShelfViewController : public ui::ViewController
{
public:
    CvUIBookShelfViewController();

    // The panes of the shelf, set by the launch.
    std::shared_ptr<CvUITopicSwitchController> fBooksController;
    std::shared_ptr<CvUITopicSelectController> fTopicsController;
    std::shared_ptr<CvUIHomeNotesController> fNotesController;
    std::shared_ptr<CvBookTagViewController> fTagsController;
};
