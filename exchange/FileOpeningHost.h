#pragma once
// What the file intake (FileOpening, NotebookPackageOpening) asks of the application shell: the
// touch interface's state, the library, the study workspace and the user. Installed by the application
// delegate; a fake in tests. Thread contract: main thread only.
#include <QString>
#include <QVariantMap>

class FileOpeningHost
{
public:
    virtual ~FileOpeningHost() = default;

    // The touch interface has its window (its launch ran).
    virtual bool hasWindow() const = 0;
    // Files arrived while the application was starting: the launch does not reopen the last book.
    virtual void setHasOpenFiles() = 0;
    // The book import (exchange/BookImport.h): the book's identity, or null when it failed.
    virtual QString importBook(const QString &path) = 0;
    // The study workspace's view is showing.
    virtual bool workspaceShows() const = 0;
    // Back to the library without the transition.
    virtual void goRootInner() = 0;
    // The study workspace's display mode (0 notebook only, 1 side by side, 2 document only).
    virtual int displayMode() const = 0;
    virtual void setDisplayMode(int mode) = 0;
    // Rebuilds the library from the documents folder.
    virtual void populate() = 0;
    // Opens a book: {"bookmd5", "clearhis", "delaytime"}.
    virtual void delayOpenBook(const QVariantMap &info) = 0;
    // Tells the user that the file at `path` could not be opened.
    virtual void fileFailed(const QString &path) = 0;
    // The wait display over the window ("WaitHUD" with the first window), and its end.
    virtual void showWait() = 0;
    virtual void stopWait() = 0;
    // Switches the study workspace to the notebook and its book ("ChangeCurrentTopic").
    virtual void changeCurrentTopic(const QString &topicId, const QString &bookmd5) = 0;
};
