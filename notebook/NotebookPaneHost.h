#pragma once
// What the notebook pane asks of the workspace above it, which this folder cannot include. The
// folder that builds the workspace installs its host (setCurrent) and takes it off when it goes;
// tests install a fake. Without a host the pane asks nothing and answers as if it stood alone
// (nothing to undo or redo). Each operation that needs the workspace adds a pure virtual question
// here, never a default that answers nothing.
// Thread contract: main thread only.

class NotebookPaneHost
{
public:
    virtual ~NotebookPaneHost() = default;

    // Whether the workspace can undo (redo) the last edit now: the pane's undo and redo buttons
    // follow after every store change.
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;

    static NotebookPaneHost *current() { return s_current; }
    static void setCurrent(NotebookPaneHost *host) { s_current = host; }

private:
    static inline NotebookPaneHost *s_current = nullptr;
};
