#pragma once
// The main of a benchmark that needs OpenGL on a real display: without one (no DISPLAY, or the
// offscreen platform) the program runs itself again under an X server of its own (Mesa's software
// renderer under Xvfb, as the tests do), through the script VL_WITH_OWN_XVFB names.
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace vlbench {

inline int runOnADisplay(int argc, char **argv, const char *name)
{
    const bool offscreen = qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen";
    if ((offscreen || qEnvironmentVariableIsEmpty("DISPLAY"))
        && !qEnvironmentVariableIsSet("VL_BENCH_OWN_X")) {
        setenv("VL_BENCH_OWN_X", "1", 1);
        static char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0)
            self[n] = 0;
        std::vector<char *> args { const_cast<char *>(VL_WITH_OWN_XVFB), n > 0 ? self : argv[0] };
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(VL_WITH_OWN_XVFB, args.data());
        std::fprintf(stderr, "%s: cannot start an X server of its own\n", name);
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vlbench
