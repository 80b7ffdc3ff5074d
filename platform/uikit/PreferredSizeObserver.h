#pragma once
// Who follows a view controller's preferred content size besides its parent: the popover that
// shows the controller takes each new preferred size as its content size, so a list that grows
// or shrinks while it shows keeps its popover fitted.
// Thread contract: main thread only.
#include <functional>

namespace ui {

class ViewController;

// Runs `observer` after each change of `controller`'s preferred size; an empty function stops
// it. One observer per controller: a later one replaces the earlier. A controller that goes away
// takes its observer with it.
void setPreferredContentSizeObserver(const ViewController &controller, std::function<void()> observer);

} // namespace ui
