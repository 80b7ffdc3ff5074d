#pragma once
// What the notebook pane asks of the workspace, as tests need it. Installed for the life of the object.
#include "notebook/NotebookPaneHost.h"

namespace vltest {

class FakeNotebookPaneHost : public NotebookPaneHost
{
public:
    FakeNotebookPaneHost() { NotebookPaneHost::setCurrent(this); }
    ~FakeNotebookPaneHost() override
    {
        if (NotebookPaneHost::current() == this)
            NotebookPaneHost::setCurrent(nullptr);
    }
    FakeNotebookPaneHost(const FakeNotebookPaneHost &) = delete;
    FakeNotebookPaneHost &operator=(const FakeNotebookPaneHost &) = delete;

    bool canUndo() const override { return undo; }
    bool canRedo() const override { return redo; }

    bool undo = false;
    bool redo = false;
};

} // namespace vltest
