#pragma once
// Runs the main thread's event loop until `done` holds. Used where another thread must reach the
// main thread; no time limit of its own (ctest's per-test timeout catches a hang).
#include <QCoreApplication>
#include <QEventLoop>
#include <functional>

namespace fndtest {

inline void pumpUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

} // namespace fndtest
