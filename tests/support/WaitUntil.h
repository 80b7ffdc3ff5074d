#pragma once
// Waiting in tests on something another process or a later turn of the event loop brings: the
// loop runs until `done` holds or the deadline passes, so a lost answer fails instead of hanging
// and no test sleeps for a guessed time.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace vltest {

inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace vltest
