#pragma once
// The study workspace's and the shelf's answer to the shelf's notes list (HomeNotesHost): its
// studies run in the workspace's notebook pane, as the pane's own do; its export and notebook
// chooser are the reader pane's; its due count is the shelf's.
// Thread contract: main thread only.
#include "review/HomeNotesHost.h"

#include <memory>

class CvUIBookShelfViewController;
class CvUIRidovezuzeController;

class StudyHomeNotesHost : public HomeNotesHost
{
public:
    // Weak: a study asked for after the workspace went starts nothing; without the shelf the count
    // is 0.
    explicit StudyHomeNotesHost(std::weak_ptr<CvUIRidovezuzeController> workspace,
        std::weak_ptr<CvUIBookShelfViewController> shelf = {});

    void studyInNotebookPane(const QString &text, const QStringList &topicids) override;
    void reviewInNotebookPane(const QString &text, const QStringList &topicids) override;
    void exportAnkiInNotebookPane(
        const QString &text, const QStringList &topicids, ui::View *sender) override;
    void copyToNotebook(const QRectF &windowRect, const QList<std::shared_ptr<CvBookNote>> &notes) override;
    std::shared_ptr<ui::ViewController> hashtagSuggestions(const QStringList &hashtags) override;
    QStringList libraryHashtags() const override;
    int dueCount() const override;

private:
    // The workspace with the pane's filter field and notebooks set; null when it is gone.
    std::shared_ptr<CvUIRidovezuzeController> preparedPane(const QString &text, const QStringList &topicids);

    std::weak_ptr<CvUIRidovezuzeController> m_workspace;
    std::weak_ptr<CvUIBookShelfViewController> m_shelf;
};
