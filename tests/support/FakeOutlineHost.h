#pragma once
// What the notebook outline asks of the workspace, as tests need it. Installed for the life of the object.
#include "outline/OutlineHost.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QVariant>

#include <functional>

namespace vltest {

class FakeOutlineHost : public OutlineHost
{
public:
    FakeOutlineHost() { OutlineHost::setCurrent(this); }
    ~FakeOutlineHost() override
    {
        if (OutlineHost::current() == this)
            OutlineHost::setCurrent(nullptr);
    }
    QString userNameFromID(const QString &userId) const override { return userNames.value(userId); }
    QVariantMap userGroupMap() const override { return participants; }

    QStringList topicList() const override { return topics; }
    bool isMixMode() const override { return mixMode; }
    bool syncLoadImages() const override { return syncLoad; }
    void setSyncLoadImages(bool on) override { syncLoad = on; }
    bool syncmode() const override { return readerSyncMode; }
    bool reviewMode() const override { return reviewing; }
    bool speaking() const override { return speechReading; }
    QString currTopicId() const override { return readerTopic; }
    QString md5real() const override { return readerBook; }
    QString currentUser() const override { return cloudUser; }
    // The notebook pane and reader pane are stand-ins: what the outline asked of them is kept.
    void selectTopicOnRect(const QRectF &rect, const QString &topicid, const QVariantList &notes) override
    {
        chooser.append({ rect, topicid, notes });
    }
    void edit() override
    {
        ++editCalls;
        if (onEdit)
            onEdit();
    }
    void updateScrollPos() override { ++scrollReports; }
    void dismissBookTips() override { ++tipDismissals; }
    ui::View *workspaceView() const override { return workspace; }
    bool cardEditorOpen() const override { return cardEditor; }
    bool cardEditorCommenting() const override { return commenting; }

    QHash<QString, QString> userNames;
    QVariantMap participants;
    QStringList topics;
    bool mixMode = false;
    bool syncLoad = false;
    bool readerSyncMode = false;
    bool reviewing = false;
    bool speechReading = false;
    QString readerTopic;
    QString readerBook;
    QString cloudUser;
    struct Chooser
    {
        QRectF rect;
        QString topicid;
        QVariantList notes;
    };
    QList<Chooser> chooser;
    int editCalls = 0;
    // What the pane's multi-selection mode does to the outline (a test puts it into editing).
    std::function<void()> onEdit;
    int scrollReports = 0;
    int tipDismissals = 0;
    ui::View *workspace = nullptr;
    bool cardEditor = false;
    bool commenting = false;

    FakeOutlineHost(const FakeOutlineHost &) = delete;
    FakeOutlineHost &operator=(const FakeOutlineHost &) = delete;
};

} // namespace vltest
