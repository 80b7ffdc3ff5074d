#pragma once
// Whether a fuzz entry point's time budget applies. Under libFuzzer an input past the budget is a
// finding (a path slower than linear), worth stopping the hunt for. Replayed as a unit test, the
// same input is checked for what it produces only: how long it takes depends on how busy the
// machine is, and the replay would fail for no fault. Speed goals live in the benchmarks.
//
// The replay main defines vlFuzzReplaying(); the libFuzzer program does not link it, so the weak
// reference is null there.
extern "C" __attribute__((weak)) int vlFuzzReplaying();

namespace vltest {

inline bool fuzzTimeBudgetApplies()
{
    return vlFuzzReplaying == nullptr;
}

} // namespace vltest
