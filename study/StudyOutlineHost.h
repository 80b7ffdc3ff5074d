#pragma once
// The study workspace's answers to the notebook outline (OutlineHost). While it lives it is the
// current host (the newest workspace's, when tests make several).
// Thread contract: main thread only.
#include "outline/OutlineHost.h"

#include <memory>

class NoteSearchViewController;

class StudyOutlineHost : public OutlineHost
{
public:
    // `pane` is the workspace's notebook pane member, which outlives this host; the pane's
    // questions answer as if no pane were shown while it is null.
    explicit StudyOutlineHost(const std::shared_ptr<NoteSearchViewController> &pane);
    ~StudyOutlineHost() override;

    // The cloud account's user names are not kept on the desktop: every id is unknown.
    QString userNameFromID(const QString &) const override { return {}; }
    QStringList topicList() const override;
    bool isMixMode() const override;
    bool syncLoadImages() const override;

    StudyOutlineHost(const StudyOutlineHost &) = delete;
    StudyOutlineHost &operator=(const StudyOutlineHost &) = delete;

private:
    const std::shared_ptr<NoteSearchViewController> &m_pane;
};
