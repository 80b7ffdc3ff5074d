#pragma once
// The root's answers to the synced-folder screens (SyncedFolderListHost): the study workspace's
// state, the reader's notebook, the reader pane's notebook chooser presented over the Dropbox
// dialog, and the dialog's dismissal through the root's dialogs.
// Thread contract: main thread only.
#include "sync/dropbox/SyncedFolderListHost.h"

#include <functional>

class RootPanes;

class SyncedFolderListAnswers : public SyncedFolderListHost
{
public:
    // `panes` outlives this object; `dismiss` closes the root's modal dialog.
    SyncedFolderListAnswers(RootPanes &panes, std::function<void()> dismiss);

    bool workspaceShows() const override;
    QString currentTopicId() const override;
    void setDisplayMode(int mode) override;
    int loadNotebookChooser(const QString &md5real) override;
    void presentNotebookChooser(double height) override;
    double rootHeight() const override;
    void dismissModal() override;

private:
    RootPanes &m_panes;
    std::function<void()> m_dismiss;
};
