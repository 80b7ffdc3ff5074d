#pragma once
// The requests that rebuild the library: changes of the documents folder (debounced), UpdateBooks
// and PopulateShelf. Every path ends in the owner's populate (a pass now, or one on the
// background task thread).
//
//   folder changed -> ignored in the first 5 s after the owner's view loaded, and dropped while
//                     the store's delete lock is on (the shelf posts UpdateBooks after deleting);
//                     otherwise the wait display shows over the library, a background populate
//                     runs 5 s after the last change and the save-and-hide 10 s after it
//   UpdateBooks    -> cancels both, background populate, then save-and-hide at once
//   PopulateShelf  -> "nodelay": cancels the pending populate and runs one now, synchronously;
//                     else a background populate after "delay" seconds (0 included: next turn of
//                     the event loop), 1 s without it
// Pending requests are delayed calls named "delayPopulate" and "savedb_waiting" on the owner, so a
// populate the launch scheduled under that name is replaced too; at most one of each is pending.
// Time is fnd::Clock's (tests drive it).
// The folder watch itself is the owner's (it calls folderChanged()).
// Thread contract: main thread only (the watch reports on the main event loop).
#include <QDateTime>
#include <QVariantMap>
#include <functional>

class LibraryRefresh
{
public:
    static constexpr int kStartQuietMs = 5000;
    static constexpr int kPopulateDelayMs = 5000;
    static constexpr int kSaveDelayMs = 10000;
    static constexpr int kDefaultShelfDelayMs = 1000;

    struct Hooks
    {
        std::function<void(bool inBackground)> populate;
        std::function<void()> savedbWaiting; // saves the store, then hides the wait display
        std::function<bool()> libraryShows; // the study workspace is hidden
        std::function<void()> showWait; // the wait display, without interaction and text
    };

    // `owner` names the delayed calls (the root view controller); it outlives this object.
    LibraryRefresh(const void *owner, Hooks hooks);
    ~LibraryRefresh();
    LibraryRefresh(const LibraryRefresh &) = delete;
    LibraryRefresh &operator=(const LibraryRefresh &) = delete;

    // When the owner's view loaded: changes in the next kStartQuietMs are ignored.
    void setAppStartTime(const QDateTime &time) { m_appStartTime = time; }
    // The folder changed (kqueueFired).
    void folderChanged();
    void msgPopulate();
    void updateBooks();
    void populateShelf(const QVariantMap &userInfo);
    void delayPopulate();
    void savedbWaiting();

private:
    void cancelPending();
    void schedulePopulate(int delayMs);

    const void *m_owner;
    Hooks m_hooks;
    QDateTime m_appStartTime;
};
