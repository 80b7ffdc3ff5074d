#pragma once
// Start and end of a benchmark program that links the web engine (web views, or any pane that
// shows comments: notes/comments and the panes above it): the process is prepared for the web
// engine before the application exists, the application lives in main, and what the benchmarks
// kept and the pages handed over for deletion go before the application (and the shared web
// profile). A static application (guiApplicationInTemporaryHome) would be torn down by the exit
// handlers after the thread storage holding the engine's GL context, and the program would crash
// once its results are out.
#include "bench/TemporaryHome.h"
#include "platform/web/WebSetup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace vlbench {

// What runWebBenchmarks drops after the last benchmark, last kept first.
inline std::vector<std::function<void()>> &keptForTheRunDrops()
{
    static std::vector<std::function<void()>> drops;
    return drops;
}

// One T for the whole run (a store, a map in a window), made on first use and dropped by
// runWebBenchmarks while the application still exists. Main thread.
template <typename T> T &keptForTheRun()
{
    static std::unique_ptr<T> kept;
    if (!kept) {
        kept = std::make_unique<T>();
        keptForTheRunDrops().push_back([] { kept.reset(); });
    }
    return *kept;
}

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
    auto &drops = keptForTheRunDrops();
    while (!drops.empty()) {
        const std::function<void()> drop = std::move(drops.back());
        drops.pop_back();
        drop();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// runWebBenchmarks in a temporary home (useTemporaryHome): the main of a benchmark program that
// links the web engine and writes a store, user defaults or documents.
inline int runWebBenchmarksInTemporaryHome(int argc, char **argv)
{
    useTemporaryHome();
    runWebBenchmarks(argc, argv);
    return 0;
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
