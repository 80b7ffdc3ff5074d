#pragma once
// Times our pass against a reference pass of the same work in the same run. Each iteration runs
// both, alternating which goes first so neither always meets a warm cache; the iteration time is
// ours (use UseManualTime), and the counters give the reference's mean time and our ratio to it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace vlbench {

inline double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `referenceName` names the reference's counter ("mupdf_ms"). `prepare`, when given, runs before
// each pair untimed (work that consumes its input, such as deleting files, gets a fresh copy).
inline void againstReference(benchmark::State &state, const std::function<void()> &ours,
    const std::function<void()> &reference, const char *referenceName,
    const std::function<void()> &prepare = {})
{
    double mine = 0, theirs = 0;
    long passes = 0;
    for (auto _ : state) {
        if (prepare) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
        }
        double e, r;
        if (passes % 2 == 0) {
            r = seconds(reference);
            e = seconds(ours);
        } else {
            e = seconds(ours);
            r = seconds(reference);
        }
        state.SetIterationTime(e);
        mine += e;
        theirs += r;
        ++passes;
    }
    state.counters[referenceName] = passes ? 1000 * theirs / double(passes) : 0;
    state.counters["ratio"] = theirs > 0 ? mine / theirs : 0;
}

} // namespace vlbench
