#pragma once
// The question a password challenge of a browser page puts to the user: a user name, a secure
// password and how long to keep them ("Don't save", "Temporary", "Permanent"), over the window.
// ask() waits for the answer in slices of kWaitSliceMs, the event loop turning meanwhile (input
// goes on); the wait ends when a button closes the alert or the alert leaves its window (then no
// credential). The choice of keeping becomes the preselected one of the next dialog in this run
// (TKAURLProtocol::defaultCredentialPersistence). The texts typed are never logged.
// Thread contract: main thread only.
#include "platform/web/WebChallenge.h"
#include "platform/web/WebCredential.h"

#include <optional>

namespace ui {
class Window;
}

class BrowserCredentialDialog
{
public:
    static constexpr int kWaitSliceMs = 100;
    // The segments, in order: Don't save, Temporary, Permanent.
    static int segmentFor(ui::WebCredential::Persistence persistence);
    static ui::WebCredential::Persistence persistenceFor(int segment);

    // None when the user cancelled, or no window shows the question.
    static std::optional<ui::WebCredential> ask(ui::Window *window, const ui::WebChallenge &challenge);
};
