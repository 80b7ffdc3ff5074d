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
    bool isNoteEditable(const CvBookNote *note) const override
    {
        return noteEditable && (!note || !readOnlyNotes.contains(note));
    }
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

    QVariantMap participants;
    bool mixMode = false;
    bool noteEditable = true;
    bool isSpeaking = false;
    QSet<const CvBookNote *> readOnlyNotes;
    QString editAuthor;
    QString user;
    QString bookMd5real;
    ui::View *workspace = nullptr;
    int barToggles = 0;
    int editToggles = 0;
    int bookTipDismissals = 0;
    int noteEditCloses = 0;
    int scrollPosUpdates = 0;

    FakeMindMapHost(const FakeMindMapHost &) = delete;
    FakeMindMapHost &operator=(const FakeMindMapHost &) = delete;
};

} // namespace vltest
