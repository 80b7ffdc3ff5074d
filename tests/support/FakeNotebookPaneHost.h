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
    bool noteLineReviews() const override { return reviews; }
    void setNoteLineSearchFilter(const QString &text) override { noteLineFilter = text; }

    bool undo = false;
    bool redo = false;
    bool reviews = false;
    QString noteLineFilter;
};

} // namespace vltest
