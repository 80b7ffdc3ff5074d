#pragma once
// The study workspace's answers to the mind map (MindMapHost). While it lives it is the current
// host (the newest workspace's, when tests make several).
// Thread contract: main thread only.
#include "mindmap/MindMapHost.h"

#include <memory>

class CvUIDetailViewController;
class NoteSearchViewController;

namespace ui {
class ViewController;
}

class StudyMindMapHost : public MindMapHost
{
public:
    // `pane` and `detail` are the workspace's notebook pane and reader pane members, which outlive
    // this host; while a member is null its questions answer as if that pane were not shown.
    StudyMindMapHost(const std::shared_ptr<NoteSearchViewController> &pane,
        const std::shared_ptr<CvUIDetailViewController> &detail, ui::ViewController &workspace);
    ~StudyMindMapHost() override;

    // No notebook is shared with other users yet: no participants.
    QVariantMap userGroupMap() const override { return {}; }
    bool isMixMode() const override;
    QString authorOfEdit(const CvBookNote *note) const override;
    QString currentUser() const override;
    QString md5real() const override;
    ui::View *workspaceView() const override;
    void toggleBar() override;
    void edit() override;
    void dismissBookTips() override;
    void closeNoteEdit() override;
    bool speaking() const override;
    void updateScrollPos() override;
    void selectTopicOnRect(
        const QRectF &windowRect, const QString &topicid, const QVariantList &notes) override;
    bool cardEditorOpen() const override;
    bool cardEditorCommenting() const override;
    bool readerNoteMode() const override;
    // The notebook pane's own commands, on the map's selection (the node whose menu is open).
    void copylink() override;
    void cutnote() override;

    StudyMindMapHost(const StudyMindMapHost &) = delete;
    StudyMindMapHost &operator=(const StudyMindMapHost &) = delete;

private:
    const std::shared_ptr<NoteSearchViewController> &m_pane;
    const std::shared_ptr<CvUIDetailViewController> &m_detail;
    ui::ViewController &m_workspace;
};
