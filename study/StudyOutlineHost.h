#pragma once
// The study workspace's answers to the notebook outline (OutlineHost). While it lives it is the
// current host (the newest workspace's, when tests make several); it answers nothing yet, as the
// outline asks nothing.
// Thread contract: main thread only.
#include "outline/OutlineHost.h"

class StudyOutlineHost : public OutlineHost
{
public:
    StudyOutlineHost();
    ~StudyOutlineHost() override;

    StudyOutlineHost(const StudyOutlineHost &) = delete;
    StudyOutlineHost &operator=(const StudyOutlineHost &) = delete;
};
