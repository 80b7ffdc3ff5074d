#pragma once
// Gives the memory the C library keeps after frees back to the system once the user pauses. Page
// pictures and map tiles are drawn on worker threads, each with an allocation arena of its own; what
// they free stays in those arenas, counted in the process's resident size, until the library is
// asked to trim them, so a long session grew round after round although nothing more was held. A
// pause of kQuietMs after the last key, click or wheel turn trims every arena once.
//
// Failure modes: a C library without trimming (not glibc): trimNow does nothing and answers false.
// Trims run on fnd::DelayedCalls, so tests drive them with fnd::Clock.
// Thread contract: the main thread (an event filter of the application); trimNow on any thread.
#include <QObject>

namespace fnd {

class IdleMemoryTrim : public QObject
{
public:
    static constexpr int kQuietMs = 2000;

    explicit IdleMemoryTrim(QObject *parent = nullptr);
    ~IdleMemoryTrim() override;

    // Watches the application's input from now on (needs the application object).
    void start();
    void stop();

    // Gives the freed memory of every arena back to the system now; answers whether any went back.
    static bool trimNow();
    // Keeps the C library to kArenas arenas for the whole process (unless MALLOC_ARENA_MAX says
    // otherwise). Each thread that allocates would otherwise get an arena of its own, and the
    // pieces still in use scattered over dozens of arenas keep pages that no trim can give back;
    // over a long session that alone grew the resident size a few megabytes a round. Call it first
    // in main, before any thread starts.
    static constexpr int kArenas = 2;
    static void keepFewArenas();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void trimAfterPause();

    bool m_running = false;
};

} // namespace fnd
