#pragma once
// The study workspace's answers to the notebook outline (OutlineHost). While it lives it is the
// current host (the newest workspace's, when tests make several).
// Thread contract: main thread only.
#include "outline/OutlineHost.h"

#include <memory>

class CvUIDetailViewController;
class NoteSearchViewController;
namespace ui {
class ViewController;
}

class StudyOutlineHost : public OutlineHost
{
public:
    // `pane` and `detail` are the workspace's notebook pane and reader pane members, which outlive
    // this host; each pane's questions answer as if it were not shown while its member is null.
    // `workspace` is the study workspace itself.
    StudyOutlineHost(const std::shared_ptr<NoteSearchViewController> &pane,
        const std::shared_ptr<CvUIDetailViewController> &detail, ui::ViewController &workspace);
    ~StudyOutlineHost() override;

    // The cloud account's user names are not kept on the desktop: every id is unknown.
    QString userNameFromID(const QString &) const override { return {}; }
    // Nor are a shared notebook's participants, as the card editor and the map are answered.
    QVariantMap userGroupMap() const override { return {}; }
    QStringList topicList() const override;
    bool isMixMode() const override;
    bool syncLoadImages() const override;
    void setSyncLoadImages(bool on) override;
    bool syncmode() const override;
    bool reviewMode() const override;
    bool speaking() const override;
    QString currTopicId() const override;
    QString md5real() const override;
    QString currentUser() const override;
    void selectTopicOnRect(
        const QRectF &windowRect, const QString &topicid, const QVariantList &notes) override;
    void edit() override;
    void updateScrollPos() override;
    void dismissBookTips() override;
    ui::View *workspaceView() const override;
    bool cardEditorOpen() const override;
    bool cardEditorCommenting() const override;

    StudyOutlineHost(const StudyOutlineHost &) = delete;
    StudyOutlineHost &operator=(const StudyOutlineHost &) = delete;

private:
    const std::shared_ptr<NoteSearchViewController> &m_pane;
    const std::shared_ptr<CvUIDetailViewController> &m_detail;
    ui::ViewController &m_workspace;
};
