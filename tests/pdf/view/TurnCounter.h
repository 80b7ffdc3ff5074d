#pragma once
// Counts finished turns of the render thread (hook it into PdfRenderContext::SetServedHook) so a
// test or benchmark can wait until the queue has served what it waits for. It must outlive the
// context, whose thread calls it until joined.
#include <condition_variable>
#include <mutex>

namespace vltest {

struct TurnCounter
{
    std::mutex mutex;
    std::condition_variable cv;
    long turns = 0;

    void bump()
    {
        {
            std::lock_guard<std::mutex> g(mutex);
            ++turns;
        }
        cv.notify_all();
    }
    // Blocks until `done()` holds, checking again after every turn.
    template <typename Done> void waitUntil(Done done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, done);
    }
};

} // namespace vltest
