// The temporary storage clean-up over 20,000 files in nested folders (10 top folders of 10
// subfolders of 200 files, 100 bytes each), against std::filesystem::remove_all of an identical
// copy in the same run. The clean-up also reads each file's size before deleting it and never
// follows a link; the printed ratio should stay within 1.5x.
#include "app/CvTempStorageCleaner.h"
#include "bench/AgainstReference.h"

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kTop = 10;
constexpr int kSub = 10;
constexpr int kFiles = 200; // per subfolder: 20,000 files in all
const std::string kContent(100, 'x');

void makeTree(const fs::path &root)
{
    for (int t = 0; t < kTop; ++t) {
        for (int s = 0; s < kSub; ++s) {
            const fs::path folder = root / ("top" + std::to_string(t)) / ("sub" + std::to_string(s));
            fs::create_directories(folder);
            for (int f = 0; f < kFiles; ++f)
                std::ofstream(folder / ("file" + std::to_string(f) + ".cache")) << kContent;
        }
    }
}

fs::path benchFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    fs::path base = tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path();
    return base / ("vl-bench-clean-" + std::to_string(::getpid()));
}

void BM_ClearTempStorage(benchmark::State &state)
{
    const fs::path base = benchFolder();
    const fs::path ours = base / "ours", theirs = base / "theirs";
    fs::create_directories(ours);
    CvTempStorageCleaner::Places places;
    places.cacheFolder = QString::fromStdString(ours.string());
    CvTempStorageCleaner cleaner(places, {});
    qint64 freed = 0;
    vlbench::againstReference(
        state, [&] { freed = cleaner.clean(); }, [&] { fs::remove_all(theirs); }, "remove_all_ms",
        [&] {
            makeTree(ours);
            makeTree(theirs);
        });
    fs::remove_all(base);
    if (freed != qint64(kTop) * kSub * kFiles * qint64(kContent.size()))
        state.SkipWithError("the clean-up did not count every file");
    std::printf("clearTempStorage / remove_all over 20,000 files: %.3fx (goal within 1.5x)\n",
        state.counters["ratio"].value);
}

BENCHMARK(BM_ClearTempStorage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
