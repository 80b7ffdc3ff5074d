#pragma once
// Start and end of a benchmark program that drives web views: the process is prepared for the web
// engine before the application exists, and pages handed over for deletion are deleted before the
// application (and the shared web profile) go away.
#include "platform/web/WebSetup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <cstdlib>
#include <functional>

namespace vlbench {

// Runs the program's benchmarks offscreen (unless QT_QPA_PLATFORM says otherwise). `beforeTeardown`
// runs after the last benchmark, while the application still exists: it drops views kept across
// runs.
inline void runWebBenchmarks(int argc, char **argv, const std::function<void()> &beforeTeardown = {})
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::WebSetup::prepareProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeTeardown)
        beforeTeardown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until `done` holds; false when `ms` passed first.
inline bool waitForPage(const std::function<bool()> &done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace vlbench
