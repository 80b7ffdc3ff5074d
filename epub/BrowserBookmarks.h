#pragma once
// The browser's bookmarks: a title and an address each, kept in the user default
// "corvane_browserbookmarks" (a list of {"title", "url"}), oldest first. Only web addresses are
// kept; an address held already keeps one entry, moved to the end under its new title.
// Thread contract: main thread only.
#include <QList>
#include <QString>
#include <QUrl>

struct BrowserBookmark
{
    QString title;
    QUrl url;
};

class BrowserBookmarks
{
public:
    static const QString kDefaultsKey;

    static QList<BrowserBookmark> all();
    // False (nothing kept) for an address that is no web page.
    static bool add(const BrowserBookmark &bookmark);
    static void removeAt(int index);
};
