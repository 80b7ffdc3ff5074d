#include "study/StudyNotebookPaneHost.h"

#include "model/CvUndoManager.h"
#include "notes/NoteLineViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

StudyNotebookPaneHost::StudyNotebookPaneHost(CvUIRidovezuzeController &workspace)
    : m_workspace(workspace)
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

bool StudyNotebookPaneHost::noteLineReviews() const
{
    const CvUIDetailViewController *pane = m_workspace.detailController.get();
    return pane && pane->fNoteLineController && pane->fNoteLineController->reviewMode() != 0;
}

void StudyNotebookPaneHost::setNoteLineSearchFilter(const QString &text)
{
    if (CvUIDetailViewController *pane = m_workspace.detailController.get();
        pane && pane->fNoteLineController)
        pane->fNoteLineController->setSearchFilter(text);
}
