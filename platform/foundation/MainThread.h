#pragma once
// Running work on the main (GUI) thread: at once, queued, or after a delay.
//
// Needs a QCoreApplication; the main thread is the thread that created it. Queued work runs in
// the order it was queued, from whichever threads.
#include <QPointer>
#include <functional>

class QObject;

namespace fnd {

class MainThread
{
public:
    static bool isMainThread();

    // Queues `fn` to the main thread and returns at once, also when called on the main thread.
    static void async(std::function<void()> fn);
    // As async(); `fn` is dropped when `context` is destroyed before it runs.
    static void async(QObject *context, std::function<void()> fn);
    // On the main thread runs `fn` before returning; elsewhere queues it and blocks until it has
    // run. The main thread must not be waiting for the caller (it would deadlock).
    static void sync(const std::function<void()> &fn);
    // On the main thread runs `fn` at once; elsewhere queues it (returns at once). The contract of
    // the background task manager's "perform on main".
    static void runOrPost(std::function<void()> fn);

    // Runs `fn` on the main thread no earlier than `delayMs` (by Clock) after the main thread took
    // the request: at once when called there, else when it picks up the queued request. Like every
    // delayed call it waits while delayed calls are suspended (DelayedCalls::suspend()).
    static void after(int delayMs, std::function<void()> fn);
    static void after(int delayMs, QObject *context, std::function<void()> fn);
};

} // namespace fnd
