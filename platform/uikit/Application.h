#pragma once
// The application object of the interface layer: the key window and the routing of actions
// (menu items, edit commands, controls without a target) along the responder chain.
// Thread contract: main thread only.
#include "platform/uikit/Responder.h"

namespace ui {

class Window;

class Application
{
public:
    static Application &shared();

    Window *keyWindow() const { return m_keyWindow; }
    void setKeyWindow(Window *window) { m_keyWindow = window; }
    // Forgets a window that goes away.
    void windowDestroyed(Window *window);

    // Sends the action to target, or with a null target to the first responder of the key window
    // and up its chain, to the first responder that can perform it. False when nobody could.
    bool sendAction(const Action &action, Responder *target, void *sender);
    // Whether sendAction with a null target would find a receiver (menu validation).
    bool canSendAction(const Action &action, void *sender) const;

private:
    Application() = default;
    Window *m_keyWindow = nullptr;
};

} // namespace ui
