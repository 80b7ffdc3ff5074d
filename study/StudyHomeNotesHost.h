#pragma once
// The study workspace's answer to the shelf's notes list (HomeNotesHost): a study it starts runs
// in the workspace's notebook pane, as the pane's own question-and-answer study does.
// Thread contract: main thread only.
#include "review/HomeNotesHost.h"

#include <memory>

class CvUIRidovezuzeController;

class StudyHomeNotesHost : public HomeNotesHost
{
public:
    // Weak: a study asked for after the workspace went starts nothing.
    explicit StudyHomeNotesHost(std::weak_ptr<CvUIRidovezuzeController> workspace);

    void studyInNotebookPane(const QString &text, const QStringList &topicids) override;

private:
    std::weak_ptr<CvUIRidovezuzeController> m_workspace;
};
