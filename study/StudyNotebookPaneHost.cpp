#include "study/StudyNotebookPaneHost.h"

#include "model/CvUndoManager.h"

StudyNotebookPaneHost::StudyNotebookPaneHost()
{
    setCurrent(this);
}

StudyNotebookPaneHost::~StudyNotebookPaneHost()
{
    if (current() == this)
        setCurrent(nullptr);
}

bool StudyNotebookPaneHost::canUndo() const
{
    return CvUndoManager::sharedInstance()->canUndo();
}

bool StudyNotebookPaneHost::canRedo() const
{
    return CvUndoManager::sharedInstance()->canRedo();
}
