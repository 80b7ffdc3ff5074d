/*
 * Brings work to the application object's thread by queued invocation on that object, or runs it
 * directly when the caller is already there. The variants with a context wrap the work in a guard
 * check and hand it to the plain ones; delayed work first moves to the main thread and is
 * scheduled from there.
 */
#include "platform/foundation/MainThread.h"

#include "platform/foundation/DelayedCalls.h"

#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

namespace fnd {

bool MainThread::isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object no thread counts as the main one, so runOrPost() then ends in
    // async(), which drops the work.
    return app && QThread::currentThread() == app->thread();
}

void MainThread::async(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!fn)
        return;
    if (!app) {
        qWarning("MainThread::async: no application object; the work is dropped");
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void MainThread::async(QObject *context, std::function<void()> fn)
{
    if (!context)
        return;
    QPointer<QObject> guard(context);
    // The guard is read when the work runs, not when it is queued.
    async([guard, fn = std::move(fn)] {
        if (guard)
            fn();
    });
}

void MainThread::sync(const std::function<void()> &fn)
{
    if (!fn)
        return;
    // A blocking queued call to the caller's own thread would never return.
    if (isMainThread()) {
        fn();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Capturing by reference is enough because the caller stays blocked until the work has run.
    QMetaObject::invokeMethod(
        app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void MainThread::runOrPost(std::function<void()> fn)
{
    if (!fn)
        return;
    if (isMainThread())
        fn();
    else
        async(std::move(fn));
}

void MainThread::after(int delayMs, std::function<void()> fn)
{
    // DelayedCalls ties a call to the thread that schedules it, so the scheduling itself has to
    // happen on the main thread.
    runOrPost([delayMs, fn = std::move(fn)]() mutable { DelayedCalls::after(delayMs, std::move(fn)); });
}

void MainThread::after(int delayMs, QObject *context, std::function<void()> fn)
{
    if (!context)
        return;
    QPointer<QObject> guard(context);
    after(delayMs, [guard, fn = std::move(fn)] {
        if (guard)
            fn();
    });
}

} // namespace fnd
