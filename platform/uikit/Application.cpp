/*
 * Finds the object that performs an action. A given target is the sole candidate; otherwise the
 * search starts in the key window, at its first responder, else its root view controller, else the
 * window itself. The key window is a plain pointer, so a window must be reported here before it
 * goes away.
 */
#include "platform/uikit/Application.h"

#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

namespace ui {

Application &Application::shared()
{
    static Application app;
    return app;
}

void Application::windowDestroyed(Window *window)
{
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
}

static Responder *chainStart(Window *w)
{
    if (!w)
        return nullptr;
    if (Responder *r = w->firstResponder())
        return r;
    if (ViewController *c = w->rootViewController())
        return c;
    return w;
}

bool Application::sendAction(const Action &action, Responder *target, void *sender)
{
    Responder *start = target ? target : chainStart(m_keyWindow);
    if (!start)
        return false;
    // A given target that declines ends the send: its chain is not searched.
    Responder *r = target ? (target->canPerformAction(action, sender) ? target : nullptr)
                          : start->targetForAction(action, sender);
    return r && r->performAction(action, sender);
}

bool Application::canSendAction(const Action &action, void *sender) const
{
    Responder *start = chainStart(m_keyWindow);
    return start && start->targetForAction(action, sender);
}

} // namespace ui
