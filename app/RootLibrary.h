#pragma once
// What the root's parts ask of the library the root shows: its page, reloading the home page,
// rescanning the documents folder, going back to the library and opening a book from it.
// The root implements it and outlives every part that keeps it.
// Thread contract: main thread only.
#include <QString>
#include <QVariantMap>

class RootLibraryPage;

class RootLibrary
{
public:
    virtual RootLibraryPage &libraryPage() = 0;
    // Reloads the home page shortly; requests close together reload once.
    virtual void refreshWebView() = 0;
    // false: a pass now on this thread; true: on the background task thread.
    virtual void populate(bool inBackground) = 0;
    // Back to the library from the study workspace (nothing before the launch set it up).
    virtual void goRootInner() const = 0;
    // Opens a book from an open-book dictionary {"bookmd5", "topicid", "noteid", "page", ...}
    // later, replacing a pending open.
    virtual void delayOpenBook(const QVariantMap &info) = 0;
    // The crash mark of the book being opened; an empty identity clears it.
    virtual void setBookOpening(const QString &bookmd5) = 0;

protected:
    ~RootLibrary() = default;
};
