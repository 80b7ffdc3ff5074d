#pragma once
// The study workspace's answers to the notebook pane (NotebookPaneHost). While it lives it is the
// current host (the newest workspace's, when tests make several). Undo and redo are the shared undo
// manager's.
// Thread contract: main thread only.
#include "notebook/NotebookPaneHost.h"

class StudyNotebookPaneHost : public NotebookPaneHost
{
public:
    StudyNotebookPaneHost();
    ~StudyNotebookPaneHost() override;

    StudyNotebookPaneHost(const StudyNotebookPaneHost &) = delete;
    StudyNotebookPaneHost &operator=(const StudyNotebookPaneHost &) = delete;

    bool canUndo() const override;
    bool canRedo() const override;
};
