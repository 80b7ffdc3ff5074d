#pragma once
// The engine's suspension counter: upload passes run only while it stands at 0. Start-up, each
// setup step still to do and a pending long-lived upload each hold one suspension; the setup flow
// releases them as the steps succeed.
//
// The count saturates at 2^64 - 1 (logged, nothing told); a resume at 0 is logged and changes
// nothing. Every change is told through `changed`; the resume that brings the count to 0 also
// calls `released` (the engine asks for a pass there). Both run after the lock is let go, on the
// calling thread; the owner moves them where they belong.
//
// The held suspension: failed uploads and fetch requests make sure that one suspension is held for
// the setup flow to release (`needsResume`). ensureHeldSuspension() tests and takes it under the
// same lock, so two threads never both take one.
//
// Thread contract: every call from any thread.
#include <QtGlobal>

#include <functional>
#include <mutex>

namespace cloud {

class SuspendCounter
{
public:
    struct Hooks
    {
        std::function<void(quint64 count)> changed;
        std::function<void()> released;
    };

    explicit SuspendCounter(Hooks hooks = {});

    // Adds n; answers the new count. n == 0 changes and tells nothing.
    quint64 suspendWithCount(quint64 n);
    quint64 suspend() { return suspendWithCount(1); }
    // Removes one; answers the new count.
    quint64 resume();
    quint64 suspendCount() const;
    bool isSuspended() const { return suspendCount() != 0; }

    // Takes one suspension unless the held one is already taken; answers whether it took one.
    bool ensureHeldSuspension();
    // Releases the held suspension when it is taken (answers whether it was).
    bool releaseHeldSuspension();
    bool needsResume() const;

private:
    Hooks m_hooks;
    mutable std::mutex m_lock; // guards the two fields below, for the read-modify-write only
    quint64 m_count = 0;
    bool m_needsResume = false;
};

} // namespace cloud
