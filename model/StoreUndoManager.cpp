/*
 * Turns store changes and callbacks into undoable steps held on two stacks. An action goes into
 * the open group, or forms its own step when no group is open, and closing the outermost group
 * pushes it. Undo and redo share one routine: it runs a group while whatever the actions register
 * collects in m_open, then puts that on the opposite stack. The mode tells registration which of
 * the two situations it is in.
 */
#include "model/StoreUndoManager.h"

#include "platform/store/Context.h"

StoreUndoManager::StoreUndoManager(store::Context *context)
    : m_context(context)
{
    // The context is switched off here to agree with m_registrationEnabled, which is false until
    // enableUndoRegistration() is called.
    if (m_context) {
        m_context->setUndoRegistrationEnabled(false);
        m_context->setUndoRegistrar([this](const store::UndoChange &change) { registerStoreChange(change); });
    }
}

StoreUndoManager::~StoreUndoManager()
{
    // The registrar captured this, so it has to be taken out before the object goes; the context
    // must still be alive at this point.
    if (m_context)
        m_context->setUndoRegistrar({});
}

void StoreUndoManager::enableUndoRegistration()
{
    m_registrationEnabled = true;
    if (m_context)
        m_context->setUndoRegistrationEnabled(true);
}

void StoreUndoManager::disableUndoRegistration()
{
    m_registrationEnabled = false;
    if (m_context)
        m_context->setUndoRegistrationEnabled(false);
}

void StoreUndoManager::beginUndoGrouping()
{
    ++m_depth;
}

bool StoreUndoManager::endUndoGrouping()
{
    if (m_depth == 0)
        return false;
    // During undo or redo a closing group pushes nothing, because its actions belong to the
    // counterpart that runGroup() collects.
    if (--m_depth == 0 && m_mode == Mode::Normal) {
        m_insertedInOpen.clear();
        if (!m_open.isEmpty())
            pushUndo(std::exchange(m_open, {}));
    }
    return true;
}

void StoreUndoManager::pushUndo(Group group)
{
    m_undoStack.append(std::move(group));
    // With a limit of 3, a fourth step pushes out the oldest.
    if (m_levels > 0 && m_undoStack.size() > m_levels)
        m_undoStack.removeFirst();
}

void StoreUndoManager::registerUndo(Action action)
{
    if (!m_registrationEnabled)
        return;
    if (m_mode == Mode::Normal) {
        m_redoStack.clear();
        if (m_depth == 0) {
            pushUndo(Group { std::move(action) });
            return;
        }
    }
    // Also reached at depth 0 while undoing or redoing, when m_open holds the counterpart.
    m_open.append(std::move(action));
}

void StoreUndoManager::registerStoreChange(const store::UndoChange &change)
{
    if (!m_registrationEnabled)
        return;
    // Undoing the group deletes a record it inserted, whatever its values by then: the changes of
    // its values need no undo of their own (a bulk copy sets dozens on each of thousands).
    const bool inGroup = m_mode == Mode::Normal && m_depth > 0;
    if (inGroup && change.record) {
        if (change.kind == store::UndoChange::Kind::Update && m_insertedInOpen.contains(change.record.get()))
            return;
        if (change.kind == store::UndoChange::Kind::Insert)
            m_insertedInOpen.insert(change.record.get());
    }
    registerUndo([this, change] { return revert(change); });
}

bool StoreUndoManager::revert(const store::UndoChange &change)
{
    if (!m_context || !change.record)
        return false;
    switch (change.kind) {
    case store::UndoChange::Kind::Update:
        if (change.record->context() != m_context)
            return false;
        return change.record->setValue(change.key, change.oldValue);
    case store::UndoChange::Kind::Insert:
        if (change.record->context() != m_context)
            return false;
        m_context->deleteObject(change.record);
        return true;
    case store::UndoChange::Kind::Delete:
        return m_context->insertObject(change.record);
    }
    return false;
}

bool StoreUndoManager::runGroup(QList<Group> &from, QList<Group> &to, Mode mode)
{
    if (from.isEmpty() || m_mode != Mode::Normal)
        return false;
    const Group group = from.takeLast();
    // A group the user still has open is set aside, so the counterpart does not mix with it, and
    // is put back afterwards.
    const Group savedOpen = std::exchange(m_open, {});
    m_mode = mode;
    bool ok = true;
    // Actions A, B, C run as C, B, A. The call stands before "&& ok", so one failure does not stop
    // the rest.
    for (auto it = group.crbegin(); it != group.crend(); ++it)
        ok = (*it)() && ok;
    m_mode = Mode::Normal;
    Group counterpart = std::exchange(m_open, savedOpen);
    if (!counterpart.isEmpty()) {
        to.append(std::move(counterpart));
        if (m_levels > 0 && to.size() > m_levels)
            to.removeFirst();
    }
    return ok;
}

bool StoreUndoManager::undo()
{
    return runGroup(m_undoStack, m_redoStack, Mode::Undoing);
}

bool StoreUndoManager::redo()
{
    return runGroup(m_redoStack, m_undoStack, Mode::Redoing);
}

void StoreUndoManager::setLevelsOfUndo(int levels)
{
    // A lower limit trims the undo stack at once: 5 steps cut to 2 lose the 3 oldest.
    m_levels = levels < 0 ? 0 : levels;
    while (m_levels > 0 && m_undoStack.size() > m_levels)
        m_undoStack.removeFirst();
}

// m_depth is left alone, so a group that is open stays open and still needs its endUndoGrouping().
void StoreUndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_open.clear();
    m_insertedInOpen.clear();
}
