#pragma once
// The navigation controller class of the pushed dialog stacks (notebook switcher, importable notes,
// crop, Dropbox user switcher): a plain navigation controller with no behaviour of its own.
// Thread contract: main thread only.
#include "platform/uikit/NavigationController.h"

class CvCustomNavigationController : public ui::NavigationController
{
public:
    using ui::NavigationController::NavigationController;
};
