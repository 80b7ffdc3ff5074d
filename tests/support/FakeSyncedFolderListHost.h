#pragma once
// The panes above the synced-folder screens, for their tests: whether the study workspace shows,
// the reader's notebook, and what the screens asked for (the display mode set, the notebook chooser
// with its count and the height it was presented at, dismissals).
#include "sync/dropbox/SyncedFolderListHost.h"

#include <QStringList>

namespace vltest {

class FakeSyncedFolderListHost : public SyncedFolderListHost
{
public:
    bool workspaceShows() const override { return workspace; }
    QString currentTopicId() const override { return topicId; }
    void setDisplayMode(int m) override { mode = m; }
    int loadNotebookChooser(const QString &md5real) override
    {
        chooserBook = md5real;
        return chooserCount;
    }
    void presentNotebookChooser(double height) override { chooserHeight = height; }
    double rootHeight() const override { return height; }
    void dismissModal() override { ++dismissed; }

    bool workspace = false;
    QString topicId;
    double height = 768;
    int chooserCount = 0; // the notebooks the reader pane's chooser holds for a book
    // What the screens did.
    int mode = -1;
    QString chooserBook;
    double chooserHeight = -1;
    int dismissed = 0;
};

} // namespace vltest
