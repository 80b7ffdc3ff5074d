#pragma once
// The library scanner of the root view controller: the populate passes that bring the documents
// folder into the library, the folder watch and the requests that rebuild it (LibraryRefresh),
// and the covers of new books (BookInfoLoader for PDF covers, the off-screen EPUB view for EPUB
// covers, one at a time).
//
// A pass runs now on the main thread, or saves the store and runs on the background task thread;
// its main-thread end lets an open book without a record attach to the new one, ends a running
// cover list, reloads the home page, starts the covers the pass asked for and tells, once a run,
// of each file the pass refused because it begins like a book of the library (LibraryPopulate). Cover lists:
// at most one runs; a newer one cancels the older, and a list ends itself only while it is the current one.
// EPUB covers: a queue; the head's page loads in the off-screen view 0.1 s after it was queued (or
// after the previous cover), and its settled picture is taken at 116 x 160 0.5 s after its page
// loaded; the next waits for that picture.
// Delayed calls are named on the owner (the root), so the launch's "delayPopulate" is replaced by
// the folder's requests.
// Thread contract: main thread only; passes on the background task thread touch only the pending
// notebook table (shared, locked) and come back through a weak guard.
#include "library/LibraryPopulate.h"
#include "library/PendingNotebookTable.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class BookInfoLoader;
class EPubWebView;
class EPubWebViewDelegate;
class LibraryRefresh;
namespace services {
class FolderWatch;
}
namespace ui {
class View;
}

class RootLibraryScanner
{
public:
    // What the scanner asks of the root; each one set.
    struct Hooks
    {
        std::function<QString()> currentTag; // the library's tag filter
        std::function<bool()> libraryShows; // the study workspace is hidden
        std::function<void()> showWait; // the wait display over the library
        std::function<void()> stopWait;
        std::function<void()> refreshHomePage; // reloads the home page (coalesced)
        std::function<void(const QString &bookmd5)> setBookOpening; // the crash mark
        // An open book that had no record attaches to the one a pass just made.
        std::function<void()> attachOpenBook;
        // Shows `message` in an alert with OK: the files a pass refused.
        std::function<void(const QString &message)> showRefusal;
    };

    // `owner` (the root) names the delayed calls and sends the notifications; it outlives this.
    RootLibraryScanner(const void *owner, Hooks hooks);
    ~RootLibraryScanner();
    RootLibraryScanner(const RootLibraryScanner &) = delete;
    RootLibraryScanner &operator=(const RootLibraryScanner &) = delete;

    // Makes the off-screen EPUB cover view at index 0 of `rootView` (left of it, out of sight).
    void installCoverView(ui::View &rootView);
    // Watches the documents folder: a change rebuilds the library after a quiet 5 s; changes in
    // the first 5 s after `startTime` are ignored.
    void monitorDocDir(const QDateTime &startTime);

    // false: a pass now on this (the main) thread. true: saves the store, then runs the pass on
    // the background task thread and returns at once.
    void populate(bool inBackground);
    // Saves the store, then hides the wait display the folder watch showed.
    void savedbWaiting();
    // The pending notebook of a book identity; null when none.
    QString fetchPendingTopicId(const QString &bookmd5) const
    {
        return m_pending->fetchPendingTopicId(bookmd5);
    }
    PendingNotebookTable &pendingNotebooks() { return *m_pending; }
    LibraryRefresh &refresh() { return *m_refresh; }

    // ---- Covers ------------------------------------------------------------------------------
    // Starts loading the info of `jobs` on the book-info thread, cancelling a running list.
    void asyncLoadBookInfo(const QVariantList &jobs);
    void loadPdfInfo(const QVariantMap &result);
    // Queues an EPUB cover {"title", "author", "cover", "folder" (the unpacked book), "md5"}.
    void loadEpubInfo(const QVariantMap &result);
    // The running cover list; null when none runs.
    BookInfoLoader *bookInfoLoader() const { return m_loader.get(); }
    const QVariantList &coverLoadQueue() const { return m_coverQueue; }
    EPubWebView *coverView() const { return m_coverView.get(); }
    // Book file path -> PDF password, read by the cover lists.
    QVariantMap &passwords() { return m_passwords; }

    // The words of the alert that names the refused files, one paragraph a file.
    static QString refusalMessage(const QList<LibraryPopulate::Clash> &clashes);

private:
    void populateDidFinish(const LibraryPopulate::Outcome &outcome);
    void closeAsyncLoadBookInfo(quint64 generation);
    void refreshLoadingTimer();
    void finishLoadingThumbnail();
    void coverDrawn(const QImage &picture);

    const void *m_owner;
    Hooks m_hooks;
    // Shared with passes on the background task thread, which may outlive this object.
    std::shared_ptr<PendingNotebookTable> m_pending = std::make_shared<PendingNotebookTable>();
    std::unique_ptr<LibraryRefresh> m_refresh;
    std::unique_ptr<services::FolderWatch> m_watch;
    std::unique_ptr<BookInfoLoader> m_loader;
    quint64 m_loaderGeneration = 0;
    QVariantMap m_passwords;
    std::shared_ptr<EPubWebView> m_coverView;
    std::unique_ptr<EPubWebViewDelegate> m_coverDelegate; // hears the cover view's load end
    QVariantList m_coverQueue;
    bool m_loadingCover = false;
    // The refusals told in this run ("name/identity"): a refused file stays in the folder, and
    // every later pass refuses it again without asking the user to read it again.
    QSet<QString> m_toldRefusals;
    // Weak guards of the background passes and cover lists: gone with this object.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
