#include "study/StudyHomeNotesHost.h"

#include "notebook/NoteSearchViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/NotebookFlashcards.h"

StudyHomeNotesHost::StudyHomeNotesHost(std::weak_ptr<CvUIRidovezuzeController> workspace)
    : m_workspace(std::move(workspace))
{
}

void StudyHomeNotesHost::studyInNotebookPane(const QString &text, const QStringList &topicids)
{
    const std::shared_ptr<CvUIRidovezuzeController> workspace = m_workspace.lock();
    if (!workspace || !workspace->fSearchViewController)
        return;
    workspace->fSearchViewController->setSearchText(text);
    workspace->fSearchViewController->setTopicList(topicids);
    NotebookFlashcards::studyFlashCards(*workspace, true, false);
}
