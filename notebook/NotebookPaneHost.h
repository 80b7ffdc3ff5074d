#pragma once
// What the notebook pane asks of the workspace above it, which this folder cannot include. The
// folder that builds the workspace installs its host (setCurrent) and takes it off when it goes;
// tests install a fake. Without a host the pane asks nothing and answers as if it stood alone
// (nothing to undo or redo). Each operation that needs the workspace adds a pure virtual question
// here, never a default that answers nothing.
// Thread contract: main thread only.
#include <QString>

class NotebookPaneHost
{
public:
    virtual ~NotebookPaneHost() = default;

    // Whether the workspace can undo (redo) the last edit now: the pane's undo and redo buttons
    // follow after every store change.
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    // True while the note line beside the document reviews flashcards: its filter is the review's,
    // so the pane's filter neither replaces it nor brings the notebook beside the document.
    virtual bool noteLineReviews() const = 0;
    // The note line lists the notes that pass the pane's filter text.
    virtual void setNoteLineSearchFilter(const QString &text) = 0;

    static NotebookPaneHost *current() { return s_current; }
    static void setCurrent(NotebookPaneHost *host) { s_current = host; }

private:
    static inline NotebookPaneHost *s_current = nullptr;
};
