#pragma once
// What the notebook outline asks of the workspace, as tests need it. Installed for the life of the object.
#include "outline/OutlineHost.h"

#include <QHash>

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

    QStringList topicList() const override { return topics; }
    bool isMixMode() const override { return mixMode; }
    bool syncLoadImages() const override { return syncLoad; }
    bool syncmode() const override { return readerSyncMode; }
    bool reviewMode() const override { return reviewing; }
    bool speaking() const override { return speechReading; }

    QHash<QString, QString> userNames;
    QStringList topics;
    bool mixMode = false;
    bool syncLoad = false;
    bool readerSyncMode = false;
    bool reviewing = false;
    bool speechReading = false;

    FakeOutlineHost(const FakeOutlineHost &) = delete;
    FakeOutlineHost &operator=(const FakeOutlineHost &) = delete;
};

} // namespace vltest
