#pragma once
// The study workspace's answers to the notebook pane (NotebookPaneHost), which the workspace sets
// on the pane it owns. Undo and redo are the shared undo
// manager's; the note line and the reader's book are the reader pane's; the note-service chooser
// is the one the shell makes for the workspace.
// Thread contract: main thread only.
#include "notebook/NotebookPaneHost.h"

class CvUIRidovezuzeController;

class StudyNotebookPaneHost : public NotebookPaneHost
{
public:
    explicit StudyNotebookPaneHost(CvUIRidovezuzeController &workspace);

    StudyNotebookPaneHost(const StudyNotebookPaneHost &) = delete;
    StudyNotebookPaneHost &operator=(const StudyNotebookPaneHost &) = delete;

    bool canUndo() const override;
    bool canRedo() const override;
    void undoLastEdit() override;
    void redoLastEdit() override;
    void showNotebookSwitcher(ui::View *sender) override;
    void showCloudSettings(ui::View *sender) override;
    void showBoardPanel() override;
    void setNoteLineSearchFilter(const QString &text) override;
    bool noteLineShown() const override;
    void refreshNoteLine(int delayMs) override;
    ReaderBook readerBook() const override;
    bool readerIsLoadingPage(int page) const override;
    void scrollPositionsRecorded() override;
    void presentFromReaderPane(const std::shared_ptr<ui::ViewController> &controller) override;
    void studyFlashCards(bool study, bool onlyDue) override;
    void speech() override;
    QList<std::shared_ptr<CvBookNote>> noteLineCards() override;
    void addToReaderPaneQueue(const std::shared_ptr<fnd::Operation> &operation) override;
    std::shared_ptr<CvBookNote> importReaderContents(const QString &topicid) override;
    int importReaderAnnotations() override;
    void startDraggingAtPoint(const QPointF &windowPoint, bool cut) override;
    std::shared_ptr<ui::ViewController> hashtagEditor(
        const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done) override;
    std::shared_ptr<ui::ViewController> noteServiceChooser() override;
    std::shared_ptr<ui::ViewController> hashtagSuggestions(
        const QString &topicid, const QString &text) override;
    int dueCount() const override;
    QStringList libraryHashtags() const override;

private:
    CvUIRidovezuzeController &m_workspace;
};
