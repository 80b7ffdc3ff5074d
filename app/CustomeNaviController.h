#pragma once
// The companion navigation controller of the root: every orientation on the pad idiom this
// program runs as (portrait and upside-down portrait would be the rule elsewhere).
// Thread contract: main thread only.
#include "platform/uikit/NavigationController.h"

class CustomeNaviController : public ui::NavigationController
{
public:
    static constexpr int kAllOrientations = 30;

    using ui::NavigationController::NavigationController;
    int supportedInterfaceOrientations() const { return kAllOrientations; }
};
