#pragma once
// A bounded wait for an answer from a page, for the few call sites that must have it before they
// return. One wait at a time: a wait started inside another answers "" at once. While it waits it
// runs a local event loop that takes no user input, with delayed calls suspended (they run after
// it, in order); at its deadline it answers "" and logs what it waited for (never its arguments).
// Whatever the caller holds may have been deleted by events the loop ran: callers check it after.
// Start it from input events, timers, delayed calls and web view callbacks, never from inside a
// posted event (a queued invocation): Qt does not deliver, in a loop nested there, the events the
// engine posts meanwhile, and the wait would always run to its deadline.
// Thread contract: main thread.
#include <QString>
#include <functional>

namespace ui {

class GuardedWait
{
public:
    using Finish = std::function<void(const QString &answer)>;

    static constexpr int kDefaultTimeoutMs = 2000;

    // Calls `start` with the finish function (which may be called at once, later, never, or after
    // the wait ended, harmlessly) and waits for it or for `timeoutMs`.
    static QString run(const QString &what, int timeoutMs, const std::function<void(Finish)> &start);
    static bool isWaiting();
};

} // namespace ui
