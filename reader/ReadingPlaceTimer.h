#pragma once
// When a reader stores its place while the user reads: a few seconds after the page stops
// changing, so a crash or a power cut loses at most the last pages turned, and a run of page turns
// writes the store once, after its last turn.
//
// States: settled (the page shown is the one stored, or no book is open) and waiting (another page
// shows; the store is due kQuietMs after the last page change). A page change while waiting starts
// the wait again; a scroll within the same page does not; turning back to the stored page settles
// without a write. The wait runs on the reader's delayed calls under `owner`, so cancelling those
// (closing the book) ends it too; forget() then settles the state.
// Thread contract: main thread only.
#include <functional>

class ReadingPlaceTimer
{
public:
    // `owner` names the delayed call (the reader's); `store` stores the place once the wait ends
    // and answers whether it could: a place it cannot store yet (the book is being drawn into a
    // PDF, turning through its pages) is tried again kQuietMs later.
    ReadingPlaceTimer(const void *owner, std::function<bool()> store);
    ~ReadingPlaceTimer();
    ReadingPlaceTimer(const ReadingPlaceTimer &) = delete;
    ReadingPlaceTimer &operator=(const ReadingPlaceTimer &) = delete;

    // A book opened at `page`, or its place was just stored at `page`: settled there.
    void settle(int page);
    // The reader shows `page` now (called on every scroll).
    void pageShown(int page);
    // The book closed: nothing is waiting and no page is stored.
    void forget();
    bool isWaiting() const { return m_waiting; }

    static constexpr int kQuietMs = 3000;

private:
    void storeLater();

    const void *m_owner;
    std::function<bool()> m_store;
    int m_storedPage = 0;
    int m_shownPage = 0;
    bool m_waiting = false;
};
