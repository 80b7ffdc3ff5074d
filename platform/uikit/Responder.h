#pragma once
// The responder chain: touches, key commands, wheel and right-click input and the edit actions
// (copy, cut, paste, select all, undo, redo) travel from the first responder or the touched view
// up through superviews, view controllers, the window and the application.
// Thread contract: main thread only, like every class of the interface layer.
#include "platform/uikit/KeyCommand.h"

#include <QByteArray>
#include <QList>

namespace ui {

class Event;
class Touch;
class View;
class Window;
using TouchSet = QList<Touch *>;

// An action is named by its selector text ("copy:", "paste:", "toggleBold:"), so menus and
// controls can name custom actions as well as the standard edit actions below.
using Action = QByteArray;
namespace actions {
inline const Action kCopy = "copy:";
inline const Action kCut = "cut:";
inline const Action kPaste = "paste:";
inline const Action kSelectAll = "selectAll:";
inline const Action kDelete = "delete:";
inline const Action kUndo = "undo:";
inline const Action kRedo = "redo:";
} // namespace actions

class Responder
{
public:
    virtual ~Responder();

    virtual Responder *nextResponder() const { return nullptr; }

    // First responder. becomeFirstResponder fails (false) when canBecomeFirstResponder is false,
    // when the responder is not in a window, or when the current first responder refuses to resign.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Called by the window once this is no longer its first responder, however that came about
    // (resigning, a forced end of editing, leaving the window).
    virtual void didLoseFirstResponder() { }
    // The window whose first responder this can be (a view's window; a controller's view's window).
    virtual Window *responderWindow() const { return nullptr; }

    // Touches; the defaults pass them on to the next responder, as in the touch interface.
    virtual void touchesBegan(const TouchSet &touches, Event &event);
    virtual void touchesMoved(const TouchSet &touches, Event &event);
    virtual void touchesEnded(const TouchSet &touches, Event &event);
    virtual void touchesCancelled(const TouchSet &touches, Event &event);

    // Wheel and right click reach the view under the pointer first; answer true to consume.
    // The defaults pass the event on to the next responder.
    virtual bool scrollWheel(Event &event);
    virtual bool rightMouseDown(Event &event);
    // A smart zoom asked at the event's location (Ctrl+double-click, a key a pane binds, or the
    // touch pad's smart-zoom gesture).
    virtual bool smartMagnify(Event &event);

    // Key commands this responder offers while it is in the chain of the first responder.
    virtual QList<KeyCommand> keyCommands() const { return {}; }

    // Edit and custom actions. canPerformAction answers for this responder alone; the router
    // (Application::sendAction) walks the chain to the first responder that can.
    virtual bool canPerformAction(const Action &action, void *sender) const;
    // Runs the action; false when this responder does not handle it.
    virtual bool performAction(const Action &action, void *sender);
    // The first responder in the chain from this one that can perform the action, or nullptr.
    Responder *targetForAction(const Action &action, void *sender);

    virtual void copy(void *sender) { }
    virtual void cut(void *sender) { }
    virtual void paste(void *sender) { }
    virtual void selectAll(void *sender) { }
    virtual void deleteSelection(void *sender) { }
    virtual void undo(void *sender) { }
    virtual void redo(void *sender) { }

protected:
    // Standard edit actions a subclass supports; canPerformAction answers true for these.
    virtual bool handlesStandardAction(const Action &action) const { return false; }
};

} // namespace ui
