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

    QVariantMap participants;

    FakeMindMapHost(const FakeMindMapHost &) = delete;
    FakeMindMapHost &operator=(const FakeMindMapHost &) = delete;
};

} // namespace vltest
