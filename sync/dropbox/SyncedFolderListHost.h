#pragma once
// What the synced-folder screens ask of the panes above them: whether the study workspace shows
// (the list then chooses where the open notebook is exported), the notebook the reader shows, the
// workspace's display mode, the reader pane's notebook chooser, and the root's modal screen. The
// application installs it on each screen; tests install a fake.
// Thread contract: main thread only.
#include <QString>

class SyncedFolderListHost
{
public:
    virtual ~SyncedFolderListHost() = default;
    // The study workspace's view is on screen (not hidden behind the library).
    virtual bool workspaceShows() const = 0;
    // The notebook of the reader the user reads in; empty when none.
    virtual QString currentTopicId() const = 0;
    // 0 notebook only, 1 document and notebook, 2 document only.
    virtual void setDisplayMode(int mode) = 0;
    // Loads the book's notebooks into the reader pane's notebook chooser; answers how many it
    // holds (its own notebooks and those that refer to the book).
    virtual int loadNotebookChooser(const QString &md5real) = 0;
    // Presents that chooser as a form sheet of the root, `height` points high, 440 wide.
    virtual void presentNotebookChooser(double height) = 0;
    // The height of the root view.
    virtual double rootHeight() const = 0;
    // The root dismisses what it presents, animated.
    virtual void dismissModal() = 0;
};
