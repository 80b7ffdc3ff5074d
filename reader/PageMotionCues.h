#pragma once
// What the reader shows less of while its pages move: the note badges close when a drag, a fling
// or a zoom begins and come back 0.5 s after the last of them ends (the active reader only), and
// the pane's book header hides during a drag and shows again 0.5 s after it ends. A burst of
// events pushes one pending return back instead of queueing many; closing the book and the part's
// destructor drop what is still pending.
// Thread contract: main thread only.

#include <memory>

namespace ui {
class View;
}

class PageMotionCues
{
public:
    // What the cues ask of the reader.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // Whether the reader is the one the workspace shows, and the poster of its notifications.
        virtual bool isActive() const = 0;
        virtual const void *sender() const = 0;
        // The note line refreshes still waiting are dropped (the badges they would place close).
        virtual void dropPendingNoteLineRefreshes() = 0;
        // The pane's book header (null: none).
        virtual ui::View *bookHeader() const = 0;
    };

    explicit PageMotionCues(std::unique_ptr<Reader> reader);
    ~PageMotionCues();
    PageMotionCues(const PageMotionCues &) = delete;
    PageMotionCues &operator=(const PageMotionCues &) = delete;

    // Cancels a pending return of the badges, drops the pending note line refreshes and posts
    // CloseAllFootBadge; the active reader only.
    void closeFootBadges();
    // The badges return (OpenAllFootBadge) kDelayMs from now, replacing a pending return; the
    // active reader only.
    void scheduleOpenFootBadge();
    // The book header hides now, or shows again kDelayMs from now (replacing a pending showing).
    void hideBookHeader();
    void scheduleShowHeader();
    // Drops the pending return of the badges and showing of the header (a book closes).
    void cancelPending();
    // What the pending calls do: the header shown, OpenAllFootBadge posted.
    void delayShowHeader();
    void delayOpenFootBadge();

    static constexpr int kDelayMs = 500;

private:
    std::unique_ptr<Reader> m_reader;
};
