#pragma once
// What the mind map asks of the workspace, as tests need it. Installed for the life of the object.
#include "mindmap/MindMapHost.h"

#include <QSet>

namespace vltest {

class FakeMindMapHost : public MindMapHost
{
public:
    FakeMindMapHost() { MindMapHost::setCurrent(this); }
    ~FakeMindMapHost() override
    {
        if (MindMapHost::current() == this)
            MindMapHost::setCurrent(nullptr);
    }
    QVariantMap userGroupMap() const override { return participants; }
    bool isMixMode() const override { return mixMode; }
    QString authorOfEdit(const CvBookNote *) const override { return editAuthor; }
    QString currentUser() const override { return user; }
    QString md5real() const override { return bookMd5real; }
    ui::View *workspaceView() const override { return workspace; }
    // The panes' stand-ins: count what they were asked to do.
    void toggleBar() override { ++barToggles; }
    void edit() override { ++editToggles; }
    void dismissBookTips() override { ++bookTipDismissals; }
    void closeNoteEdit() override { ++noteEditCloses; }
    bool speaking() const override { return isSpeaking; }
    // The pane's stand-in: counts the scroll positions it was asked to record.
    void updateScrollPos() override { ++scrollPosUpdates; }
    // The reader pane's notebook chooser: what it was asked to copy.
    void selectTopicOnRect(const QRectF &rect, const QString &topicid, const QVariantList &notes) override
    {
        chooserRect = rect;
        chooserTopic = topicid;
        chooserNotes = notes;
    }
    bool cardEditorOpen() const override { return cardOpen; }
    bool cardEditorCommenting() const override { return commenting; }
    bool readerNoteMode() const override { return noteMode; }
    // The pane's stand-ins: count the link copies and cuts asked for.
    void copylink() override { ++linkCopies; }
    void cutnote() override { ++cuts; }

    QVariantMap participants;
    bool mixMode = false;
    bool commenting = false; // the card editor edits a comment
    bool isSpeaking = false;
    QString editAuthor;
    QString user;
    QString bookMd5real;
    ui::View *workspace = nullptr;
    int barToggles = 0;
    int editToggles = 0;
    int bookTipDismissals = 0;
    int noteEditCloses = 0;
    int scrollPosUpdates = 0;
    QRectF chooserRect;
    QString chooserTopic;
    QVariantList chooserNotes;
    bool cardOpen = false;
    bool noteMode = false;
    int linkCopies = 0;
    int cuts = 0;

    FakeMindMapHost(const FakeMindMapHost &) = delete;
    FakeMindMapHost &operator=(const FakeMindMapHost &) = delete;
};

} // namespace vltest
