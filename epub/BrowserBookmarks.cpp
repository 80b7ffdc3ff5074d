/*
 * Reads and writes the whole bookmark list as one value in the user defaults, with no cache in
 * between. Each change loads the list through all(), edits that copy and writes it back with
 * store(). Since all() leaves out entries that are not web addresses, the next change also removes
 * them from the defaults.
 */
#include "epub/BrowserBookmarks.h"

#include "epub/BrowserAddress.h"
#include "platform/foundation/UserDefaults.h"

#include <QVariantMap>

// Names the stored data: under a changed key, existing bookmarks would no longer be found.
const QString BrowserBookmarks::kDefaultsKey = QStringLiteral("corvane_browserbookmarks");

namespace {

void store(const QList<BrowserBookmark> &bookmarks)
{
    QVariantList list;
    for (const BrowserBookmark &b : bookmarks)
        list.append(QVariantMap {
            { QStringLiteral("title"), b.title }, { QStringLiteral("url"), b.url.toString() } });
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setObject(list, BrowserBookmarks::kDefaultsKey);
    defaults.synchronize();
}

} // namespace

QList<BrowserBookmark> BrowserBookmarks::all()
{
    QList<BrowserBookmark> bookmarks;
    for (const QVariant &v : fnd::UserDefaults::standardUserDefaults().arrayForKey(kDefaultsKey)) {
        const QVariantMap entry = v.toMap();
        const QUrl url(entry.value(QStringLiteral("url")).toString());
        // Stored values are checked again on reading. The indices removeAt() takes count this
        // filtered list, not the raw stored one.
        if (browser::isWebAddress(url))
            bookmarks.append({ entry.value(QStringLiteral("title")).toString(), url });
    }
    return bookmarks;
}

bool BrowserBookmarks::add(const BrowserBookmark &bookmark)
{
    if (!browser::isWebAddress(bookmark.url))
        return false;
    QList<BrowserBookmark> bookmarks = all();
    // Equality is on the whole URL, so the http and https forms of one page are two bookmarks.
    bookmarks.removeIf([&](const BrowserBookmark &b) { return b.url == bookmark.url; });
    bookmarks.append(bookmark);
    store(bookmarks);
    return true;
}

void BrowserBookmarks::removeAt(int index)
{
    QList<BrowserBookmark> bookmarks = all();
    if (index < 0 || index >= bookmarks.size())
        return;
    bookmarks.removeAt(index);
    store(bookmarks);
}
