#pragma once
// Named, nestable undo steps over the main store context. Undo registration is on only while a
// group is open or an undo/redo runs, so only edits an editor wraps in a group can be undone:
//
//   beginUndoGroup("newNote", {{"noteid", id}, {"topicid", tid}});  ... edit ...  endUndoGroup();
//
// Each group carries its info dictionary plus "action"; after every undo and redo
// "RefreshAfterUndoRedo" is posted with it. Closing the outermost group, undo and redo give the
// main event loop one turn (inRunloop() is true meanwhile, so re-entrant main-thread work can stay
// out of the way). That turn is taken only after registration is off again: background saves
// merged during it never join the user's undo step.
//
// Undo and redo save before they return, as edits do (EditCommit), and mark the step's notebook
// for sync.
//
// Failure: an undo that cannot be applied sets undoDisabled, so canUndo() answers false until the
// next group closes or a redo starts; failures are logged as "error:...", never thrown.
//
// Thread contract: main thread only.
#include <QString>
#include <QVariantMap>

class StoreUndoManager;

class CvUndoManager
{
public:
    static CvUndoManager *sharedInstance();

    void beginUndoGroup(const QString &action, const QVariantMap &info);
    void endUndoGroup();
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool inRunloop() const { return m_inRunloop; }
    int refCount() const { return m_refCount; }

private:
    CvUndoManager() = default;
    StoreUndoManager *undoManager() const;
    void registerCallback(const QVariantMap &info, bool asUndo);
    void runCallback(const QVariantMap &info, bool undoing);
    void turnRunLoop();
    void runUndoOrRedo(bool undoing);

    int m_refCount = 0;
    bool m_undoDisabled = false;
    bool m_inRunloop = false;
    QString m_stepTopicId; // the notebook of the step being undone or redone
};
