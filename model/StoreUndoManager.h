#pragma once
// The undo stack of the main store context: groups of actions, nested grouping, a registration
// switch, a redo stack and a limit on the number of steps.
//
// Store changes arrive through the context's undo registrar (registerStoreChange) while the
// context's registration is on; other code registers callbacks (registerUndo). Undoing a group
// runs its actions last-first; whatever they register meanwhile (the store changes of the revert,
// callbacks that register their counterpart) becomes the redo group, and redoing fills a new undo
// group the same way. A registration outside undo and redo clears the redo stack. Value changes
// of a record the open group inserted are not kept: undoing the group deletes the record.
//
// Failure: an action that cannot be applied (its record left the context, a value is refused)
// makes undo()/redo() answer false; the remaining actions of the group still run, so the context
// is reverted as far as it can be. Unbalanced endUndoGrouping() answers false and changes nothing.
//
// Thread contract: main thread only, like the context it serves.
#include "platform/store/UndoChange.h"

#include <QList>
#include <QSet>
#include <functional>
#include <memory>

namespace store {
class Context;
}

class StoreUndoManager
{
public:
    // An undo action; answers false when it could not be applied.
    using Action = std::function<bool()>;

    explicit StoreUndoManager(store::Context *context);
    ~StoreUndoManager();
    StoreUndoManager(const StoreUndoManager &) = delete;
    StoreUndoManager &operator=(const StoreUndoManager &) = delete;

    // Registration mirrors onto the context, so store changes are reported only while it is on.
    void enableUndoRegistration();
    void disableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_registrationEnabled; }

    void beginUndoGrouping();
    bool endUndoGrouping();
    int groupingLevel() const { return m_depth; }

    // Ignored while registration is off. Outside any group an action forms a step of its own.
    void registerUndo(Action action);
    void registerStoreChange(const store::UndoChange &change);

    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    bool undo();
    bool redo();
    bool isUndoing() const { return m_mode == Mode::Undoing; }
    bool isRedoing() const { return m_mode == Mode::Redoing; }

    // Oldest steps are dropped past this count; 0 means no limit.
    void setLevelsOfUndo(int levels);
    int levelsOfUndo() const { return m_levels; }
    void removeAllActions();

private:
    enum class Mode { Normal, Undoing, Redoing };
    using Group = QList<Action>;
    bool revert(const store::UndoChange &change);
    bool runGroup(QList<Group> &from, QList<Group> &to, Mode mode);
    void pushUndo(Group group);

    store::Context *m_context;
    QList<Group> m_undoStack;
    QList<Group> m_redoStack;
    Group m_open; // the group being filled (user grouping, or the undo/redo counterpart)
    // The records the user's open group inserted (kept alive by its insert actions).
    QSet<const store::Record *> m_insertedInOpen;
    int m_depth = 0;
    int m_levels = 0;
    bool m_registrationEnabled = false;
    Mode m_mode = Mode::Normal;
};
