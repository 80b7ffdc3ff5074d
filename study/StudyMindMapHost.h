#pragma once
// The study workspace's answers to the mind map (MindMapHost). While it lives it is the current
// host (the newest workspace's, when tests make several).
// Thread contract: main thread only.
#include "mindmap/MindMapHost.h"

class StudyMindMapHost : public MindMapHost
{
public:
    StudyMindMapHost();
    ~StudyMindMapHost() override;

    // No notebook is shared with other users yet: no participants.
    QVariantMap userGroupMap() const override { return {}; }

    StudyMindMapHost(const StudyMindMapHost &) = delete;
    StudyMindMapHost &operator=(const StudyMindMapHost &) = delete;
};
