#pragma once
// What the mind map asks of the workspace, as tests need it. Installed for the life of the object.
#include "mindmap/MindMapHost.h"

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
    bool isNoteEditable() const override { return noteEditable; }
    bool speaking() const override { return isSpeaking; }
    // The pane's stand-in: counts the scroll positions it was asked to record.
    void updateScrollPos() override { ++scrollPosUpdates; }

    QVariantMap participants;
    bool mixMode = false;
    bool noteEditable = true;
    bool isSpeaking = false;
    int scrollPosUpdates = 0;

    FakeMindMapHost(const FakeMindMapHost &) = delete;
    FakeMindMapHost &operator=(const FakeMindMapHost &) = delete;
};

} // namespace vltest
