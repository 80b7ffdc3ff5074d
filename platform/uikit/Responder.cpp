/*
 * Supplies the default behaviour of the responder chain. Touches, wheel, right click and smart
 * zoom are handed to nextResponder until an override takes them or the chain ends. The first
 * responder is not stored here but in the window's slot, which becomeFirstResponder and
 * resignFirstResponder change. For actions, targetForAction finds the responder and performAction
 * then runs the action on that one alone.
 */
#include "platform/uikit/Responder.h"

#include "platform/uikit/Window.h"

namespace ui {

// Views and controllers clear themselves from their window's first responder slot when they
// leave it or die (View::setWindowRecursive, ~ViewController), so the base has nothing to do.
Responder::~Responder() = default;

bool Responder::isFirstResponder() const
{
    Window *w = responderWindow();
    return w && w->firstResponder() == this;
}

// Eligibility is checked first, so even the present first responder gets false if it no longer
// qualifies.
bool Responder::becomeFirstResponder()
{
    Window *w = responderWindow();
    if (!w || !canBecomeFirstResponder())
        return false;
    Responder *current = w->firstResponder();
    if (current == this)
        return true;
    // The current holder must give way before the slot is taken; if it refuses, the slot is left
    // as it was.
    if (current && !current->resignFirstResponder())
        return false;
    w->setFirstResponder(this);
    return true;
}

// Answers true also when this was not the first responder. The slot is cleared only if it holds
// this one, so another's place is not lost.
bool Responder::resignFirstResponder()
{
    if (!canResignFirstResponder())
        return false;
    Window *w = responderWindow();
    if (w && w->firstResponder() == this)
        w->setFirstResponder(nullptr);
    return true;
}

void Responder::touchesBegan(const TouchSet &touches, Event &event)
{
    if (Responder *n = nextResponder())
        n->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet &touches, Event &event)
{
    if (Responder *n = nextResponder())
        n->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet &touches, Event &event)
{
    if (Responder *n = nextResponder())
        n->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet &touches, Event &event)
{
    if (Responder *n = nextResponder())
        n->touchesCancelled(touches, event);
}

bool Responder::scrollWheel(Event &event)
{
    Responder *n = nextResponder();
    // False at the chain's end means that no responder consumed the event.
    return n && n->scrollWheel(event);
}

bool Responder::rightMouseDown(Event &event)
{
    Responder *n = nextResponder();
    return n && n->rightMouseDown(event);
}

bool Responder::smartMagnify(Event &event)
{
    Responder *n = nextResponder();
    return n && n->smartMagnify(event);
}

bool Responder::canPerformAction(const Action &action, void *) const
{
    return handlesStandardAction(action);
}

// Does not walk the chain. An action that handlesStandardAction accepts but that is not among the
// names below still answers false, so a subclass with custom actions has to override this as well
// as claim them.
bool Responder::performAction(const Action &action, void *sender)
{
    if (!handlesStandardAction(action))
        return false;
    if (action == actions::kCopy)
        copy(sender);
    else if (action == actions::kCut)
        cut(sender);
    else if (action == actions::kPaste)
        paste(sender);
    else if (action == actions::kSelectAll)
        selectAll(sender);
    else if (action == actions::kDelete)
        deleteSelection(sender);
    else if (action == actions::kUndo)
        undo(sender);
    else if (action == actions::kRedo)
        redo(sender);
    else
        return false;
    return true;
}

Responder *Responder::targetForAction(const Action &action, void *sender)
{
    // The search includes this responder itself, and the nearest one that agrees wins.
    for (Responder *r = this; r; r = r->nextResponder()) {
        if (r->canPerformAction(action, sender))
            return r;
    }
    return nullptr;
}

} // namespace ui
