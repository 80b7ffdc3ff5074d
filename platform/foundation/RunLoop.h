#pragma once
// One turn of the calling thread's event loop, for code that must let queued work and timers run
// in the middle of a long step (the undo groups close with one turn) and for tests.
namespace fnd {

class RunLoop
{
public:
    // Processes the events pending now on the calling thread, without waiting for new ones.
    static void runOnce();
};

} // namespace fnd
