#pragma once
// Waiting in tests on something another process or a later turn of the event loop brings: the
// loop runs until `done` holds or the deadline passes, so a lost answer fails instead of hanging
// and no test sleeps for a guessed time.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <functional>

namespace vltest {

inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    // Between events the thread sleeps: a short tick wakes it to look again at what no event
    // announces (a file another process writes, a row another process stores). A loop that only
    // turned the event loop kept a processor busy for the whole wait and slowed the program
    // under test on a small machine.
    const bool loop = QCoreApplication::instance() && QAbstractEventDispatcher::instance();
    QTimer tick;
    if (loop)
        tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (loop)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        else
            QThread::msleep(5);
    }
    return true;
}

} // namespace vltest
