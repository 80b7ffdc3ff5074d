#pragma once
// The study workspace's answers to the card editor (NoteEditHost): its display mode, its
// navigation bar and participants, the root's width, and the reader pane's active reader. While
// it lives the popover comment editor and the note audio player ask it (the newest workspace's,
// when tests make several); the workspace hands it to its reader pane's note line.
// The workspace has no shared notebook yet (no participants). The card editor starts at the foot of the
// workspace's bar while the bar shows over the reader pane. Thread contract: main thread only.
#include "notes/comments/NoteEditHost.h"

class CvUIRidovezuzeController;

class StudyNoteEditHost : public NoteEditHost
{
public:
    explicit StudyNoteEditHost(CvUIRidovezuzeController &workspace);
    ~StudyNoteEditHost() override;

    qreal studyNavigationBarHeight() const override;
    QVariantMap userGroupMap() const override { return {}; }
    qreal rootViewWidth() const override;
    bool readerForumMode() const override;
    void showReaderBars() override;
    void closeReaderEditors() override;
    void refreshNotelineAsync() override;
    // The reader pane draws no recorded sketches yet (the drawing replay is a stand-in): the
    // player's replay requests change nothing on screen.
    void playActionList(const QVariantList &actions, double timestamp) override;
    void pauseActionList() override;
    void stopActionList() override;
    // Text to speech: the notebook pane's speech action (NotebookSpeech).
    void notebookSpeech() override;

    // ---- The card editor's commands ------------------------------------------------------------
    std::shared_ptr<ui::ViewController> prepareHashtagEditor(const QStringList &tags,
        const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done) override;
    std::shared_ptr<ui::ViewController> hashtagEditor() const override;
    std::shared_ptr<ui::ViewController> noteServiceChooser() override;
    void resetNotebookPane(int reloadDelayMs) override;
    QStringList notebookTopics() const override;
    QString notebookCurrTopic() const override;
    void goRootHome() override;

    // ---- The comment editor: the reader pane's active reader -----------------------------------
    QString authorOfEdit(const CvBookNote &note) const override;
    std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &rect, int pageNo) override;
    bool readerShowsPdf() const override;
    std::weak_ptr<DrawingHost> activeReaderDrawing() const override;
    // The card editor's rich-text web editor.
    std::shared_ptr<CommentTextEditor> makeCommentTextEditor() override;

    // ---- The docked voice recorder: the workspace's slot and the reader pane's drawing -----------
    ui::View *workspaceView() const override;
    AudioRecViewController2 *dockedRecorder() const override;
    void setDockedRecorder(std::shared_ptr<AudioRecViewController2> recorder) override;
    void startSketch() override;
    void closeHighlightEdit() override;
    void doneDraw() override;

private:
    CvUIRidovezuzeController &m_workspace;
};
