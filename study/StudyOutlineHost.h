#pragma once
// The study workspace's answers to the notebook outline (OutlineHost). While it lives it is the
// current host (the newest workspace's, when tests make several).
// Thread contract: main thread only.
#include "outline/OutlineHost.h"

class StudyOutlineHost : public OutlineHost
{
public:
    StudyOutlineHost();
    ~StudyOutlineHost() override;

    // The cloud account's user names are not kept on the desktop: every id is unknown.
    QString userNameFromID(const QString &) const override { return {}; }

    StudyOutlineHost(const StudyOutlineHost &) = delete;
    StudyOutlineHost &operator=(const StudyOutlineHost &) = delete;
};
