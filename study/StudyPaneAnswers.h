#pragma once
// The study workspace's one answer to the questions its panes share (StudyPaneQuestions): the
// active reader, its note line and card editor from the reader pane, speech from the speech
// manager. While it lives it is the installed answer (the newest workspace's, when tests make
// several).
// Thread contract: main thread only.
#include "base/views/StudyPaneQuestions.h"

class CvUIRidovezuzeController;

class StudyPaneAnswers : public StudyPaneQuestions
{
public:
    explicit StudyPaneAnswers(CvUIRidovezuzeController &workspace);
    ~StudyPaneAnswers() override;

    QString currTopicId() const override;
    QString md5real() const override;
    bool syncmode() const override;
    QString authorOfEdit(const CvBookNote *note) const override;
    QString currentUser() const override;
    // The cloud account's user names are not kept on the desktop: every id is unknown.
    QString userNameFromID(const QString &) const override { return {}; }
    QVariantMap userGroupMap() const override;
    void selectTopicOnRect(
        const QRectF &windowRect, const QString &topicid, const QVariantList &notes) override;
    void toggleBar() override;
    bool readerNoteMode() const override;
    bool reviewMode() const override;
    bool cardEditorOpen() const override;
    bool cardEditorCommenting() const override;
    void closeNoteEdit() override;
    bool speaking() const override;
    void dismissBookTips() override;
    ui::View *workspaceView() const override;

    StudyPaneAnswers(const StudyPaneAnswers &) = delete;
    StudyPaneAnswers &operator=(const StudyPaneAnswers &) = delete;

private:
    CvUIRidovezuzeController &m_workspace;
};
