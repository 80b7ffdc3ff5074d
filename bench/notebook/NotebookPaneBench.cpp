// The notebook pane's view cache against a fresh build, in the same run, over a generated notebook
// of 5,000 notes (titles of 2-12 words, excerpts of 20-60 words, trees of 1-25 notes) shown as its
// mind map in a 1,000 x 800 workspace.
//   Reference R: closeMap, clearCache, updateViewStatus: the map built anew from the store.
//   CacheReuse: closeMap, updateViewStatus within the minute: the map closed a moment ago shown
//             again. Goal: at most 0.1 x R (counter "ratio").
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "bench/notebook/NotebookPaneOnTrees.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/View.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int kNotes = 5000;
const QString kBook = QString(32, QLatin1Char('b'));

struct Fixture : notebookbench::PaneOnTrees
{
    Fixture()
        : PaneOnTrees(kBook, kNotes, 66, false, 1, std::nullopt, 1000)
    {
    }
    // The map shown holds every note.
    bool showsAll() const { return pane->noteMindMap() && pane->mindmapView()->notes().size() == kNotes; }
};

// Made on first use and released before the application goes.
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_CacheReuse(benchmark::State &state)
{
    Fixture &f = fixture();
    bool wrong = !f.showsAll();
    const MindMapScrollView *reused = nullptr;
    vlbench::againstReference(
        state,
        [&] {
            const MindMapScrollView *before = f.pane->noteMindMap();
            f.pane->closeMap();
            f.pane->updateViewStatus();
            reused = f.pane->noteMindMap();
            wrong = wrong || reused != before || !f.showsAll();
        },
        [&] {
            f.pane->closeMap();
            f.pane->clearCache();
            f.pane->updateViewStatus();
            wrong = wrong || !f.showsAll();
        },
        "rebuild_ms");
    if (wrong)
        state.SkipWithError("the map shown was not the one closed, or not the whole notebook");
}

} // namespace

BENCHMARK(BM_CacheReuse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    return notebookbench::runPaneBenchmarks(argc, argv, [] { g_fixture.reset(); });
}
