#pragma once
// The question asked before a note is deleted with its whole tree, the same in the outline and on
// the map (and, with its own keys, before a tag goes with its sub-tags): "DeleteNoteTreeWarning" with the
// count of notes that go, OK and Cancel. The deleting button is a plain one, so Escape and a click outside
// cancel. Thread contract: main thread only.
#include <functional>
#include <memory>

namespace ui {
class AlertController;
class Window;
}

// Dismisses `shown` if it is still up, asks in `window` and keeps the new alert in `shown`.
// With no window there is nobody to ask: nothing is deleted and `shown` stays empty.
void confirmTreeDelete(ui::Window *window, int count, std::function<void()> confirmed,
    std::shared_ptr<ui::AlertController> &shown);
// The same question with other string keys: `titleKey`, and `messageKey` whose "%d" takes the count
// (the tag tree asks "DeleteTagWarningTitle" and "DeleteTagTreeWarning").
void confirmTreeDelete(ui::Window *window, const char *titleKey, const char *messageKey, int count,
    std::function<void()> confirmed, std::shared_ptr<ui::AlertController> &shown);
